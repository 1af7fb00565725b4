// The player's sight scope and markers after a move: none recomputed in a lit room without a scope unless
// forced, a scope made on entering the passage and let go back in the room, a scope of another range
// replaced, an empty scope callback refused, the scope's flush bound to its unit ids, the end of the
// non-player phase refreshing the view after units moved, the door cell of a room left, and the follow-up of
// the units a command moved.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/act/unit_orders.h"
#include "battle/btSystem.h"
#include "battle/logic/controllers.h"
#include "battle/logic/move_scope.h"
#include "battle/logic/moved_tracker.h"
#include "battle/logic/npc_phase.h"
#include "battle/logic/phase_end.h"
#include "battle/logic/turn_boundaries.h"
#include "battle/unit/player_unit_t.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
using quillon::stratum::cell_index;

constexpr int32_t walker = 0x20000011;

template <class T> size_t Count(const order_list_t& orders) {
    size_t n = 0;
    for (const auto& o : orders)
        n += dynamic_cast<T*>(o.get()) != nullptr;
    return n;
}

class MoveScope : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit",
                 R"([{"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]}])");
        // Room 1 at x 1..3, its door at (4, 1) and the passage on to (9, 1).
        UsePictureFloor({"###########", "#111+.....#", "#111#######", "#111#######", "###########"});
        player = AddPlayer(walker, 2, 2);
        pc = player->get_pc();
        ASSERT_TRUE(pc);
    }
    // Moves the player onto a cell and runs the order-building update there.
    order_list_t MoveTo(int32_t x, int32_t y, const sight_t& sight, bool force = false) {
        player->area = {{x, y}, {x + 1, y + 1}};
        order_list_t orders;
        with_scope(orders, *player, cell_index({x, y}), sight, false, force);
        return orders;
    }

    std::shared_ptr<quillon::battle::unit::player_unit_t> player;
    std::shared_ptr<pc_t> pc;
};

TEST_F(MoveScope, AScopeInThePassageAndNoneInTheLitRoom) {
    const sight_t seeing{2, false};
    const order_list_t room = MoveTo(3, 2, seeing);
    EXPECT_EQ(Count<act::marker_t>(room) + Count<act::scope_t>(room), 0u)
        << "a lit room without a scope: no marker recomputed, no scope";
    EXPECT_FALSE(pc->scope);
    AddUnit(walker, 1, 3, 0x100);
    EXPECT_EQ(Count<act::marker_t>(MoveTo(3, 2, seeing, true)), 1u)
        << "forced: the enemy in the room is marked";

    order_list_t out = MoveTo(5, 1, seeing);
    ASSERT_TRUE(pc->scope) << "the passage makes a scope";
    EXPECT_EQ(*pc->scope, 2u);
    ASSERT_EQ(Count<act::scope_t>(out), 1u);
    auto* scope = dynamic_cast<act::scope_t*>(out.front().get());
    ASSERT_TRUE(scope);
    EXPECT_EQ(scope->kind, 2);
    EXPECT_EQ(scope->holder, pc->scope);

    EXPECT_EQ(Count<act::scope_t>(MoveTo(6, 1, seeing)), 0u) << "the same scope walks on";

    const std::weak_ptr<uint32_t> held = pc->scope;
    out = MoveTo(3, 1, seeing);
    EXPECT_FALSE(pc->scope) << "back in the room the scope is let go";
    EXPECT_EQ(Count<act::discard_t>(out), 1u);
    out.clear();
    EXPECT_TRUE(held.expired()) << "the discard held the last reference";
}

TEST_F(MoveScope, ABlindPlayerGetsANewScopeOfItsRange) {
    MoveTo(5, 1, {2, false});
    const std::weak_ptr<uint32_t> seeing_scope = pc->scope;
    const order_list_t out = MoveTo(6, 1, {0, true});
    ASSERT_TRUE(pc->scope);
    EXPECT_EQ(*pc->scope, 0u);
    EXPECT_EQ(Count<act::scope_t>(out), 1u);
    EXPECT_EQ(Count<act::discard_t>(out), 1u) << "the scope of the other range goes";

    // In the room a blind player keeps a scope too.
    EXPECT_EQ(Count<act::scope_t>(MoveTo(2, 2, {0, true})), 0u);
    EXPECT_TRUE(pc->scope);
}

TEST_F(MoveScope, AScopeNeedsItsCallback) {
    player->area = {{5, 1}, {6, 2}};
    EXPECT_THROW(
        update_scope_and_markers(*player, cell_index({5, 1}), {2, false}, false, false, nullptr, nullptr),
        std::bad_function_call);
}

TEST_F(MoveScope, TheScopesFlushIsBoundToItsUnitIds) {
    scoped_t scoped;
    scoped.unit = player.get();
    scoped.view.discards.push_back(std::make_shared<int>(1));
    order_list_t orders;
    flush_scoped(std::move(scoped), orders, {7, 9}, false, 0, false);
    ASSERT_EQ(orders.size(), 1u);
    auto* discard = dynamic_cast<act::discard_t*>(orders.front().get());
    ASSERT_TRUE(discard);
    EXPECT_EQ(discard->unit, 0);
    EXPECT_EQ(discard->units, (std::vector<int32_t>{7, 9}));
}

TEST_F(MoveScope, TheEndOfThePhaseRefreshesTheViewAfterMoves) {
    player->area = {{5, 1}, {6, 2}};
    npc_phase_t phase(Battle(), *player);
    phase.view_marker = -1;
    run_end_of_phase(phase, false);
    EXPECT_EQ(phase.view_marker, 0);
    EXPECT_EQ(Count<act::scope_t>(phase.orders), 1u) << "the player stands in the passage";
    EXPECT_TRUE(pc->scope);

    // With an action of the phase running the refresh joins it as suborders.
    pc->scope.reset();
    npc_phase_t acting(Battle(), *player);
    acting.view_marker = -1;
    acting.act_action = std::make_shared<act::action_t>();
    run_end_of_phase(acting, false);
    EXPECT_EQ(Count<act::scope_t>(acting.orders), 0u);
    size_t scopes = 0;
    for (const auto& suborder : acting.act_action->suborders)
        scopes += dynamic_cast<act::scope_so*>(suborder.get()) != nullptr;
    EXPECT_EQ(scopes, 1u);
}

TEST_F(MoveScope, LeavingARoomThroughItsDoorRemembersTheDoor) {
    order_list_t orders;
    player->area = {{5, 1}, {6, 2}};
    refresh_valet_turns(orders, *player, cell_index({5, 1}), cell_index({4, 1}), false, false);
    EXPECT_EQ(pc->door_cell, -1) << "from passage to passage";
    player->area = {{4, 1}, {5, 2}};
    refresh_valet_turns(orders, *player, cell_index({4, 1}), cell_index({3, 1}), false, false);
    EXPECT_EQ(pc->door_cell, cell_index({4, 1}));
}

TEST_F(MoveScope, TheUnitsACommandMovedAreFollowedUp) {
    auto enemy = AddUnit(walker, 2, 3, 0x100);
    player->area = {{5, 1}, {6, 2}};
    struct Case {
        const char* what;
        bool player_moved;
        bool in_command;
        int32_t answer;
        size_t scopes;
    };
    for (const Case c :
         {Case{"the player moved", true, false, 1, 1}, Case{"an enemy moved in a command", false, true, 0, 1},
          Case{"an enemy moved later", false, false, -1, 0}}) {
        SCOPED_TRACE(c.what);
        pc->scope.reset();
        moved_units_t moved;
        if (c.player_moved)
            moved.cells[player] = cell_index({4, 1});
        else
            moved.cells[enemy] = cell_index({2, 2});
        npc_phase_t phase(Battle(), *player);
        EXPECT_EQ(follow_up_moved_units(phase, moved, c.in_command), c.answer);
        EXPECT_EQ(Count<act::scope_t>(phase.orders), c.scopes) << "the player stands in the passage";
    }
}

} // namespace
