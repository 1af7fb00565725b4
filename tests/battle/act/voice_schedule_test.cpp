// The voices of a unit of an action: the given kinds with one drawn from the candidates, the pairs that
// thin them, the kinds moved to the hit or the finish by the action's options, and the units that say
// nothing.
#include "battle/act/action_t.h"
#include "battle/act/voice_schedule.h"
#include "qlib/Xorshift.h"
#include "tests/battle/act/StateFixture.h"

#include <gtest/gtest.h>

#include <array>

namespace voice_schedule_test {

namespace {

using namespace quillon;
using namespace quillon::battle::act;
using Kinds = std::vector<int32_t>;

TEST(VoiceKinds, GivenKindsJoinOneCandidateAndThePairsThinThem) {
    struct Case {
        Kinds given, candidates;
        uint32_t draw;
        Kinds said;
    };
    const Case cases[] = {
        {{}, {}, 0, {}},
        {{13, 12, 13}, {}, 5, {12, 13}},         // sorted and unique
        {{34, 33, 17, 16, 15}, {}, 0, {15, 33}}, // the first of each pair wins
        {{17, 16}, {}, 0, {16}},                 //
        {{17}, {}, 0, {17}},                     // a second kind alone stays
        {{}, {0, 7, 5, 7}, 1, {7}},              // the leading 0 goes: 1 of {5, 7}
        {{}, {0, 7, 5}, 2, {5}},                 // modulo their number
        {{}, {0}, 3, {}},                        // only 0: no candidate
        {{16}, {15}, 0, {15}},                   // a drawn kind thins a given one
        {{4}, {4, 9}, 0, {4}},                   // a kind drawn twice is said once
    };
    for (const Case& c : cases) {
        pre_unit_t unit;
        unit.values = c.given;
        unit.values2 = c.candidates;
        EXPECT_EQ(voice_kinds_of(unit, c.draw), c.said)
            << ::testing::PrintToString(c.given) << " " << ::testing::PrintToString(c.candidates);
    }
}

class VoiceSchedule : public acttest::StateTest {
  protected:
    VoiceSchedule() {
        row.fill(0);
        row[0x46] = 0x20;
        unit.row_id = 0x10007;
        unit.row = row.data();
    }
    // "kind at side-lane time" for every voice laid.
    std::vector<std::string> Said() const {
        std::vector<std::string> out;
        const std::vector<std::string> calls = Calls({"speak_voices"});
        for (size_t i = 0; i < calls.size(); ++i)
            out.push_back(calls[i] + " @" + ::testing::PrintToString(LaneTime("speak_voices", i)));
        return out;
    }
    void Schedule(double offset = 0.0) {
        trace.entries.clear();
        schedule_voices(stage.handle, lanes, action, timing, unit, offset);
    }
    std::array<uint8_t, 76> row{};
    pre_unit_t unit;
    action_t action;
};

TEST_F(VoiceSchedule, TheOptionsMoveTheHitAndFinishKindsAndTheRestSpeakAtTheEnd) {
    unit.values = {34, 13, 2, 12, 33};
    struct Case {
        uint8_t options;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {0,
         {"speak_voices(7, 1, 2) @0.8", "speak_voices(7, 1, 12) @0.8", "speak_voices(7, 1, 13) @0.8",
          "speak_voices(7, 1, 33) @0.8"}},
        {1,
         {"speak_voices(7, 1, 12) @0.65", "speak_voices(7, 1, 13) @0.65", "speak_voices(7, 1, 2) @0.8",
          "speak_voices(7, 1, 33) @0.8"}},
        {3,
         {"speak_voices(7, 1, 12) @0.65", "speak_voices(7, 1, 13) @0.65", "speak_voices(7, 1, 33) @1",
          "speak_voices(7, 1, 2) @0.8"}},
    };
    for (const Case& c : cases) {
        action.options = c.options;
        Schedule(0.25);
        EXPECT_EQ(Said(), c.said) << int(c.options);
    }
}

TEST_F(VoiceSchedule, SilencedUnitsAndUnitsWithoutAVoiceSayNothing) {
    unit.values = {2};
    unit.has_mark = true;
    Schedule();
    EXPECT_TRUE(Said().empty()) << "the silencing condition";
    unit.has_mark = false;
    row[0x46] = 0xDF;
    Schedule();
    EXPECT_TRUE(Said().empty()) << "no voice flag";
    unit.row = nullptr;
    Schedule();
    EXPECT_TRUE(Said().empty()) << "no master row";
}

TEST_F(VoiceSchedule, TheCandidateIsDrawnFromTheGlobalStreamOnlyWhenThereIsOne) {
    Xorshift::global_state_t saved = Xorshift::global_state;
    unit.values = {2};
    Schedule();
    EXPECT_EQ(Xorshift::global_state, saved) << "no candidates, no draw";
    unit.values2 = {0, 5, 6, 8};
    Xorshift::global_state_t copy = Xorshift::global_state;
    const int32_t drawn = std::array<int32_t, 3>{5, 6, 8}[copy.next() % 3];
    Schedule();
    EXPECT_EQ(Xorshift::global_state, copy) << "one draw";
    EXPECT_EQ(Calls({"speak_voices"}).back(), "speak_voices(7, 1, " + std::to_string(drawn) + ")");
    Xorshift::global_state = saved;
}

TEST_F(VoiceSchedule, AKindOfTheEndSpeaksAtTheEndWithNoOffset) {
    unit.values = {2};
    Schedule(0.0);
    EXPECT_EQ(Said(), (std::vector<std::string>{"speak_voices(7, 1, 2) @0.8"}));
}

} // namespace

} // namespace voice_schedule_test
