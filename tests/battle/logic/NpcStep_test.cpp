// A non-player unit's step inside the phase, with the demo's units and the installed decision makers: what
// comes before its decision (a pending valet call carried out) and what follows it (the moved units'
// follow-up with their footprints and the cell of the unit an enemy closes in on, the stop when the player
// lands on a trap).
#include "battle/act/state_orders.h"
#include "battle/logic/move_follow_up.h"
#include "battle/logic/npc_decision.h"
#include "battle/logic/npc_phase.h"
#include "battle/logic/range_table.h"
#include "battle/logic/turn_boundaries.h"
#include "battle/state/btGlobals.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace NpcStep_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace data = quillon::data;
namespace unit = quillon::battle::unit;

constexpr int32_t biter = 0x20001001, snare = 0x01000001;

class NpcStep : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        UseDemoTables();
        UseDemoRanges();
        SetVariables(std::vector<int32_t>(40, 0));
        data::status().get().hp = 30.0;
        data::reset_last_result();
        quillon::battle::battle_globals().reset();
        Battle().turn = {};
        UsePictureFloor({"#############", "#11111111111#", "#11111111111#", "#11111111111#", "#11111111111#",
                         "#11111111111#", "#11111111111#", "#11111111111#", "#############"});
        player = AddPlayer(0x20000001, 5, 6);
    }
    void TearDown() override {
        reset_npc_phase_hooks_for_testing();
        rangeinf_t::reset_table();
        data::reset_last_result();
        BattleBench::TearDown();
    }
    // One input of the player that does nothing of its own: every unit takes its turn.
    act::order_list_t Turn() {
        return run_npc_phase(
            *player, [](act::order_list_t&, std::shared_ptr<act::action_t>&, FLICK_WEAPON&) { return true; },
            false, false);
    }
    static int32_t Cell(int32_t x, int32_t y) { return quillon::stratum::cell_index({x, y}); }
    // Whether the turn was counted: the turn end's second flag (-1 without a turn end).
    static int32_t TurnCounted(const act::order_list_t& orders) {
        const auto* end = orders.empty() ? nullptr : dynamic_cast<const act::turnend_t*>(orders.back().get());
        return end ? (end->reset_diagonal ? 1 : 0) : -1;
    }

    std::shared_ptr<unit::player_unit_t> player;
};

// The enemy walks toward the player in the phase; its move is followed up: the cells it left and reached join
// its footprints, the player is its current target, and only an enemy of special rules keeps that target's
// cell.
TEST_F(NpcStep, AMovedEnemyKeepsItsFootprintsAndOneOfSpecialRulesItsTargetsCell) {
    struct case_t {
        const char* name;
        uint32_t type;
        bool keeps_target;
    } cases[] = {{"plain", 0x100, false}, {"special rules", 0x300, true}};
    for (const case_t& c : cases) {
        auto enemy = AddEnemy(biter, 5, 1, 2, c.type);
        Turn();
        const int32_t now = Cell(enemy->area.low.x, enemy->area.low.y);
        ASSERT_NE(now, Cell(5, 1)) << c.name << ": it closed in";
        const std::deque<int32_t>& steps = enemy->get_ai()->recent;
        EXPECT_NE(std::find(steps.begin(), steps.end(), Cell(5, 1)), steps.end())
            << c.name << ": the cell left";
        EXPECT_NE(std::find(steps.begin(), steps.end(), now), steps.end()) << c.name << ": the cell reached";
        EXPECT_EQ(current_target(*enemy).get(), player.get()) << c.name << ": the unit it closed in on";
        EXPECT_EQ(enemy->get_ai()->target_cell, c.keeps_target ? Cell(5, 6) : -1) << c.name;
        Battle().units.erase(enemy->id);
    }
}

// A step that leaves the player on a trap ends the schedule and leaves the turn uncounted, unless the trap
// lies on the cell the player's arrival already handled.
TEST_F(NpcStep, APlayerPushedOntoATrapStopsTheTurn) {
    struct case_t {
        const char* name;
        bool handled;
        bool trap;
        bool stops;
    } cases[] = {
        {"onto a trap", false, true, true},
        {"onto the handled cell", true, true, false},
        {"onto bare floor", false, false, false},
    };
    for (const case_t& c : cases) {
        player->area = {{5, 6}, {6, 7}};
        auto first = AddEnemy(biter, 2, 2, 2), second = AddEnemy(biter, 9, 2, 2);
        std::shared_ptr<unit::ltrap_t> trap;
        if (c.trap)
            trap = AddTrap(snare, 6, 6);
        Battle().control.last_cell = c.handled ? Cell(6, 6) : -1;
        int32_t turns = 0;
        npc_phase_hooks_for_testing().dispatch_npc_action = [&](npc_phase_t&, unit::unit_t&, int32_t, int32_t pass, bool,
                                                    bool, bool) {
            if (pass < 2)
                return 0;
            ++turns;
            player->area = {{6, 6}, {7, 7}}; // pushed east
            return -1;
        };
        const act::order_list_t orders = Turn();
        EXPECT_EQ(turns == 1, c.stops) << c.name << ": " << turns << " turns";
        EXPECT_EQ(TurnCounted(orders), c.stops ? 0 : 1) << c.name;
        Battle().units.erase(first->id);
        Battle().units.erase(second->id);
        if (trap)
            Battle().lowers.erase_object(trap->id);
    }
}

// A pending valet call is taken out of the dungeon record by the next unit's step; a call that places no
// valet (no parameter set to draw from) leaves the stepping unit as the one that acts.
TEST_F(NpcStep, APendingValetCallIsCarriedOutByTheNextStep) {
    auto enemy = AddEnemy(biter, 5, 1, 2);
    data::dungeon().edit().block =
        std::make_unique<std::array<int32_t, 8>>(std::array<int32_t, 8>{3, 3, 0, 2, 2, 40, 0x20000002, 900});
    const size_t units = Battle().units.size();
    Turn();
    EXPECT_FALSE(data::dungeon().get().block) << "the call is taken";
    EXPECT_EQ(Battle().units.size(), units) << "nothing to draw from: no valet";
    EXPECT_NE(enemy->area.low.y, 1) << "the stepping unit still takes its turn";
}

} // namespace

} // namespace NpcStep_test
