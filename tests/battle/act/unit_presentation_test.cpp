// How a unit of an action presents its hit: gauges and numbers with an extra amount, the time the change
// takes by the skill's bits, the cost of a target, and a miss with its sign and voice.
#include "app/SoundCache.h"
#include "battle/act/action_t.h"
#include "battle/act/unit_presentation.h"
#include "battle/interface/gauge_change.h"
#include "tests/battle/act/StateFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace unit_presentation_test {

namespace {

using namespace quillon;
using namespace quillon::battle::act;
using Strings = std::vector<std::string>;

class UnitPresentation : public acttest::StateTest {
  protected:
    std::shared_ptr<Interface::gauge_change_t> Change(double from, double to, double max, double delta) {
        auto c = std::make_shared<Interface::gauge_change_t>();
        c->from = from, c->to = to, c->max = max, c->delta = delta;
        return c;
    }
    action_t action;
};

TEST_F(UnitPresentation, AnExtraAmountFollowsTheNumberHalfASecondLater) {
    const stratum::grid_rect area{{1, 1}, {2, 2}};
    struct Case {
        double to, delta, extra;
        Strings calls;
    };
    const Case cases[] = {
        {7,
         -3,
         3,
         {"footer_hp(4, 7, 30, 0)", "pop_damage((1 1 2 2), (1 1 2 2), 4, -6, true)", "wait_time(0.4)",
          "pop_damage((1 1 2 2), (1 1 2 2), 4, 3, false)"}},
        {13,
         3,
         2.6,
         {"footer_hp(4, 13, 30, 0)", "wait_time(0.4)", "pop_damage((1 1 2 2), (1 1 2 2), 4, 2.6, false)"}},
        {7, -3, 0, {"footer_hp(4, 7, 30, 0)", "pop_damage((1 1 2 2), (1 1 2 2), 4, -3, true)"}},
    };
    for (const Case& c : cases) {
        trace.entries.clear();
        const auto change = Change(10, c.to, 30, c.delta);
        const driver::node_ptr last =
            present_hp_change(stage.handle, start, 4, 0, area, area, change.get(), true, c.extra);
        EXPECT_EQ(Calls(), c.calls) << c.extra;
        EXPECT_EQ(last, trace.entries.back().command.lock());
    }
    trace.entries.clear();
    const auto change = Change(10, 7, 30, -3);
    present_hp_change(stage.handle, start, 1, 1, area, area, change.get(), false, 0.0);
    EXPECT_EQ(Calls({"set_pc_hp", "set_valet_hp"}), (Strings{"set_pc_hp(7, 30, false)"}));
    trace.entries.clear();
    present_hp_change(stage.handle, start, 2, 2, area, area, change.get(), false, 0.0);
    EXPECT_EQ(Calls({"set_pc_hp", "set_valet_hp"}), (Strings{"set_valet_hp(2, 7, 30)"}));
}

TEST_F(UnitPresentation, TheChangeEndsAtAnchor4AfterTheSkillsSpan) {
    // Anchor 1 at 0.1, anchor 4 at 0.6.
    const struct {
        uint8_t bits;
        double at;
    } cases[] = {{0x00, 0.6}, {0x20, 0.1}, {0x40, 0.35}, {0x80, 0.475}};
    for (const auto& c : cases) {
        unit_t unit;
        unit.id = 4;
        unit.hp_change = Change(10, 7, 30, -3);
        action.skill_row[0x53] = c.bits;
        trace.entries.clear();
        EXPECT_TRUE(apply_timed(stage.handle, lanes, timing, action, unit));
        EXPECT_DOUBLE_EQ(LaneTime("footer_hp"), c.at) << int(c.bits);
    }
    unit_t nothing;
    trace.entries.clear();
    EXPECT_FALSE(apply_timed(stage.handle, lanes, timing, action, nothing));
    EXPECT_TRUE(trace.entries.empty() || Calls({"footer_hp", "pop_damage"}).empty());
}

TEST_F(UnitPresentation, AMissShowsItsSignByFacingAndSpeaks) {
    const struct {
        int32_t facing;
        const char* value;
    } cases[] = {{0, "5"}, {1, "4"}, {7, "4"}, {3, "2"}, {5, "2"}, {4, "1"}, {2, "3"}, {6, "3"}, {-1, "3"}};
    action.user.group = 1;
    for (const auto& c : cases) {
        subject_t s;
        s.id = 5, s.row_id = 0x100105, s.facing = c.facing, s.area_now = {{3, 3}, {4, 4}};
        trace.entries.clear();
        EXPECT_FALSE(apply_timed(stage.handle, lanes, timing, action, s));
        EXPECT_EQ(
            Calls({"popup_miss", "speak_voices"}),
            (Strings{std::string("popup_miss((3 3 4 4), 5, ") + c.value + ")", "speak_voices(261, 16, 14)"}));
    }
    subject_t quiet;
    quiet.id = 5, quiet.mark_c = true;
    trace.entries.clear();
    EXPECT_FALSE(apply_timed(stage.handle, lanes, timing, action, quiet));
    EXPECT_TRUE(Calls({"popup_miss", "speak_voices"}).empty()) << "marked: no sign and no voice";
}

TEST_F(UnitPresentation, ACostShowsOnThePlayersPanelsAndADpChangeCountsAsShown) {
    subject_t s;
    s.id = 1, s.group = 1;
    s.gauges = std::make_shared<gauge_record_t>();
    s.gauges->groups[2].first_old = 100, s.gauges->groups[2].newest = 80, s.gauges->groups[2].change = -20;
    trace.entries.clear();
    EXPECT_TRUE(apply_timed(stage.handle, lanes, timing, action, s)) << "missed, yet the DP change shows";
    EXPECT_EQ(Calls({"set_dp", "popup_miss"}), (Strings{"set_dp(80, false)", "popup_miss((0 0 0 0), 1, 3)"}));

    subject_t valet;
    valet.id = 2, valet.group = 2;
    valet.gauges = std::make_shared<gauge_record_t>();
    valet.gauges->groups[0] = {8, 5, 9, -3};
    trace.entries.clear();
    EXPECT_TRUE(apply_timed(stage.handle, lanes, timing, action, valet)) << "an MP change is no miss";
    EXPECT_TRUE(trace.entries.empty() || Calls({"set_pc_mp", "popup_miss"}).empty());
}

} // namespace

} // namespace unit_presentation_test
