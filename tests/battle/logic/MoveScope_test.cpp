// The player's sight scope and markers after a move: none recomputed in a lit room without a scope unless
// forced, a scope made on entering the passage and let go back in the room, a scope of another range
// replaced, an empty scope callback refused, the scope's flush bound to its unit ids, the end of the
// non-player phase refreshing the view after units moved, the door cell of a room left, and the follow-up of
// the units a command moved (a valet that changed cell alerting the enemies). The memories a move leaves:
// the exits the enemies of a room keep after the player left it, the entrance a non-player unit came in by,
// the player's view of a unit that moved, and the presence of the watched units brought up to date after the
// player's move.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/act/unit_orders.h"
#include "battle/logic/btPlayerSetup.h"
#include "battle/logic/move_scope.h"
#include "battle/logic/moved_tracker.h"
#include "battle/logic/npc_phase.h"
#include "battle/logic/occupied_cells.h"
#include "battle/logic/phase_end.h"
#include "battle/logic/range_table.h"
#include "battle/logic/turn_boundaries.h"
#include "battle/system/btSystem.h"
#include "battle/unit/controllers.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "data/StatusRecords.h"
#include "scene/nodes.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/EffectRows.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace MoveScope_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
using quillon::stratum::cell_index;
using quillon::stratum::grid_point;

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
        // The walker; a blocking unit that covers what it stands over; a unit that can be covered.
        SetTable(u"btUnit", "unit", R"([{"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]},
            {"id": 536870930, "type": 1, "placement": 1, "stats": [10, 1, 1, 1], "flags70": 2, "flags74": 1},
            {"id": 536870931, "type": 1, "placement": 1, "stats": [10, 1, 1, 1], "item_flags2": 64}])");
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

TEST_F(MoveScope, ABlockingUnitThatMovedIsLookedUpAgainAndCoversWhatItStandsOver) {
    auto coverer = AddUnit(0x20000012, 1, 1, 0x100);
    auto covered = AddUnit(0x20000013, 2, 1, 0x100);
    auto plain = AddUnit(walker, 3, 1, 0x100);
    ASSERT_EQ(blocking_unit_cells(Battle()).size(), 1u);
    coverer->area = {{2, 1}, {3, 2}};
    order_list_t orders;
    update_npc_after_move_orders(orders, *coverer, cell_index({2, 1}), cell_index({1, 1}), false);
    EXPECT_FALSE(Battle().blocking_cells[0]) << "the blocking cells are taken again on the next ask";
    EXPECT_EQ(blocking_unit_cells(Battle()), std::vector<int32_t>{cell_index({2, 1})});
    ASSERT_TRUE(Battle().covered_units);
    EXPECT_EQ(*Battle().covered_units, std::set<int32_t>{covered->id});

    // A unit without the flags covers nothing and leaves the blocking cells alone.
    Battle().covered_units.reset();
    plain->area = {{2, 1}, {3, 2}};
    update_npc_after_move_orders(orders, *plain, cell_index({2, 1}), cell_index({3, 1}), false);
    EXPECT_FALSE(Battle().covered_units);
    EXPECT_TRUE(Battle().blocking_cells[0]);
}

TEST_F(MoveScope, TheUnitsACommandMovedAreFollowedUp) {
    auto enemy = AddUnit(walker, 2, 3, 0x100);
    auto foe = AddEnemy(walker, 3, 3);
    player->area = {{5, 1}, {6, 2}};
    struct Case {
        const char* what;
        bool player_moved;
        bool in_command;
        int32_t answer;
        size_t scopes;
        bool in_action; // the phase holds an act action: the follow-up joins it
    };
    for (const Case c : {Case{"the player moved", true, false, 1, 1, false},
                         Case{"an enemy moved in a command", false, true, 0, 1, false},
                         Case{"an enemy moved later", false, false, -1, 0, false},
                         Case{"the player moved in an action", true, false, 1, 1, true},
                         Case{"an enemy moved in a command's action", false, true, 0, 1, true},
                         Case{"an enemy moved later in an action", false, false, -1, 0, true}}) {
        SCOPED_TRACE(c.what);
        pc->scope.reset();
        foe->get_ai()->alerted() = false;
        moved_units_t moved;
        if (c.player_moved)
            moved.cells[player] = cell_index({4, 1});
        else
            moved.cells[enemy] = cell_index({2, 2});
        npc_phase_t phase(Battle(), *player);
        if (c.in_action)
            phase.act_action = std::make_shared<act::action_t>();
        EXPECT_EQ(follow_up_moved_units(phase, moved, c.in_command), c.answer);
        EXPECT_EQ(Count<act::scope_t>(phase.orders), c.in_action ? 0 : c.scopes)
            << "the player stands in the passage";
        if (!c.in_action)
            continue;
        EXPECT_TRUE(phase.orders.empty()) << "everything joins the action";
        EXPECT_EQ(battletest::SubordersOf<act::scope_so>(*phase.act_action).size(), c.scopes);
        EXPECT_EQ(foe->get_ai()->alerted(), c.player_moved) << "the player's step within an action alerts";
    }
}

TEST_F(MoveScope, AUnitOfThePlayersSideThatChangedCellAlertsTheEnemies) {
    auto valet = AddValet(walker, 2, 3);
    auto enemy = AddUnit(walker, 4, 3, 0x100);
    auto foe = AddEnemy(walker, 6, 3);
    struct Case {
        const char* what;
        std::shared_ptr<quillon::battle::unit::unit_t> mover;
        bool changed_cell;
        bool alerted;
    };
    for (const Case& c : {Case{"a valet stepped", valet, true, true},
                          Case{"a valet only named as moved", valet, false, false},
                          Case{"an enemy stepped", enemy, true, false}}) {
        SCOPED_TRACE(c.what);
        foe->get_ai()->alerted() = false;
        moved_units_t moved;
        const int32_t cell = cell_index(c.mover->area.low);
        moved.cells[c.mover] = c.changed_cell ? cell - 1 : cell;
        npc_phase_t phase(Battle(), *player);
        EXPECT_EQ(follow_up_moved_units(phase, moved, true), 0);
        EXPECT_EQ(foe->get_ai()->alerted(), c.alerted);
    }
}

TEST_F(MoveScope, ThePlayersOwnStateBitsChangeTheFloorsUnionOnce) {
    quillon::battle::condition_record_t& record = Battle().condition_record;
    record.base = {};
    record.recompute();
    struct Case {
        const char* what;
        uint8_t floor_own; // the floor's own bits
        int32_t bits;      // the player's, as its status record caches them
        bool order;
        uint32_t combined;
    };
    for (const Case c :
         {Case{"new bits", 0x00, 0x05, true, 0x05}, Case{"the same bits", 0x00, 0x05, false, 0x05},
          Case{"bits the floor has anyway", 0x7F, 0x06, false, 0x7F},
          Case{"bits gone", 0x00, 0x00, true, 0x00}}) {
        SCOPED_TRACE(c.what);
        record.base[0] = c.floor_own;
        record.recompute();
        quillon::data::status().edit().cache_b = c.bits;
        order_list_t orders;
        update_player_state_word(orders, *player);
        EXPECT_EQ(player_state_word(record), c.bits);
        EXPECT_EQ(record.combined, c.combined);
        ASSERT_EQ(orders.size(), c.order ? 1u : 0u);
        if (!c.order)
            continue;
        const auto* update = dynamic_cast<act::upd_marker_t*>(orders[0].get());
        ASSERT_NE(update, nullptr);
        EXPECT_TRUE(update->all);
        EXPECT_EQ(update->marker_mode, int32_t(c.combined));
    }
    // Another unit's bits are not the player's.
    auto other = AddUnit(walker, 2, 3, 0x100);
    order_list_t orders;
    update_player_state_word(orders, *other);
    EXPECT_TRUE(orders.empty());
}

TEST_F(MoveScope, ANewPlayersViewIsRefreshedOnceItsActorStands) {
    const quillon::battle::system_t::made_unit_t made = create_player(Battle(), walker, {2, 2}, 4, 5);
    ASSERT_TRUE(made.unit);
    quillon::data::status().edit().cache_b = 0x04; // the new player's state bits
    EXPECT_EQ(player_state_word(Battle().condition_record), 0) << "not before the actor stands";
    Battle().setup_token.reset();
    for (int i = 0; i < 20 && player_state_word(Battle().condition_record) == 0; ++i) {
        quillon::inputter::state_t step;
        step.running = true;
        step.accepts_input = true;
        step.dt = step.running_dt = 0.1;
        Battle().advancers->sort_if_stale();
        Battle().advancers->for_each(step);
    }
    EXPECT_EQ(player_state_word(Battle().condition_record), 0x04);
}

// A room with three exits (north, west, east) and the demo's units.
//   x 012345678
//     #########
//     ####+####   the north exit (4, 1)
//     ###111###
//     #.+111+.#   the west exit (2, 3), the east exit (6, 3)
//     ###111###
//     #########
class MoveMemory : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        UseDemoTables({{u"btUnit", "unit"},
                       {u"btMaster", "master"},
                       {u"btSkill", "skill"},
                       {u"btCondition", "condition"},
                       {u"btGrow", "grow"}});
        SetTable(u"btPassive", "passive", "[]");
        rangeinf_t::reset_table();
        quillon::data::status().get().hp = 30.0;
        UsePictureFloor({"#########", "####+####", "###111###", "#.+111+.#", "###111###", "#########"});
        player = AddPlayer(0x20000001, 5, 3);
        quillon::battle::unit::presence_watch_list().clear();
    }
    void TearDown() override {
        quillon::battle::unit::presence_watch_list().clear();
        rangeinf_t::reset_table();
        BattleBench::TearDown();
    }
    static int32_t Cell(int32_t x, int32_t y) { return cell_index({x, y}); }
    // Puts the unit on the cell and runs the player's follow-up from where it stood.
    order_list_t PlayerTo(int32_t x, int32_t y) {
        const int32_t from = Cell(player->area.low.x, player->area.low.y);
        player->area = {{x, y}, {x + 1, y + 1}};
        order_list_t orders;
        refresh_valet_turns(orders, *player, Cell(x, y), from, false, false);
        return orders;
    }
    order_list_t UnitTo(quillon::battle::unit::unit_t& u, int32_t x, int32_t y, bool with_markers = false) {
        const int32_t from = Cell(u.area.low.x, u.area.low.y);
        u.area = {{x, y}, {x + 1, y + 1}};
        order_list_t orders;
        update_npc_after_move_orders(orders, u, Cell(x, y), from, with_markers);
        return orders;
    }

    std::shared_ptr<quillon::battle::unit::player_unit_t> player;
};

TEST_F(MoveMemory, TheEnemiesLeftInTheRoomRememberTheExitsThePlayerDidNotTake) {
    auto inside = AddEnemy(0x20001001, 3, 4), outside = AddEnemy(0x20001001, 1, 3);
    PlayerTo(6, 3);
    EXPECT_EQ(inside->get_ai()->remembered_cells, (std::deque<int32_t>{Cell(2, 3), Cell(4, 1)}))
        << "the west and north exits, the newest first; not the east one the player took";
    EXPECT_TRUE(outside->get_ai()->remembered_cells.empty()) << "an enemy outside the room";
    auto pc = player->get_pc();
    EXPECT_EQ(pc->recent, (std::deque<int32_t>{Cell(6, 3), Cell(5, 3)})) << "the player's footprints";
    EXPECT_EQ(pc->door_cell, Cell(6, 3));
    EXPECT_TRUE(pc->turn_flag);

    PlayerTo(7, 3);
    EXPECT_EQ(inside->get_ai()->remembered_cells.size(), 2u) << "no room left this time";
    EXPECT_EQ(pc->recent, (std::deque<int32_t>{Cell(7, 3), Cell(6, 3), Cell(5, 3)}));
}

TEST_F(MoveMemory, AUnitRemembersTheEntranceItCameInByAndLeavesFootprints) {
    auto rat = AddEnemy(0x20001001, 2, 3);
    auto ai = rat->get_ai();
    UnitTo(*rat, 3, 3);
    EXPECT_EQ(ai->remembered_cells, (std::deque<int32_t>{Cell(2, 3)})) << "it came in by the west exit";
    EXPECT_EQ(ai->recent, (std::deque<int32_t>{Cell(3, 3), Cell(2, 3)}));
    UnitTo(*rat, 4, 3);
    UnitTo(*rat, 5, 3);
    UnitTo(*rat, 6, 3);
    EXPECT_EQ(ai->remembered_cells.size(), 1u) << "walking in the room and out of it adds no entrance";
    EXPECT_EQ(ai->recent.size(), 5u);

    // Put somewhere in this turn count, its next step starts the footprints afresh.
    ai->mark_a = int32_t(Battle().turn.element[6]);
    UnitTo(*rat, 7, 3);
    EXPECT_EQ(ai->recent, (std::deque<int32_t>{Cell(7, 3)}));
    EXPECT_EQ(ai->mark_a, -1);
}

TEST_F(MoveMemory, ThePlayerSeesAUnitThatMovedIntoOrOutOfItsRoom) {
    auto rat = AddEnemy(0x20001001, 1, 3);
    struct Case {
        const char* what;
        grid_point to;
        size_t views;
    };
    // The player stands in the room without a scope: only a move into its room, out of it or on the spot
    // recomputes its view.
    size_t views = 0;
    auto count = [&views](scoped_t&&) { ++views; };
    for (const Case& c : {Case{"in the passage", {2, 3}, 0}, Case{"into the player's room", {3, 3}, 1},
                          Case{"within the room", {3, 4}, 0}, Case{"on the spot", {3, 4}, 1},
                          Case{"out of the room", {2, 3}, 1}}) {
        SCOPED_TRACE(c.what);
        views = 0;
        const int32_t from = Cell(rat->area.low.x, rat->area.low.y);
        rat->area = {c.to, {c.to.x + 1, c.to.y + 1}};
        update_npc_after_move(*rat, Cell(c.to.x, c.to.y), from, true, count, nullptr);
        EXPECT_EQ(views, c.views);
    }
    EXPECT_GE(Count<act::marker_t>(UnitTo(*rat, 3, 3, true)), 1u) << "the rat in the room is marked";
    EXPECT_EQ(Count<act::marker_t>(UnitTo(*rat, 3, 3)), 0u) << "without markers nothing is recomputed";

    // Under a scope every move of the unit is looked at; the callback must be there.
    PlayerTo(7, 3);
    ASSERT_TRUE(player->get_pc()->scope);
    views = 0;
    rat->area = {{4, 4}, {5, 5}};
    update_npc_after_move(*rat, Cell(4, 4), Cell(3, 3), true, count, nullptr);
    EXPECT_EQ(views, 1u);
    EXPECT_THROW(update_npc_after_move(*rat, Cell(4, 4), Cell(4, 4), true, nullptr, nullptr),
                 std::bad_function_call);
}

TEST_F(MoveMemory, TheWatchedUnitsAreHiddenAndShownAfterThePlayersMove) {
    // A tracked rat beside the player's path, after the first turn: in contact it is hidden, and once the
    // player is away it is shown again; a unit that has gone leaves the list.
    Battle().turn.element[1] = 3;
    auto rat = AddEnemy(0x20001001, 4, 2);
    rat->tracked = true;
    rat->watch_state = -1;
    rat->watch_presence();
    {
        auto gone = AddEnemy(0x20001001, 3, 2);
        gone->tracked = true;
        gone->watch_state = -1;
        gone->watch_presence();
        Battle().units.erase(gone->id);
    }
    ASSERT_EQ(quillon::battle::unit::presence_watch_list().size(), 2u);
    order_list_t orders = PlayerTo(4, 3);
    EXPECT_EQ(quillon::battle::unit::presence_watch_list().size(), 1u) << "the gone unit's entry";
    EXPECT_EQ(Count<act::hide_t>(orders), 1u);
    EXPECT_TRUE(rat->is_hidden());

    // Far from the player it is shown again: the cell that kept it hidden is let go.
    const std::weak_ptr<int32_t> cell = rat->presence_cell;
    ASSERT_FALSE(cell.expired());
    rat->area = {{1, 3}, {2, 4}};
    orders = PlayerTo(7, 3);
    EXPECT_FALSE(rat->is_hidden());
    size_t released = 0;
    for (const auto& order : orders)
        if (auto* discard = dynamic_cast<act::discard_t*>(order.get()))
            for (const auto& object : discard->objects)
                released += object.get() == cell.lock().get();
    EXPECT_EQ(released, 1u);

    // Inside an action the hide joins it as a sub-order.
    rat->area = {{4, 2}, {5, 3}};
    act::action_t action;
    after_player_move_suborders(action, *player, Cell(7, 3), Cell(7, 3));
    size_t hides = 0;
    for (const auto& suborder : action.suborders)
        hides += dynamic_cast<act::hides_so<7>*>(suborder.get()) != nullptr;
    EXPECT_EQ(hides, 1u);
    EXPECT_TRUE(rat->is_hidden());
}

} // namespace

} // namespace MoveScope_test
