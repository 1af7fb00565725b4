// The player's turn start and the phase's end beyond the status ticks: the devil gauge's decay (its bond
// released) or the valets' gain, the formation forgotten, where a passive-84 enemy may doze off, the life
// change applied after a non-player action, a damage tile's own attack, and the reserved actions that fall
// due.
#include "battle/act/state_orders.h"
#include "battle/act/unit_orders.h"
#include "battle/logic/condition_advance.h"
#include "battle/logic/npc_phase.h"
#include "battle/logic/phase_end.h"
#include "battle/logic/turn_boundaries.h"
#include "battle/logic/turn_effects.h"
#include "battle/logic/turn_start.h"
#include "battle/state/btGlobals.h"
#include "battle/state/dungeon_roles.h"
#include "battle/system/btSystem.h"
#include "battle/unit/controllers.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "platform/d3dx9/d3dx9math.h"
#include "scene/has_3d.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace TurnStartSteps_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace data = quillon::data;

constexpr int32_t walker = 0x20000011, stone_row = 0x20000031, thorn_tile = 1015, bond = 0x24000007;

template <class T> size_t Count(const order_list_t& orders) {
    size_t n = 0;
    for (const auto& o : orders)
        n += dynamic_cast<T*>(o.get()) != nullptr;
    return n;
}

class TurnStartSteps : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetVariables(std::vector<int32_t>(40, 0));
        data::status();
        SetTable(u"btUnit", "unit", R"([{"id": 1015, "type": 4, "placement": 1},
            {"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]},
            {"id": 536870961, "type": 2, "placement": 1}])");
        SetTable(u"btCondition", "condition", R"([{"id": 603979783}])");
        // DP thresholds 5, 10 and 20 (costs 10, 20 and 30): a gain of 1 below 5 adds 2.
        // The thorn tile's attack: a fixed 3.
        SetTable(u"btSkill", "skill", R"([{"id": 1015, "kind": 2, "attack_flags": [17, 0, 0, 0],
            "rates": [1.0, 3.0, 1.0, 0.0], "attribute": -1},
            {"id": 587202561, "cost": 10, "record_order": 1},
            {"id": 587202562, "cost": 20, "record_order": 2}, {"id": 587202563, "cost": 30, "record_order": 3}])");
        SetTable(u"btDeviltry", "deviltry",
                 R"([{"skill_id": 587202561, "threshold": 1, "second_threshold": 5},
            {"skill_id": 587202562, "threshold": 1, "second_threshold": 10},
            {"skill_id": 587202563, "threshold": 1, "second_threshold": 20}])");
        quillon::battle::battle_globals().drop_caches();
        //   x 0123456789
        //     ##########   room 1: x 1..5, y 1..3, its door at (6, 1)
        //     #11111+..#
        //     #11111####
        //     #11111####
        //     ##########
        UsePictureFloor({"##########", "#11111+..#", "#11111####", "#11111####", "##########"});
    }
    void TearDown() override {
        set_doze_blocked_for_testing(nullptr);
        clear_formation();
        quillon::battle::battle_globals().drop_caches();
        BattleBench::TearDown();
    }
    static float Dp() { return data::status().get().carried; }
};

TEST_F(TurnStartSteps, TheDevilGaugeDecaysOrTheValetsFillIt) {
    auto player = AddPlayer(walker, 8, 1);
    Battle().register_object(player);
    player->get_log().keep_flag = true; // not the first turn start
    auto valet = AddUnit(walker, 2, 2, 0x02);
    Battle().register_object(valet);
    valet->GiveCondition(bond, 1);

    // A reference valet lives: the gauge decays by 1, is shown, and at 0.5 the valet's bond ends; no gain.
    valet->data_flag = true;
    data::status().edit().carried = 1.5f;
    order_list_t orders;
    process_player_turn_start(*player, orders, nullptr);
    EXPECT_FLOAT_EQ(Dp(), 0.5f);
    EXPECT_EQ(Count<act::change_dp_t>(orders), 1u);
    EXPECT_FALSE(valet->has_condition(bond)) << "sent away below 1: the bond is released";

    // No reference unit: the gauge does not decay, and a living valet fills it by one turn's gain.
    struct Case {
        const char* what;
        bool started;
        double valet_life;
        float after;
    };
    for (const Case c : {Case{"a living valet gains", true, 10.0, 2.5f},
                         Case{"the first turn start gains nothing", false, 10.0, 0.5f},
                         Case{"a fallen valet gains nothing", true, 0.0, 0.5f}}) {
        SCOPED_TRACE(c.what);
        valet->data_flag = false;
        valet->life_value = c.valet_life;
        player->get_log().keep_flag = c.started;
        data::status().edit().carried = 0.5f;
        orders.clear();
        process_player_turn_start(*player, orders, nullptr);
        EXPECT_FLOAT_EQ(Dp(), c.after);
        EXPECT_EQ(Count<act::change_dp_t>(orders), c.after != 0.5f ? 1u : 0u);
    }
}

TEST_F(TurnStartSteps, ThePlayersTurnStartForgetsTheFormation) {
    auto player = AddPlayer(walker, 8, 1);
    auto valet = AddUnit(walker, 2, 2, 0x02);
    remember_formation_places({{valet->row_id(), {12u, 4}}});
    set_formation_flag();
    order_list_t orders;
    process_valet_turn_start(*valet, orders, nullptr, true);
    EXPECT_EQ(formation_places().size(), 1u) << "a valet's turn start keeps it";
    EXPECT_TRUE(formation_flag());
    begin_player_turn_full(Battle());
    EXPECT_TRUE(formation_places().empty());
    EXPECT_FALSE(formation_flag());
}

TEST_F(TurnStartSteps, AnEnemyDozesOnlyInAQuietPlaceOfItsRoom) {
    auto player = AddPlayer(walker, 8, 1);
    auto enemy = AddUnit(walker, 1, 3, 0x100);
    struct Case {
        const char* what;
        int32_t x, y;     // the enemy's cell
        int32_t player_x; // the player's column on row 1 (8: the far end of the passage)
        bool stone_underfoot;
        bool awake;
    };
    for (const Case c :
         {Case{"a quiet corner", 1, 3, 8, false, false}, Case{"in the passage", 7, 1, 8, false, true},
          Case{"beside its room's door", 5, 2, 8, false, true},
          Case{"the player in its room", 1, 3, 2, false, true},
          Case{"a stone underfoot", 1, 3, 8, true, true}}) {
        SCOPED_TRACE(c.what);
        enemy->area = {{c.x, c.y}, {c.x + 1, c.y + 1}};
        player->area = {{c.player_x, 1}, {c.player_x + 1, 2}};
        Battle().lowers.entries.clear();
        Battle().lowers.bump_revision();
        if (c.stone_underfoot)
            AddLower(stone_row, c.x, c.y);
        EXPECT_EQ(place_keeps_awake(*enemy), c.awake);
    }
}

TEST_F(TurnStartSteps, ALifeChangeAfterAnActionMayEndTheUnit) {
    AddPlayer(walker, 8, 1);
    auto enemy = AddEnemy(walker, 2, 2);
    enemy->enemy_state().life = 10.0;
    auto valet = AddUnit(walker, 3, 2, 0x02);
    turn_life_change_t nothing;
    order_list_t orders;
    apply_enemy_turn_change(*enemy, orders, nullptr, nothing);
    apply_valet_turn_change(*valet, orders, nullptr, nothing);
    EXPECT_TRUE(orders.empty()) << "an empty change makes no order";

    turn_life_change_t lethal;
    lethal.delta = -20;
    apply_enemy_turn_change(*enemy, orders, nullptr, lethal);
    EXPECT_EQ(Battle().units.count(enemy->id), 0u);
    EXPECT_EQ(Count<act::dead_anime_t>(orders), 1u);

    turn_life_change_t heal;
    heal.delta = 0;
    heal.popups = {3};
    orders.clear();
    apply_valet_turn_change(*valet, orders, nullptr, heal);
    EXPECT_EQ(Count<act::pop_hp_t>(orders), 1u) << "a pop-up alone is still applied";
    EXPECT_EQ(Battle().units.count(valet->id), 1u);
}

TEST_F(TurnStartSteps, ADamageTileStrikesWithItsAttackRow) {
    auto enemy = AddEnemy(walker, 2, 2);
    enemy->enemy_state().life = 10.0;
    AddLower(thorn_tile, 2, 2);
    turn_life_change_t record;
    order_list_t orders;
    apply_turn_condition_effects(*enemy, orders, record, nullptr, turn_effect_tiles, false);
    EXPECT_LT(record.delta, 0) << "with no attack installed the tile's own attack row lands";
    EXPECT_EQ(record.popups.size(), 1u);

    // Off the tile nothing strikes.
    enemy->area = {{4, 2}, {5, 3}};
    turn_life_change_t clear;
    apply_turn_condition_effects(*enemy, orders, clear, nullptr, turn_effect_tiles, false);
    EXPECT_EQ(clear.delta, 0);
}

TEST_F(TurnStartSteps, DueReservationsAreCarriedOutAtThePhasesEnd) {
    auto player = AddPlayer(walker, 8, 1);
    AddLower(stone_row, 2, 2);
    AddLower(stone_row, 3, 3);
    auto& reservations = data::dung2().reservations;
    auto objects = std::make_unique<data::reserve_t<2>>();
    objects->a = player->id;
    objects->c = 2; // due at the first advance
    objects->d = stone_row;
    reservations.emplace(2, std::move(objects));
    auto later = std::make_unique<data::reserve_t<1>>();
    later->c = 3; // one advance more
    reservations.emplace(1, std::move(later));

    order_list_t orders;
    advance_reservations(Battle(), orders, player);
    ASSERT_EQ(reservations.size(), 1u);
    EXPECT_EQ(reservations.begin()->first, 1);
    EXPECT_TRUE(Battle().lowers.entries.empty()) << "the booked stones leave the floor";
    ASSERT_EQ(Count<act::del_unit_actor_t>(orders), 2u);

    orders.clear();
    advance_reservations(Battle(), orders, player);
    EXPECT_TRUE(reservations.empty());
    EXPECT_TRUE(orders.empty()) << "a plain booking leaves nothing to show";
}

TEST_F(TurnStartSteps, ThePlayersTurnStartCountsStoppedTurnsApartAndEmptiesThePerTurnList) {
    auto player = AddPlayer(walker, 2, 2);
    struct Case {
        const char* what;
        std::deque<int32_t> list;
        uint8_t flag;
        bool time_stopped;
    };
    for (const Case& c : {Case{"two entries", {4, 9}, 0, false}, Case{"flagged and empty", {}, 1, true},
                          Case{"flagged with an entry", {7}, 1, false}, Case{"nothing", {}, 0, true}}) {
        SCOPED_TRACE(c.what);
        auto& stopped = Battle().condition_record.stw;
        if (c.time_stopped)
            stopped = std::make_unique<quillon::battle::condition_record_t::stop_world_t>();
        else
            stopped.reset();
        const std::array<uint32_t, 8> turns = Battle().turn.element;
        data::dungeon_t& d = data::dungeon().edit();
        d.per_turn = c.list;
        d.per_turn_count = int32_t(c.list.size());
        d.per_turn_flag = c.flag;
        advance_conditions(*player);
        const data::dungeon_t& after = data::dungeon().get();
        EXPECT_TRUE(after.per_turn.empty());
        EXPECT_EQ(after.per_turn_count, 0);
        EXPECT_EQ(after.per_turn_flag, 0);
        EXPECT_EQ(Battle().turn.element[4], turns[4] + 1);
        EXPECT_EQ(Battle().turn.element[7], turns[7] + (c.time_stopped ? 1 : 0));
    }
    Battle().condition_record.stw.reset();
}

TEST_F(TurnStartSteps, TurnStartsDropWaitingMovesAndAnEnemysCountdownRunsDown) {
    AddPlayer(walker, 8, 1);
    auto valet = AddValet(walker, 2, 2);
    auto enemy = AddEnemy(walker, 3, 3);
    for (const auto& u : {std::static_pointer_cast<quillon::battle::unit::npc_unit_t>(valet),
                          std::static_pointer_cast<quillon::battle::unit::npc_unit_t>(enemy)}) {
        ai_t& ai = *u->get_ai();
        ai.pending_moves = {5, 6};
        ai.pending_move_count = 2;
        ai.countdown = 2;
        // A unit of the presence rule that has not yet been looked at.
        u->tracked = true;
        u->watch_state = -1;
    }
    order_list_t orders;
    process_valet_turn_start(*valet, orders, nullptr, true);
    EXPECT_EQ(valet->watch_state, 1) << "the turn start looks at the valet's presence";
    EXPECT_TRUE(valet->get_ai()->pending_moves.empty());
    EXPECT_EQ(valet->get_ai()->pending_move_count, 0);
    EXPECT_EQ(valet->get_ai()->countdown, 2) << "only an enemy's turn start counts down";

    ai_t& ai = *enemy->get_ai();
    struct Step {
        bool stopped;
        int32_t countdown;
    };
    for (const Step s : {Step{false, 1}, Step{true, 1}, Step{false, 0}, Step{false, 0}}) {
        ai.pending_moves = {5};
        ai.pending_move_count = 1;
        auto& stopped = Battle().condition_record.stw;
        if (s.stopped)
            stopped = std::make_unique<quillon::battle::condition_record_t::stop_world_t>();
        else
            stopped.reset();
        enemy->watch_state = -1;
        process_enemy_turn_start(*enemy, orders, nullptr);
        EXPECT_EQ(enemy->watch_state, s.stopped ? -1 : 1) << "presence is looked at while time runs";
        EXPECT_TRUE(ai.pending_moves.empty());
        EXPECT_EQ(ai.pending_move_count, 0);
        EXPECT_EQ(ai.countdown, s.countdown) << (s.stopped ? "time stands still" : "time runs");
    }
    Battle().condition_record.stw.reset();
}

// The per-turn damage of the two tiles makes the unit cry out only where the player can see it: the cell's
// centre projected with the view of the last draw must lie inside its viewport.
TEST_F(TurnStartSteps, ATilesDamageCriesOutOnlyOnTheScreen) {
    namespace core = quillon::core;
    const core::view_snapshot_t kept = core::view_snapshot;
    core::view_snapshot_t& view = core::view_snapshot;
    view = core::view_snapshot_t{};
    auto near = AddEnemy(walker, 1, 1);
    auto far = AddEnemy(walker, 8, 3);
    EXPECT_FALSE(cell_center_on_screen(*near)) << "nothing is on a screen before the first draw";

    // A narrow view from above onto the cell (1, 1).
    view.viewport = D3DVIEWPORT9{0, 0, 1280, 720, 0.0f, 1.0f};
    const D3DXVECTOR3 at = quillon::stratum::grid_to_world(quillon::stratum::cell_center(near->area));
    const D3DXVECTOR3 eye(at.x, at.y + 40.0f, at.z - 1.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&view.view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&view.projection, 0.3f, 1280.0f / 720.0f, 1.0f, 1000.0f);
    EXPECT_TRUE(cell_center_on_screen(*near));
    EXPECT_FALSE(cell_center_on_screen(*far));

    install_turn_boundary_hooks();
    struct Case {
        const char* what;
        quillon::battle::unit::unit_t* unit;
        int32_t text;
        size_t cries;
    };
    for (const Case& c :
         {Case{"tile 1015 in sight", near.get(), 161, 1}, Case{"tile 1015 out of sight", far.get(), 161, 0},
          Case{"tile 1016 in sight", near.get(), 283, 1}, Case{"tile 1016 out of sight", far.get(), 283, 0},
          Case{"a plain damage", near.get(), 14, 0}}) {
        SCOPED_TRACE(c.what);
        order_list_t orders;
        turn_life_change_t record;
        present_turn_damage(*c.unit, orders, record, nullptr, c.text, 5, {0, 0}, -3.0);
        EXPECT_EQ(Count<act::se_speak_t>(orders), c.cries);
        EXPECT_EQ(record.delta, -3);
    }
    set_cell_on_screen(nullptr);
    core::view_snapshot = kept;
}

} // namespace

} // namespace TurnStartSteps_test
