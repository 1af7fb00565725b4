// The battle's presentation link in the game: a demo battle built as the program wires it asks the real HUD.
// Its opening and player start leave the player's panels and the valets' column on the cockpit, and every
// question of the link becomes the cockpit's or the stage's own change when its command is driven.
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/auras.h"
#include "battle/interface/actor/fader.h"
#include "battle/interface/battle_link.h"
#include "battle/interface/hud/alert_overlays.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/player_drawers.h"
#include "battle/act/state_orders.h"
#include "battle/interface/interface_t.h"
#include "battle/logic/condition_advance.h"
#include "battle/state/btPresentationLink.h"
#include "battle/stratum/CRogueMap.h"
#include "battle/stratum/floor_t.h"
#include "battle/stratum/radar.h"
#include "battle/system/btHudLink.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleSimulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace HudLink_test {

namespace {

using namespace quillon;

class HudLink : public battletest::BattleSimulation {
  protected:
    void SetUp() override {
        BattleSimulation::SetUp();
        BuildDemoBattle("cave", {0x7E57CA5Eu, 0x00C0FFEEu, 0x12345678u, 0x0BADF00Du});
    }
    Interface::cockpit_t& Cockpit() { return *Battle().presentation->implement->cockpit; }
    battle::presentation_link_t& Link() { return *Battle().presentation_link; }
    // Runs a command of the link as the battle runs it: pushed into the panels' container.
    void Drive(const driver::node_ptr& command) {
        ASSERT_TRUE(command) << "the game's link answers with a command";
        Battle().presentation->driver2()->push(command);
    }
};

TEST_F(HudLink, TheGamesBattleGetsTheHudLinkAndItsOpeningDrawsThePlayersPanels) {
    EXPECT_TRUE(dynamic_cast<battle::hud_link_t*>(&Link())) << "not the do-nothing link";
    Interface::cockpit_t& cockpit = Cockpit();
    ASSERT_TRUE(cockpit.pc_drawer) << "the player's panel";
    ASSERT_TRUE(cockpit.mp_drawer) << "the MP gauge";
    EXPECT_TRUE(cockpit.tp_drawer);
    EXPECT_EQ(cockpit.mp_drawer->maximum,
              player_unit
                  ? std::static_pointer_cast<battle::unit::player_unit_t>(player_unit)->max_values().mp
                  : -1);
    // The start showed the carried DP on the DP panel's value.
    EXPECT_EQ(cockpit.dp_value, int32_t(data::status().get().carried));
}

TEST_F(HudLink, EachQuestionOfTheLinkChangesTheHud) {
    struct case_t {
        const char* name;
        std::function<driver::node_ptr(battle::presentation_link_t&)> ask;
        std::function<bool(const Interface::cockpit_t&, const Interface::implement_t&)> shown;
    };
    const std::vector<case_t> cases = {
        {"alert on", [](auto& l) { return l.alert(true); },
         [](const auto& c, const auto&) { return !c.alert_overlay.expired(); }},
        {"anacoustic on", [](auto& l) { return l.anacoustic(true); },
         [](const auto& c, const auto&) { return !c.anacoustic_overlay.expired(); }},
        {"miasma level 1", [](auto& l) { return l.miasma(1, false); },
         [](const auto& c, const auto&) { return !c.miasma_overlay.expired(); }},
        {"conditions 0x405", [](auto& l) { return l.conditions(0x405); },
         [](const auto&, const auto& i) { return i.marker_mode == 0x405; }},
        {"MP gauge at 0", [](auto& l) { return l.mp_gauge(0); },
         [](const auto& c, const auto&) { return c.mp_drawer && c.mp_drawer->value == 0; }},
        {"MP gauge at the maximum", [](auto& l) { return l.mp_gauge(data::ivalue_at(14)); },
         [](const auto& c, const auto&) {
             return c.mp_drawer && c.mp_drawer->value == std::max(data::ivalue_at(14), 0);
         }},
        {"DP of 7", [](auto& l) { return l.set_valet_hp(7, true); },
         [](const auto& c, const auto&) { return c.dp_value == 7; }},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        Drive(c.ask(Link()));
        EXPECT_TRUE(c.shown(Cockpit(), *Battle().presentation->implement));
    }
    // Off lets the overlays fade away.
    Drive(Link().alert(false));
    Drive(Link().anacoustic(false));
    ASSERT_FALSE(Cockpit().alert_overlay.expired());
    ASSERT_FALSE(Cockpit().anacoustic_overlay.expired());
    EXPECT_FALSE(Cockpit().alert_overlay.lock()->active);
    EXPECT_FALSE(Cockpit().anacoustic_overlay.lock()->active);
}

TEST_F(HudLink, ThePlayersPanelIsRebuiltWithTheShownMpAndAStrangerGetsNone) {
    ASSERT_TRUE(player_unit);
    Drive(Link().player_panel(player_unit->id, 1, 3));
    ASSERT_TRUE(Cockpit().mp_drawer);
    EXPECT_EQ(Cockpit().mp_drawer->value, 1) << "the panel shows the MP it was given, not the unit's";
    EXPECT_FALSE(Link().player_panel(0x2FFFFFFF, 1, 3)) << "no unit: no panel";
    EXPECT_FALSE(Link().speak_voices(player_unit->id, 0)) << "voice byte 0 speaks nothing";
    EXPECT_TRUE(Link().speak_voices(player_unit->id, 4));
}

TEST_F(HudLink, AViewHandedToAUnitJoinsItsActorsListOnce) {
    ASSERT_TRUE(player_unit);
    std::shared_ptr<Interface::actor_t> actor = Battle().presentation->implement->find_actor(player_unit->id);
    ASSERT_TRUE(actor) << "the demo's player stands on the stage";
    auto view = std::make_shared<int32_t>(5);
    const auto count = [&] {
        return std::count(actor->held_objects.begin(), actor->held_objects.end(), view);
    };
    Link().append_actor_view(player_unit->id, view);
    Link().append_actor_view(player_unit->id, view);
    EXPECT_EQ(count(), 1);
    Link().append_actor_view(player_unit->id, nullptr);
    Link().append_actor_view(0x2FFFFFFF, view);
    EXPECT_EQ(count(), 1) << "an empty view or an object without an actor changes nothing";
}

// The presenters the rules call up to, as the game installs them.
TEST_F(HudLink, AFloorStateThatRunsOutMovesTheMarkersWordAndAPassiveChangeShowsTheMarks) {
    ASSERT_TRUE(player_unit);
    battle::condition_record_t& record = Battle().condition_record;
    struct case_t {
        const char* name;
        std::vector<std::pair<int32_t, uint32_t>> pairs; // (turns left, bits) before the turn's advance
        bool marker_update;
    };
    const std::vector<case_t> cases = {
        {"a state runs out with its bit", {{0, 0x100}}, true},
        {"another state keeps the bit", {{0, 0x100}, {3, 0x100}}, false},
        {"nothing runs out", {{2, 0x100}}, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        record.pairs = c.pairs;
        record.recompute();
        battle::logic::order_list_t orders;
        battle::logic::advance_and_present_conditions(*player_unit, orders, nullptr, false);
        std::vector<const battle::act::upd_marker_t*> updates;
        for (const auto& order : orders)
            if (auto* update = dynamic_cast<const battle::act::upd_marker_t*>(order.get()))
                updates.push_back(update);
        ASSERT_EQ(updates.size(), c.marker_update ? 1u : 0u);
        if (c.marker_update) {
            EXPECT_TRUE(updates[0]->all);
            EXPECT_EQ(uint32_t(updates[0]->marker_mode), record.combined) << "the union after the change";
        }
    }
    record.pairs.clear();
    record.recompute();

    battle::logic::order_list_t orders;
    battle::logic::present_levelup_effects(orders, *player_unit);
    ASSERT_EQ(orders.size(), 1u);
    auto* marks = dynamic_cast<const battle::act::actor_condition_t*>(orders[0].get());
    ASSERT_TRUE(marks) << "the passives' condition marks";
    EXPECT_EQ(marks->target, player_unit->id);
}

// What the presentation asks of the battle's link: the cells a skill's range covers and the radar's touch.
TEST_F(HudLink, ASkillsRangeCellsSurroundItsOriginAndATouchedCellIsKnownOnTheRadar) {
    ASSERT_TRUE(player_unit);
    Interface::battle_link_t& link = Interface::battle_link();
    // The demo's skill 0x1000002C reaches the eight cells around a one-cell user.
    const stratum::grid_rect origin = player_unit->area;
    const std::vector<stratum::grid_point> cells = link.skill_range_cells(0x1000002C, origin, 2);
    EXPECT_FALSE(cells.empty()) << "the player stands in the open cave";
    EXPECT_LE(cells.size(), 8u);
    for (const stratum::grid_point& c : cells) {
        EXPECT_LE(std::max(std::abs(c.x - origin.low.x), std::abs(c.y - origin.low.y)), 1);
        EXPECT_FALSE(c.x == origin.low.x && c.y == origin.low.y) << "the user's own cell";
    }
    EXPECT_TRUE(link.skill_range_cells(0x10FFFFFF, origin, 2).empty()) << "no such skill";

    stratum::floor_t* floor = stratum::held_floor();
    ASSERT_TRUE(floor);
    const stratum::grid_no index = stratum::cell_index(origin.low);
    ASSERT_GE(index, 0);
    ROGUE::SCell& cell = floor->map.cells[size_t(index)];
    cell.radar = 0;
    link.touch_radar({index, -1, floor->cell_count});
    EXPECT_EQ(cell.radar & (stratum::radar_walked | stratum::radar_seen),
              stratum::radar_walked | stratum::radar_seen);
}

// The settle command catches the animations up by a second, in thirty steps: the link's step reaches the
// program's auras.
TEST_F(HudLink, TheSettleCommandAdvancesTheAurasByASecondInThirtySteps) {
    struct counted_aura_t : Interface::aura_i {
        void update(double dt) override {
            ++steps;
            seconds += dt;
        }
        int steps = 0;
        double seconds = 0.0;
    };
    const auto aura = std::make_shared<counted_aura_t>();
    Interface::aura_registry().push_back(aura);
    Battle().push_settle_command();
    EXPECT_EQ(aura->steps, 30);
    EXPECT_NEAR(aura->seconds, 1.0, 1e-9);
    std::erase_if(Interface::aura_registry(), [&](const auto& entry) { return entry.lock() == aura; });
}

// A unit's actor hidden by a request of lower rank is shown again at once while the hold lives; once the hold
// is gone the hiding request takes the actor out of sight again.
TEST_F(HudLink, AnActorShownAgainStaysInSightWhileItsHoldLives) {
    ASSERT_TRUE(player_unit);
    std::shared_ptr<Interface::actor_t> actor = Battle().presentation->implement->find_actor(player_unit->id);
    ASSERT_TRUE(actor) << "the demo's player stands on the stage";
    const auto alpha = [&] { return actor->fader && actor->fader->alpha ? *actor->fader->alpha : 1.0; };
    const auto hider = std::make_shared<int32_t>(0);
    Drive(Battle().presentation->hide(player_unit->id, hider, true, true, 1, 0.0));
    ASSERT_EQ(alpha(), 0.0);
    auto hold = std::make_shared<int32_t>(0);
    battle::show_unit_actor_again(Battle(), *player_unit, hold);
    EXPECT_EQ(alpha(), 1.0) << "in sight at once";
    EXPECT_FALSE(Battle().presentation->has_active_modifier(player_unit->id));
    hold.reset();
    actor->fader->step(0.0);
    EXPECT_EQ(alpha(), 0.0) << "the hide is in front again";
}

} // namespace

} // namespace HudLink_test
