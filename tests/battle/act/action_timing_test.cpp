// The action builder's timing record read from a puppet with timing marks: the marks of the actor's own
// puppet or, without an actor, of its race's preload; the option that keeps the second mark past the
// motion's end; and a stepping motion whose command plays without an end time.
#include "battle/act/action_builder.h"
#include "battle/act/context_t.h"
#include "data/MasterTables.h"
#include "tests/battle/interface/puppet/RecordingHolder.h"
#include "tests/support/battle/ActorStage.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/TraceRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace action_timing_test {

namespace {

using namespace quillon;
using namespace quillon::battle::act;

constexpr UNIT_ID kActor = 1;
constexpr int32_t kUnitType = 0x100001;

// Race 1 is the sprite "UNIT\CH001"; its ATTACK0 runs 0.6 s with marks at 0.1, 0.3 and 0.8.
const char kRows[] = R"([{"race": 1, "kind": 83, "sprite_no": 1, "scale": 1.0}])";
const char kPuppets[] = R"({"S": {"UNIT\\CH001": {"ATTACK0": {"aA": [[10, 1, "ATTACK0"]], "bL": 0.1,
                                                                "cH": 0.2, "dD": 0.7}}}})";

class ActionTiming : public ::testing::Test {
  protected:
    ActionTiming() : stage(kRows, {}, kPuppets), context(&stage.handle) {
        puppettest::RecordingHolders::Lengths() = {{"ATTACK0", 0.6}};
        // The actor's unit type shows as race 1.
        stage.files.set(u"btUnit", battletest::BenchTable("unit", R"([{"id": 1048577, "group": 1}])"));
        if (info::any_table_t* table = info::find_master_table(u"btUnit"))
            table->invalidate();
        action.user.id = kActor;
        action.user.row_id = kUnitType;
        action.user.area = action.user.area_now = {{2, 2}, {3, 3}};
        action.user.direction = 2;
        action.motion_id = 0x23000001;
    }
    ~ActionTiming() override {
        puppettest::RecordingHolders::Lengths().clear();
        free_motion_table();
        if (info::any_table_t* table = info::find_master_table(u"btUnit"))
            table->invalidate();
    }
    void Motions(const char* json) {
        stage.files.set(u"btMotion", testsupport::tagged_from_json(json));
        free_motion_table();
    }
    timing_t Timing() {
        context_t fresh(&stage.handle);
        build_t b(action, fresh);
        build_setup(b);
        trace.entries.clear();
        build_motion(b);
        return b.timing;
    }

    puppettest::RecordingHolders holders;
    battletest::ActorStage stage;
    battletest::TraceRecorder trace;
    context_t context;
    action_t action;
};

TEST_F(ActionTiming, TheMarksComeFromTheActorsPuppetOrElseFromItsRacesPreload) {
    for (bool with_actor : {true, false}) {
        if (with_actor)
            ASSERT_TRUE(stage.Make(kActor, 1));
        else
            stage.handle.implement->remove_actor(kActor);
        const timing_t t = Timing();
        EXPECT_DOUBLE_EQ(t.t0, 0.1) << with_actor;
        EXPECT_DOUBLE_EQ(t.t1, 0.3) << with_actor;
        EXPECT_DOUBLE_EQ(t.t2, 0.6) << "the second mark is cut at the end " << with_actor;
        EXPECT_DOUBLE_EQ(t.t3, 0.6) << with_actor;
        EXPECT_DOUBLE_EQ(t.t8, 0.6) << with_actor;
        EXPECT_EQ(t.t4[0], 1) << "the puppet has marks";
    }
}

TEST_F(ActionTiming, TheSecondOptionKeepsTheSecondMarkPastTheEnd) {
    ASSERT_TRUE(stage.Make(kActor, 1));
    action.options = 0x02;
    const timing_t t = Timing();
    EXPECT_DOUBLE_EQ(t.t2, 0.8);
    EXPECT_DOUBLE_EQ(t.t6, 0.8) << "the later of the two marks";
    EXPECT_DOUBLE_EQ(t.t3, 0.6);
}

TEST_F(ActionTiming, AStepInTheMotionPlaysTheMotionWithoutAnEndTime) {
    ASSERT_TRUE(stage.Make(kActor, 1));
    struct Case {
        const char* motions;
        const char* command;
    };
    const Case cases[] = {
        {R"({"587202561": {"0": ["ATTACK0", [128]]}})", "play_motion(1, \"ATTACK0\", 3, false, 0.6, none)"},
        {R"({"587202561": {"0": ["ATTACK0", [256, 0.1], [2097153, 0.5], [128]]}})",
         "play_motion(1, \"ATTACK0\", 3, false, 0, none)"},
    };
    for (const Case& c : cases) {
        Motions(c.motions);
        Timing();
        std::vector<std::string> calls;
        for (const auto* e : trace.Named("play_motion"))
            calls.push_back(e->name + "(" + e->arguments + ")");
        EXPECT_EQ(calls, std::vector<std::string>{c.command}) << c.motions;
    }
}

} // namespace

} // namespace action_timing_test
