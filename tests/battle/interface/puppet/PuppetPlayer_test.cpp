// The puppet's motions on a recording body: passive requests by priority, their tokens, restarts and ends,
// one-shot motions with their end override, schedules built from part lists, events before parts, and the
// default puppet's motions.
#include "battle/interface/puppet/implement_t.h"

#include "qlib/FileName.h"
#include "tests/battle/interface/puppet/PuppetBody.h"
#include "tests/battle/interface/puppet/RecordingHolder.h"
#include "tests/support/qlib/DataFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace PuppetPlayer_test {

namespace {

using namespace quillon::puppet;
using puppettest::RecordingHolder;
using puppettest::RecordingHolders;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

class PuppetPlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        RecordingHolders::Lengths() = {{"STAND", 1.0}, {"BASIC", 2.0}, {"HUNGRY", 0.5}, {"A", 0.5},
                                       {"B", 0.4},     {"WALK", 1.2},  {"DAMAGE", 0.5}};
        files.set(u"btPuppet", testsupport::tagged_from_json(R"({"X": {
            "": {"DAMAGE": [[10, 1, "DAMAGE"], [1, 0.2]]},
            "P": {
                "STAND": [[8, "STAND"]],
                "HUNGRY": [[8, "HUNGRY"]],
                "WALK": [[9, 1.2, "WALK"]],
                "M": [[1, 0.3], [8, "B"], [0]],
                "Z": [[1, 0], [1, 0], [1, 0.1]],
                "C": [[14, 3, 1.25, "A"]],
                "ONCE": [[10, 2, "A"]],
                "EV": {"aA": [[8, "A"]], "bE": [[1, 0, 7], [1, 0.25, 8]]},
                "MARKS": {"aA": [[1, 1.0]], "bL": 0.1, "cH": 0.2},
                "FWD": {"aA": [[8, "A"]], "bP": 3.0}
            },
            "Q": {"BASIC": [[8, "BASIC"]]}
        }})"));
    }
    void TearDown() override { RecordingHolders::Lengths().clear(); }

    std::shared_ptr<implement_t> Make(const char16_t* name) { return puppettest::MakeBodyOf('X', name); }
    static void Step(implement_t& puppet, double t) {
        quillon::inputter::state_t step;
        step.running = true;
        step.dt = step.running_dt = t;
        puppet.advance(step);
    }

    testsupport::FakeDataFiles files;
    testsupport::LogCapture log;
    RecordingHolders holders;
};

TEST_F(PuppetPlayerTest, PassivesPlayByPriorityWhileTheirTokensLive) {
    auto puppet = Make(u"P");
    RecordingHolder& body = RecordingHolders::Of(*puppet);
    EXPECT_EQ(body.Plays(), "play BASIC random; play STAND random") << "STAND, requested second, sorts above";
    auto hungry = puppet->request_passive(narrow_t("HUNGRY"), 5, true, false, -1, false);
    EXPECT_EQ(body.Plays(), "play HUNGRY random");
    // An equal request shares the token and starts nothing; an empty name queues nothing.
    EXPECT_EQ(puppet->request_passive(narrow_t("HUNGRY"), 5, true, false, -1, false), hungry);
    auto again = puppet->request_passive(narrow_t("HUNGRY"), 5, true, true, -1, false);
    EXPECT_NE(again, hungry) << "no reuse: a request of its own, equal to the one shown";
    auto nothing = puppet->request_passive(narrow_t(), 9, true, false, -1, false);
    ASSERT_TRUE(nothing);
    EXPECT_EQ(body.Plays(), "");
    // Equal priorities: the newest plays.
    auto newer = puppet->request_passive(narrow_t("A"), 5, false, false, -1, false);
    EXPECT_EQ(body.Plays(), "play A");
    newer.reset();
    hungry.reset();
    Step(*puppet, 0.1);
    EXPECT_EQ(body.Plays(), "play HUNGRY random") << "the no-reuse HUNGRY request still lives";
}

TEST_F(PuppetPlayerTest, DroppingTheTokenReturnsToStandFromItsStart) {
    auto puppet = Make(u"P");
    RecordingHolder& body = RecordingHolders::Of(*puppet);
    body.Plays();
    auto hungry = puppet->request_passive(narrow_t("HUNGRY"), 5, true, false, -1, false);
    hungry.reset();
    EXPECT_EQ(body.Plays(), "play HUNGRY random");
    Step(*puppet, 0.1);
    EXPECT_EQ(body.Plays(), "play STAND random");
    EXPECT_EQ(puppet->passives.size(), 2u);
}

TEST_F(PuppetPlayerTest, RepeatingMotionsRestartAndOthersStopAtTheirEnd) {
    auto puppet = Make(u"P");
    RecordingHolder& body = RecordingHolders::Of(*puppet);
    auto walk = puppet->request_passive(narrow_t("WALK"), 5, true, false, -1, false);
    body.Plays();
    Step(*puppet, 1.0);
    EXPECT_EQ(body.Plays(), "");
    auto first = puppet->player;
    Step(*puppet, 0.25);
    EXPECT_EQ(body.Plays(), "play WALK random") << "a new player every 1.2 s";
    EXPECT_NE(puppet->player, first);

    auto once = puppet->request_passive(narrow_t("WALK"), 6, false, false, -1, false);
    EXPECT_EQ(body.Plays(), "play WALK");
    Step(*puppet, 1.25);
    EXPECT_EQ(body.Plays(), "stop");
    EXPECT_EQ(puppet->player, nullptr) << "the player went; the holder keeps its pose";
}

TEST_F(PuppetPlayerTest, SchedulesFromPartLists) {
    auto puppet = Make(u"P");
    auto keys = [&](const char* name) {
        std::vector<double> out;
        for (const auto& [time, part] : puppet->find_motion(narrow_t(name), true).schedule)
            out.push_back(time);
        return out;
    };
    // A stop as the last part is neither timed nor counted: the motion never ends by itself.
    EXPECT_EQ(keys("M"), (std::vector<double>{0.0, 0.3, 0.7, kInf}));
    EXPECT_EQ(puppet->motion_length(narrow_t("M")), kInf);
    const std::vector<double> zero = keys("Z");
    ASSERT_EQ(zero.size(), 4u);
    EXPECT_EQ(zero[1], std::nextafter(0.0, 1.0)) << "two parts at one time get distinct times";
    EXPECT_DOUBLE_EQ(puppet->motion_length(narrow_t("C")), 0.25) << "start 1.25 of 3 loops of 0.5";
    EXPECT_DOUBLE_EQ(puppet->motion_length(narrow_t("ONCE")), 1.0);
    // Marks: D follows H when not given.
    const anime_timing_t& marks = puppet->find_motion(narrow_t("MARKS"), false).timing;
    EXPECT_TRUE(marks.has_marks);
    EXPECT_DOUBLE_EQ(marks.mark_h, 0.30000000000000004);
    EXPECT_EQ(marks.mark_d, marks.mark_h);
    // A name without data plays the holder animation of that name: once (counted) or on and on.
    EXPECT_EQ(puppet->find_motion(narrow_t("B"), false).schedule.begin()->second.flags,
              part_animation | part_counted);
    EXPECT_EQ(puppet->find_motion(narrow_t("B"), true).schedule.begin()->second.flags,
              uint32_t(part_animation));
    EXPECT_EQ(&puppet->find_motion(narrow_t("B"), true), &puppet->find_motion(narrow_t("B"), true));
    EXPECT_DOUBLE_EQ(puppet->motion_length(narrow_t("B")), 0.4);
}

TEST_F(PuppetPlayerTest, OneShotsEndAfterTheirLengthOrTheirOverride) {
    auto puppet = Make(u"P");
    RecordingHolder& body = RecordingHolders::Of(*puppet);
    body.Plays();
    auto [started, timing] = puppet->play_once(narrow_t("ONCE"), -1, false, kNaN);
    EXPECT_TRUE(started);
    EXPECT_DOUBLE_EQ(timing->length, 1.0);
    EXPECT_EQ(body.Plays(), "loop A 0 x2");
    Step(*puppet, 0.99);
    EXPECT_EQ(body.Plays(), "");
    Step(*puppet, 0.02);
    EXPECT_EQ(body.Plays(), "play STAND random") << "the passives take over from their start";

    puppet->play_once(narrow_t("ONCE"), -1, false, 1.5);
    body.Plays();
    Step(*puppet, 1.2);
    EXPECT_EQ(body.Plays(), "");
    Step(*puppet, 0.31);
    EXPECT_EQ(body.Plays(), "play STAND random");

    // A one-shot whose animation the body lacks does not start: the passives carry on.
    auto [missing, ignored] = puppet->play_once(narrow_t("NOSUCH"), -1, false, kNaN);
    EXPECT_FALSE(missing);
    EXPECT_EQ(body.Plays(), "loop NOSUCH 0 x1");
    // The default puppet lends its parts to motions a puppet lacks.
    puppet->play_once(narrow_t("DAMAGE"), -1, false, kNaN);
    EXPECT_EQ(body.Plays(), "loop DAMAGE 0 x1");
    EXPECT_DOUBLE_EQ(puppet->motion_length(narrow_t("DAMAGE")), 0.7);
}

TEST_F(PuppetPlayerTest, EventsAtZeroFireBeforeTheFirstPart) {
    puppet_t handle(nullptr, 'X', wide_t(u"P"), 1.0f, false, true);
    RecordingHolder& body = RecordingHolders::Of(*handle.impl);
    body.Plays();
    handle.impl->event_callback = [&](puppet_t* owner, uint32_t id, double) {
        body.log.push_back("event " + std::to_string(id) + (owner == &handle ? " from the handle" : ""));
    };
    handle.play_once(narrow_t("EV"), -1, false, false, kNaN);
    EXPECT_EQ(body.Plays(), "event 7 from the handle; play A");
    Step(*handle.impl, 0.3);
    EXPECT_EQ(body.Plays(), "event 8 from the handle");
}

TEST_F(PuppetPlayerTest, WithoutStandThePuppetPlaysBasic) {
    RecordingHolders::Lengths().erase("STAND");
    auto puppet = Make(u"Q");
    RecordingHolder& body = RecordingHolders::Of(*puppet);
    EXPECT_EQ(body.Plays(), "play BASIC random; play STAND random");
    EXPECT_TRUE(puppet->standing_token) << "the token stays, without effect";
    EXPECT_EQ(puppet->passives.size(), 1u);
    EXPECT_EQ(puppet->current_passive.lock(), puppet->basic_token);
}

TEST_F(PuppetPlayerTest, AMotionsForwardOverrideReplacesTheBaseWhileItPlays) {
    auto puppet = Make(u"P");
    EXPECT_EQ(puppet->forward_offset, 1.0f);
    puppet->play_once(narrow_t("FWD"), -1, false, kNaN);
    EXPECT_EQ(puppet->forward_offset, 3.0f);
    puppet->refresh_passives(true);
    EXPECT_EQ(puppet->forward_offset, 1.0f);
}

} // namespace

} // namespace PuppetPlayer_test
