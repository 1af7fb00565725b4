// The hit presentation of unit records beside its own tests: the gauges a change sets by the unit's kind, a
// number at the user's area, the units a blow ran into at their contact, and the show-HP and level-up
// suborders.
#include "battle/act/action_t.h"
#include "battle/act/hit_suborders.h"
#include "battle/act/unit_presentation.h"
#include "battle/interface/gauge_change.h"
#include "tests/battle/act/ActFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace hit_suborders_test {

namespace {

using namespace quillon;
using namespace quillon::battle::act;

std::shared_ptr<Interface::gauge_change_t> Change(double from, double to, double max, double delta) {
    auto change = std::make_shared<Interface::gauge_change_t>();
    change->from = from;
    change->to = to;
    change->max = max;
    change->delta = delta;
    change->footer_flag = 2;
    return change;
}

class HitPresentation : public acttest::PartTest {
  protected:
    HitPresentation() {
        timing.t0 = 0.2;
        timing.t6 = 0.6;
    }
    // The start times of the traced commands of a name after stepping through the action.
    std::vector<double> Started(const std::string& name) {
        std::vector<double> out;
        for (const auto* e : trace.Named(name))
            out.push_back(e->started);
        return out;
    }
    std::vector<std::string> Pops() { return Lines("pop_damage"); }
};

TEST_F(HitPresentation, AnHpChangeSetsTheGaugesAndFooterAndPopsItsNumbersLessTheExtraAmount) {
    struct hp_case_t {
        const char* name;
        uint32_t kind;
        double to, delta, extra;
        std::vector<std::string> gauges, pops;
    };
    // Area (2 2 3 3) for both areas; numbers as "value, flag".
    const std::string area = "(2 2 3 3), (2 2 3 3), 5, ";
    const hp_case_t cases[] = {
        {"the player's loss", 1, 7, -3, 0, {"set_pc_hp(7, 30, false)"}, {area + "-3, true"}},
        {"a valet's loss with an extra amount",
         2,
         7,
         -3,
         3,
         {"set_valet_hp(5, 7, 30)"},
         {area + "-6, true", area + "3, false"}},
        {"an extra amount that leaves nothing of the first number", 4, 13, 3, 2.6, {}, {area + "2.6, false"}},
    };
    for (const hp_case_t& c : cases) {
        trace.entries.clear();
        const driver::node_ptr start = lanes.side.node_at(0.0);
        const auto change = Change(10, c.to, 30, c.delta);
        const driver::node_ptr last = present_hp_change(stage.handle, start, 5, c.kind, action.user.area,
                                                        action.user.area, change.get(), true, c.extra);
        std::vector<std::string> gauges;
        for (const auto& e : trace.entries)
            if (e.name == "set_pc_hp" || e.name == "set_valet_hp")
                gauges.push_back(e.name + "(" + e.arguments + ")");
        EXPECT_EQ(gauges, c.gauges) << c.name;
        EXPECT_EQ(Lines("footer_hp"), std::vector<std::string>{"5, " + std::to_string(int(c.to)) + ", 30, 2"})
            << c.name;
        EXPECT_EQ(Pops(), c.pops) << c.name;
        EXPECT_EQ(last, trace.Named("pop_damage").back()->command.lock()) << "the last number is answered";
    }
    // The second number follows the first by 0.4 s.
    StepFor(1.0, 0.01);
    const std::vector<double> popped = Started("pop_damage");
    ASSERT_EQ(popped.size(), 1u);
    EXPECT_NEAR(popped[0], 0.4, 0.025);
}

TEST_F(HitPresentation, TheNumberStandsAtTheUsersAreaWhenTheSkillMarksTheUser) {
    subject_t& s = AddSubject(5, {{4, 2}, {5, 3}});
    s.hp_change = Change(10, 4, 30, -6);
    s.extra_amount = 1.0;
    action.mark_at_user = true;
    action.skill_row[0x51] = 0x01; // the area before the action
    action.user.area = {{0, 0}, {1, 1}};
    trace.entries.clear();
    EXPECT_TRUE(apply_timed(stage.handle, lanes, timing, action, s));
    EXPECT_EQ(Pops(), (std::vector<std::string>{"(0 0 1 1), (0 0 1 1), 5, -7, false",
                                                "(0 0 1 1), (0 0 1 1), 5, 1, false"}));
}

TEST_F(HitPresentation, UnitsABlowRanIntoShowTheirChangesAtTheirContact) {
    subject_t& s = AddSubject(5, {{4, 2}, {5, 3}});
    s.linked = std::make_unique<linked_t>();
    s.linked->id = 6;
    s.linked->area = s.linked->area_now = {{6, 2}, {7, 3}};
    s.linked->facing = 2;
    s.linked->hp_change = Change(20, 15, 20, -5);
    auto pile = std::make_shared<pileup_t>();
    pile->contact_time = 0.3;
    pile->crash = std::make_unique<linked_t>();
    pile->crash->id = 5; // the subject itself, thrown back against the wall
    pile->crash->area = {{3, 2}, {4, 3}};
    pile->crash->area_now = {{4, 2}, {5, 3}};
    pile->crash->pileup = pile;
    pile->crash->hp_change = Change(10, 9, 30, -1);
    s.next = pile;
    s.count_a = 2;
    trace.entries.clear();
    EXPECT_TRUE(apply_timed(stage.handle, lanes, timing, action, s)) << "no change of its own, but no miss";
    EXPECT_EQ(Pops(), (std::vector<std::string>{"(6 2 7 3), (5 2 6 3), 6, -5, true",
                                                "(4 2 5 3), (3 2 4 3), 5, -1, true"}))
        << "the unmoved unit facing 2 one cell to the left; the crash over its area before";
    StepFor(1.5);
    const std::vector<double> started = Started("pop_damage");
    ASSERT_EQ(started.size(), 2u);
    EXPECT_NEAR(started[0], 0.6, 0.051) << "at anchor 4";
    EXPECT_NEAR(started[1], 0.6 + 0.3 + 0.05, 0.051) << "its own crash a moment after the contact";
}

TEST_F(HitPresentation, ShowHpAndLevelUpSuborders) {
    show_hp_t hp;
    hp.kind = 2;
    hp.unit = 5;
    hp.hp = 12;
    hp.max = 20;
    hp.footer_flag = 1;
    hp.apply(stage.handle, lanes, timing);
    hp.immediate = true;
    hp.kind = 0;
    hp.apply(stage.handle, lanes, timing);
    EXPECT_EQ(Lines("set_valet_hp"), std::vector<std::string>{"5, 12, 20"});
    EXPECT_EQ(Lines("footer_hp"), (std::vector<std::string>{"5, 12, 20, 1", "5, 12, 20, 1"}));

    show_levelup_t up;
    up.unit = 1;
    up.pop_area = {{2, 2}, {3, 3}};
    up.level = 4;
    up.hp = 30;
    up.max_hp = 32;
    up.levels = 1;
    up.pop_flag = true;
    struct level_case_t {
        uint8_t kind;
        std::vector<std::string> names;
    };
    const level_case_t cases[] = {
        {0, {"footer_hp"}},
        {1, {"set_pc_level", "set_pc_hp", "pop_levelup", "footer_hp"}},
        {2, {"set_valet_level", "set_valet_hp", "pop_levelup", "footer_hp"}},
    };
    for (const level_case_t& c : cases) {
        trace.entries.clear();
        up.kind = c.kind;
        up.apply(stage.handle, lanes, timing);
        EXPECT_EQ(Names(), c.names) << int(c.kind);
    }
    EXPECT_EQ(Lines("pop_levelup"), std::vector<std::string>{"(2 2 3 3), 1, true"});
}

} // namespace

} // namespace hit_suborders_test
