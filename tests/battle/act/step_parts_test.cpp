// The step and damage parts: step times and who steps, leaning and aiming by body size, and the hit
// reactions with their tokens.
#include "battle/act/action_t.h"
#include "battle/act/context_t.h"
#include "battle/act/step_parts.h"
#include "battle/act/timeline_t.h"
#include "battle/interface/interface_t.h"
#include "qlib/qdlDeserialize.h"
#include "tests/battle/act/ActFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace step_parts_test {

namespace {

using namespace quillon;
using namespace quillon::battle::act;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A master row giving a unit size.
struct Row {
    explicit Row(int32_t size) { bytes[16] = uint8_t(size); }
    std::array<uint8_t, 88> bytes{};
};

using Parts = acttest::PartTest;

std::shared_ptr<step_t> MakeStep(uint32_t code, float distance = 0.5f, float lean = 0.45f,
                                 int32_t end_mode = 4) {
    const data::tagged_value_t none;
    part_args_t args(none, 0);
    auto part = std::static_pointer_cast<step_t>(step_t::make(args, code));
    part->distance = distance;
    part->lean = lean;
    part->end_mode = end_mode;
    return part;
}

TEST_F(Parts, AStepWithoutOptionBitsStepsTheActorOnly) {
    AddSubject(5, {{3, 2}, {4, 3}});
    auto step = MakeStep(1);
    EXPECT_TRUE(step->for_actor);
    EXPECT_FALSE(step->for_subjects);
    Run(*step, 0.2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"step", "wait_time"}));
    // The end is t8 (tail 0.25, capped at t8): 0.8 s of step time; the warp record is the action's.
    EXPECT_EQ(Lines("step")[0], "1, (2 2 3 3), 2, false, 0.5, 0.1, 0.8, nan, none, 0.449999988, nan");
    EXPECT_EQ(Lines("wait_time")[0], "0.1");
    EXPECT_TRUE(timing.stepped == false);
    step->prepare(context, action, 0.0, timing);
    EXPECT_TRUE(timing.stepped);
}

TEST_F(Parts, AStepEndingBeforeItsStartTakesNoTime) {
    auto step = MakeStep(1, 0.5f, 0.45f, 2); // ends at t6 (0) + tail
    Run(*step, 0.5);
    EXPECT_EQ(Lines("step")[0], "1, (2 2 3 3), 2, false, 0.5, 0.1, 0, nan, none, 0.449999988, nan");
    EXPECT_TRUE(MakeStep(1)->holds_timing());
}

TEST_F(Parts, BigBodiesStepFurtherAndLeanOut) {
    const Row two(2);
    action.user.row = two.bytes.data();
    auto step = MakeStep(1, 1.0f, -0.45f);
    Run(*step);
    // Size 2: distance x sqrt 2, lean -(2 + 0.45 - 1.5).
    EXPECT_EQ(Lines("step")[0], "1, (2 2 3 3), 2, false, 1.41421354, 0.1, 1, nan, none, -0.950000048, nan");
    action.user.direction = 3;
    Run(*step);
    // A diagonal actor leans out by the cube root of 2 more: -0.95 x 1.2599.
    EXPECT_NE(Lines("step")[0].find(", -1.19692504, nan"), std::string::npos) << Lines("step")[0];
    step->keep_lean = true;
    Run(*step);
    EXPECT_NE(Lines("step")[0].find(", -0.449999988, nan"), std::string::npos);
    // A small body of a wide group steps by sqrt 2 too.
    action.user.row = nullptr;
    action.user.group = 0x400;
    Run(*step);
    EXPECT_NE(Lines("step")[0].find(", 1.41421354, "), std::string::npos);
}

TEST_F(Parts, TargetsStepTowardTheActorsCentre) {
    const Row three(3);
    AddSubject(5, {{4, 2}, {5, 3}});
    AddSubject(6, {{4, 4}, {7, 7}}).row = three.bytes.data();
    auto step = MakeStep(0x400000 | 0x800000 | 1, 0.5f, 0.5f);
    EXPECT_FALSE(step->for_actor);
    Run(*step);
    const auto lines = Lines("step_at");
    ASSERT_EQ(lines.size(), 2u);
    // Halfway from (4, 2) to the actor's cell (2, 2), facing away from the actor.
    EXPECT_EQ(lines[0], "5, (4 2 5 3), 6, false, 0.5, 0.1, 1, nan, none, (3 2), nan");
    // The big one's centre (5, 5) aims at (2, 2) lowered by 1: halfway to (1, 1); its distance is x sqrt 3.
    EXPECT_EQ(lines[1], "6, (4 4 7 7), 6, false, 0.866025388, 0.1, 1, nan, none, (3 3), nan");
}

TEST_F(Parts, SubjectsStepByTheirClass) {
    AddSubject(5, {{4, 2}, {5, 3}});
    AddSubject(6, {{4, 3}, {5, 4}}).count_a = 2; // multi
    AddSubject(7, {{4, 4}, {5, 5}}).count_b = 1; // some
    struct Case {
        uint32_t code;
        std::vector<std::string> units;
    };
    const Case cases[] = {
        {0x400000 | 1, {"5"}},
        {0x10000 | 1, {"1"}},                 // a multi bit without the subject bit
        {0x400000 | 0x10000 | 1, {"5", "6"}}, // plain subjects step with every subject bit
        {0x400000 | 0x4000000 | 1, {"5", "7"}},
        {0x200000 | 0x400000 | 0x10000 | 0x4000000 | 1, {"1", "5", "6", "7"}},
        {0x200000 | 1, {"1"}},
    };
    for (const Case& c : cases) {
        Run(*MakeStep(c.code));
        std::vector<std::string> units;
        for (const std::string& line : Lines("step"))
            units.push_back(line.substr(0, line.find(',')));
        EXPECT_EQ(units, c.units) << std::hex << c.code;
    }
    // A second motion makes no step.
    trace.entries.clear();
    MakeStep(1)->run({lanes.main.start, lanes.side.start}, context, action, 0.0, timing, motion, true);
    EXPECT_TRUE(trace.entries.empty());
}

TEST_F(Parts, DamageWithNothingToShowMakesNothingOrOnlyTheReactionWait) {
    damage_t damage;
    damage.flags = 0;
    Run(damage);
    EXPECT_TRUE(trace.entries.empty());
    damage.flags = 3;
    Run(damage);
    EXPECT_TRUE(trace.entries.empty());
    AddSubject(5, {{4, 2}, {5, 3}});
    damage.flags = 0;
    Run(damage, 0.5);
    EXPECT_EQ(Names(), (std::vector<std::string>{"wait_time", "callback"}));
    EXPECT_EQ(Lines("wait_time")[0], "0.5");
    // With a hidden subject the show step waits until a quarter second before the hit.
    action.subjects[0].state_a = true;
    Run(damage, 0.0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"wait_time", "show_actor", "wait_time", "callback",
                                                 "wait_time", "callback"}));
    EXPECT_EQ(Lines("wait_time"), (std::vector<std::string>{"0.15", "0.625", "0.7"}));
}

TEST_F(Parts, HitMotionsAreClampedToTheirRange) {
    AddSubject(5, {{4, 2}, {5, 3}});
    Strike();
    for (auto [motion_number, expected] :
         {std::pair{0, "11"}, {200, "111"}, {-5, "11"}, {INT_MAX, "111"}, {INT_MIN, "11"}, {40, "51"}}) {
        damage_t damage;
        damage.motion = motion_number;
        action.subjects[0].touched = false;
        Run(damage);
        ASSERT_EQ(Lines("motion").size(), 1u);
        EXPECT_EQ(Lines("motion")[0], std::string("5, ") + expected + ", token, none, true") << motion_number;
        EXPECT_TRUE(action.subjects[0].touched);
    }
}

TEST_F(Parts, PileUpsReactAtTheirContactAndTheReactionLastsPastTheLast) {
    subject_t& s = AddSubject(5, {{4, 2}, {5, 3}});
    auto first = std::make_shared<pileup_t>();
    first->id = 6;
    first->contact_time = 0.2;
    auto second = std::make_shared<pileup_t>();
    second->id = 7;
    second->contact_time = 0.5;
    second->crash = std::make_unique<linked_t>();
    second->crash->id = 7;
    second->crash->fate = 1;
    first->next = second;
    s.next = first;
    Strike();
    damage_t damage;
    Run(damage, 0.0); // d = 0.7 (t2 - t)
    const auto waits = Lines("wait_time");
    ASSERT_EQ(waits.size(), 4u);
    char a[32], b[32];
    std::snprintf(a, sizeof a, "%.9g", 0.2 + 1.0 / 15.0);
    std::snprintf(b, sizeof b, "%.9g", 0.5 + 1.0 / 15.0);
    EXPECT_EQ(waits[0], a);
    EXPECT_EQ(waits[1], b);
    EXPECT_EQ(waits[2], "1.2"); // R: max(0.7, 0.2 + 0.7, 0.5 + 0.7)
    EXPECT_EQ(waits[3], "1");   // the pile-ups' hold of 0 after t8
    // The crashed pile-up is defeated: its defeat motion follows, handed to its actor.
    EXPECT_EQ(Lines("motion"),
              (std::vector<std::string>{"5, 11, token, none, true", "6, 11, token, none, true",
                                        "7, 11, token, none, true", "7, 6, token, none, false"}));
    EXPECT_EQ(Lines("make_actor_callback"), std::vector<std::string>{"7, token"});
}

TEST_F(Parts, PileUpsWithAShortReactionEndAtTheLastContact) {
    timing.t2 = 0.0; // d = 0.5
    subject_t& s = AddSubject(5, {{4, 2}, {5, 3}});
    auto first = std::make_shared<pileup_t>();
    first->contact_time = 0.2;
    auto second = std::make_shared<pileup_t>();
    second->contact_time = 0.5;
    first->next = second;
    s.next = first;
    Strike();
    damage_t damage;
    Run(damage);
    EXPECT_EQ(Lines("wait_time").back(), "1");
}

TEST_F(Parts, EqualHoldEndsShareOneToken) {
    action.subjects.reserve(3);
    AddSubject(5, {{4, 2}, {5, 3}}).hold_time = 0.3;
    AddSubject(6, {{4, 3}, {5, 4}}).hold_time = 0.3;
    AddSubject(7, {{4, 4}, {5, 5}}).hold_time = 0.6;
    Strike();
    damage_t damage;
    Run(damage);
    // R after d, then one release per distinct end (t8 + hold).
    EXPECT_EQ(Lines("wait_time"), (std::vector<std::string>{"0.7", "1.3", "1.6"}));
    EXPECT_EQ(Lines("callback").size(), 3u);
}

TEST_F(Parts, TheActingUnitPlaysItsHitMotionOnceAndStops) {
    subject_t& self = AddSubject(1, {{2, 2}, {3, 3}});
    self.fate = 1;
    Strike();
    damage_t damage;
    Run(damage);
    EXPECT_EQ(Lines("motion_by_id"), std::vector<std::string>{"1, 11, 0.7, none"});
    EXPECT_EQ(Lines("stop_motion"), std::vector<std::string>{"1"});
    damage.flags = 1 | 8;
    self.touched = false;
    Run(damage);
    EXPECT_TRUE(Lines("make_actor_callback").empty());
}

TEST_F(Parts, SecondSubjectsTurnAndBurn) {
    subject_t& s = AddSubject(5, {{4, 2}, {5, 3}});
    s.facing = 2;
    action.second_subjects.push_back(&s);
    timing.t2 = 0.7; // t2 - t1 = 0.3: at least 0.625
    damage_t damage;
    Run(damage);
    EXPECT_EQ(Lines("turn"), std::vector<std::string>{"5, 2, false, false"});
    EXPECT_EQ(Lines("play_motion"), std::vector<std::string>{"5, \"FIRE\", 3, true, 0, none"});
    EXPECT_EQ(Lines("step"),
              std::vector<std::string>{"5, (4 2 5 3), 6, false, 0, 0.1, 0.625, 0.2, none, 0.300000012, nan"});
    s.hold_time = 0.5; // t8 + 0.5 - t1 = 1.1
    Run(damage);
    EXPECT_NE(Lines("step")[0].find(", 1.1, 0.2,"), std::string::npos);
}

} // namespace

} // namespace step_parts_test
