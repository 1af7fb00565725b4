// The turn boundaries: conditions wearing off after their turns (halved on valets, frozen, kept by passive
// 135), the per-turn condition effects (shares of max life, flat amounts, the tile passive's largest row,
// passives 44, 76 and 124, the per-key cap, rounding), the life accumulator, the TP drain with its speech,
// the life change with its orders and the death it may bring, the reinforcement check and the alert's end,
// and the turn starts as the non-player phase's hooks run them.
#include "battle/act/state_orders.h"
#include "battle/act/unit_orders.h"
#include "battle/logic/condition_advance.h"
#include "battle/logic/npc_phase.h"
#include "battle/logic/phase_end.h"
#include "battle/logic/turn_boundaries.h"
#include "battle/logic/turn_effects.h"
#include "battle/logic/turn_start.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/controllers.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/lower_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/Passives.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace TurnBoundaries_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace data = quillon::data;

constexpr int32_t walker = 0x20000011, quick = 0x20000012;
constexpr int32_t poison = 0x24000001, bleed = 0x24000003, blessing = 0x24000004, frozen_by = 0x24000009;
constexpr int32_t tough = 0x22000050, mender = 0x22000051, mirror_skin = 0x22000052, keeper = 0x22000053;

template <class T> size_t Count(const order_list_t& orders) {
    size_t n = 0;
    for (const auto& o : orders)
        n += dynamic_cast<T*>(o.get()) != nullptr;
    return n;
}

class TurnBoundaries : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit",
                 R"([{"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]},
                     {"id": 536870930, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]}])");
        // Conditions and their per-turn rows: poison takes 0.25 of max life (hostile side value), bleed 0.3
        // flat, the blessing heals 0.3 flat; the frozen-by condition; flag 0x20 of byte 50 never expires.
        SetTable(u"btCondition", "condition", R"([
            {"id": 603979777}, {"id": 603979779}, {"id": 603979780}, {"id": 603979785},
            {"id": 603979786, "flags50": 32}])");
        SetTable(u"btPassive", "passive", R"([
            {"source_id": 536870930, "passive_id": 1, "kind": 27, "target": 1},
            {"source_id": 603979777, "passive_id": 1, "kind": 23, "target": 603979777, "add": -0.25,
             "multiply": -0.25, "third": -0.25},
            {"source_id": 603979779, "passive_id": 1, "kind": 22, "target": 603979779, "add": -0.3,
             "multiply": -0.3, "third": -0.3},
            {"source_id": 603979780, "passive_id": 1, "kind": 22, "target": 603979780, "add": 0.3,
             "multiply": 0.3, "third": 0.3},
            {"source_id": 603979785, "passive_id": 1, "kind": 99},
            {"source_id": 603979786, "passive_id": 1, "kind": 99},
            {"source_id": 570425424, "passive_id": 1, "kind": 23, "target": -3, "add": 0.1, "multiply": 0.1,
             "third": 0.1},
            {"source_id": 570425424, "passive_id": 2, "kind": 23, "target": -3, "add": 0.2, "multiply": 0.2,
             "third": 0.2},
            {"source_id": 570425425, "passive_id": 1, "kind": 124},
            {"source_id": 570425426, "passive_id": 1, "kind": 44, "second": 603979777, "add": -1,
             "multiply": -1, "third": -1},
            {"source_id": 570425427, "passive_id": 1, "kind": 135, "target": 603979786}])");
        UsePictureFloor({"########", "#111111#", "#111111#", "########"});
        std::memset(floor_row.data(), 0, floor_row.size());
        Battle().stage_floor_row = floor_row.data();
    }
    void TearDown() override {
        set_turn_floor_rules_for_testing(nullptr);
        set_reinforcement_maker_for_testing(nullptr);
        BattleBench::TearDown();
    }

    // An enemy-side bench unit (side values at byte 36) of max life 10.
    std::shared_ptr<battletest::BenchUnit> Enemy(int32_t x = 1) { return AddUnit(walker, x, 1, 0x100); }

    double Remaining(battletest::BenchUnit& unit, int32_t id) {
        for (const auto& [kind, entry] : unit.condition_list)
            if (entry.source == id)
                return entry.value;
        return -99.0;
    }

    void SetFloor(int16_t interval, int8_t low, int8_t high) {
        std::memcpy(floor_row.data() + 88, &interval, 2);
        floor_row[90] = uint8_t(low);
        floor_row[91] = uint8_t(high);
    }

    std::array<uint8_t, 160> floor_row{};
};

TEST_F(TurnBoundaries, ConditionsWearOffAfterTheirTurns) {
    struct Case {
        const char* name;
        uint32_t type;
        int32_t id;
        double start;
        int ticks_alive; // ticks after which it still holds; it is gone one tick later
    };
    for (const Case c : {Case{"two whole turns", 0x100, bleed, 2.0, 2},
                         Case{"a twentieth expires at once", 0x100, bleed, 0.05, 0},
                         Case{"a valet's turn goes by halves", 0x02, bleed, 1.0, 2},
                         Case{"the blessing wears at full rate on a valet", 0x02, blessing, 2.0, 2}}) {
        SCOPED_TRACE(c.name);
        auto unit = AddUnit(walker, 2, 2, c.type);
        unit->GiveCondition(c.id, 1);
        for (auto& [kind, entry] : unit->condition_list)
            entry.value = c.start;
        for (int tick = 1; tick <= c.ticks_alive; ++tick) {
            const condition_advance_t result = advance_conditions(*unit);
            EXPECT_FALSE(result.changed) << "tick " << tick;
            EXPECT_TRUE(unit->has_condition(c.id)) << "tick " << tick;
        }
        const condition_advance_t result = advance_conditions(*unit);
        EXPECT_TRUE(result.changed);
        EXPECT_EQ(result.old_ids, std::vector<int32_t>{c.id});
        EXPECT_FALSE(unit->has_condition(c.id));
        Battle().units.erase(unit->id);
    }
}

TEST_F(TurnBoundaries, FrozenAndLastingConditionsStayAndPassive135RestoresItsCondition) {
    auto unit = Enemy();
    unit->GiveCondition(bleed, 1);
    unit->GiveCondition(frozen_by, 5);
    unit->GiveCondition(0x2400000A, 1); // never expires
    order_list_t orders;
    for (int tick = 0; tick < 3; ++tick)
        advance_and_present_conditions(*unit, orders, nullptr, false);
    EXPECT_FALSE(unit->has_condition(bleed)) << "a condition without the frozen flag still wears";
    EXPECT_TRUE(unit->has_condition(0x2400000A));

    // Passive 135 gives its condition back before the tick, with the row's own duration.
    unit->GrantSource(keeper);
    unit->condition_list.clear();
    advance_and_present_conditions(*unit, orders, nullptr, true);
    EXPECT_TRUE(unit->has_condition(0x2400000A));
    // While skipped nothing ticks.
    unit->GiveCondition(bleed, 1);
    const double before = Remaining(*unit, bleed);
    advance_and_present_conditions(*unit, orders, nullptr, true);
    EXPECT_EQ(Remaining(*unit, bleed), before);
}

TEST_F(TurnBoundaries, PerTurnEffectsAddUpByTheirRules) {
    struct Case {
        const char* name;
        std::vector<int32_t> conditions;
        std::vector<int32_t> sources;
        bool tile_active;
        uint32_t floor_bits;
        int32_t delta;
        std::vector<int32_t> popups;
        int32_t dead_kind;
    };
    const Case cases[] = {
        {"a share of max life (-2.5 rounds to even)", {poison}, {}, false, 0, -2, {-2}, 1},
        {"a small damage still takes one point", {bleed}, {}, false, 0, -1, {-1}, 3},
        {"a small heal still gives one point", {blessing}, {}, false, 0, 1, {1}, -1},
        {"the tile passive's rows give their largest, not their sum", {}, {tough}, true, 0, 2, {2}, -1},
        {"the tile passive's rows wait for the tile", {}, {tough}, false, 0, 0, {}, -1},
        {"passive 124 turns poison into healing", {poison}, {mender}, false, 0, 2, {2}, -1},
        {"a factor of -1 turns poison into healing", {poison}, {mirror_skin}, false, 0, 2, {2}, -1},
        {"the floor caps each damage key at one point", {poison, bleed}, {}, false, 0x10, -2, {-1, -1}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_turn_floor_rules_for_testing([bits = c.floor_bits](const quillon::battle::battle_state_t&) {
            turn_floor_rules_t rules;
            rules.bits = bits;
            return rules;
        });
        auto unit = AddUnit(walker, 3, 1, c.floor_bits ? 0x101 : 0x100);
        for (int32_t id : c.conditions)
            unit->GiveCondition(id, 5);
        for (int32_t source : c.sources)
            unit->GrantSource(source);
        unit->get_log().tile_state = c.tile_active ? 1 : -1;
        order_list_t orders;
        turn_life_change_t record;
        apply_turn_condition_effects(*unit, orders, record, nullptr, turn_effect_all, false);
        EXPECT_EQ(record.delta, c.delta);
        EXPECT_EQ(record.popups, c.popups);
        EXPECT_EQ(record.dead_kind, c.dead_kind);

        turn_life_change_t skipped;
        apply_turn_condition_effects(*unit, orders, skipped, nullptr, turn_effect_all, true);
        EXPECT_EQ(skipped.delta, 0) << "time standing still stops the effects";
        Battle().units.erase(unit->id);
    }
}

TEST_F(TurnBoundaries, TheChainedOwnersAttackAndADamageTileRollTheirHitsAsAnAttackDoes) {
    // The hold (0x24000007) carries a kind-74 row naming the owner's squeeze; a damage tile (1015) strikes
    // with the skill of its own id. Byte 79 is the miss chance in percent, byte 80 bit 3 never misses, and a
    // kind-105 row evades attacks of the kinds in byte 78.
    constexpr int32_t hold = 0x24000007, squeeze = 0x22000070, evader = 0x22000071;
    SetTable(u"btCondition", "condition", R"([{"id": 603979783}])");
    SetTable(u"btPassive", "passive", R"([
        {"source_id": 603979783, "passive_id": 1, "kind": 74, "target": 570425456},
        {"source_id": 570425457, "passive_id": 1, "kind": 105, "add": 1.0}])");
    SetTable(u"btUnit", "unit",
             R"([{"id": 536870929, "type": 1, "placement": 1, "stats": [10, 6, 1, 1]},
                 {"id": 1015, "type": 3, "placement": 1, "stats": [10, 6, 1, 1]}])");
    struct Case {
        const char* name;
        bool tile;
        uint8_t miss_percent, never_miss, kinds;
        bool evades;
        bool hit;
    };
    const Case cases[] = {
        {"the owner's plain squeeze lands", false, 0, 0, 1, false, true},
        {"a squeeze that always misses takes nothing", false, 100, 0, 1, false, false},
        {"a squeeze that never misses lands in spite of its miss chance", false, 100, 0x08, 1, false, true},
        {"the held unit evades a squeeze of the kind it evades", false, 0, 0, 1, true, false},
        {"it does not evade a squeeze of another kind", false, 0, 0, 2, true, true},
        {"a tile strikes with its data standing in for an attacker and never misses", true, 100, 0, 1, true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t skill = c.tile ? 1015 : squeeze;
        SetTable(u"btSkill", "skill",
                 R"([{"id": )" + std::to_string(skill) +
                     R"(, "kind": 2, "attack_flags": [1, 0, 0, 0], "rates": [1.0, 2.0, 1.0], "attribute": -1,
                      "flags78": )" +
                     std::to_string(c.kinds) + R"(, "byte79": )" + std::to_string(c.miss_percent) +
                     R"(, "skill_flags": )" + std::to_string(c.never_miss) + "}]");
        auto held = AddUnit(walker, 3, 1, 0x100);
        auto owner = AddUnit(walker, 4, 1, 0x100);
        std::shared_ptr<quillon::battle::unit::lower_t> tile;
        if (c.tile)
            tile = AddLower(1015, 3, 1);
        else {
            held->GiveCondition(hold, 5);
            quillon::battle::unit::make_hug(*owner, *held);
        }
        if (c.evades)
            held->GrantSource(evader);
        order_list_t orders;
        turn_life_change_t record;
        apply_turn_condition_effects(*held, orders, record, nullptr, turn_effect_all, false);
        EXPECT_EQ(record.delta < 0, c.hit) << record.delta;
        EXPECT_EQ(record.dead_kind, c.hit ? (c.tile ? 5 : 1) : -1);
        Battle().units.erase(held->id);
        Battle().units.erase(owner->id);
        if (tile)
            Battle().lowers.erase_object(tile->id);
    }
}

TEST_F(TurnBoundaries, TheLifeAccumulatorTakesWholePointsAndSaturates) {
    int32_t store = 0;
    life_accumulator_add(store, 25000);
    EXPECT_EQ(life_accumulator_take(store), 2);
    EXPECT_EQ(store, 5000);
    life_accumulator_add(store, -3000); // the other sign starts from 0
    EXPECT_EQ(store, -3000);
    EXPECT_EQ(life_accumulator_take(store), 0) << "under one point stays";
    life_accumulator_add(store, -50000);
    EXPECT_EQ(life_accumulator_take(store), -5);
    EXPECT_EQ(store, -3000);

    // A huge maximum life saturates instead of wrapping.
    auto unit = Enemy();
    add_starvation(*unit, 1e12, 3);
    EXPECT_EQ(unit->get_log().life_store, INT32_MIN);
    unit->get_log().life_store = 0;
    add_regeneration(*unit, 1e12);
    EXPECT_EQ(unit->get_log().life_store, INT32_MAX);
    // Regeneration at level 1: (200 - 1) * 0.5 per point of max life.
    unit->get_log().life_store = 0;
    add_regeneration(*unit, 10.0);
    EXPECT_EQ(unit->get_log().life_store, 995);
}

TEST_F(TurnBoundaries, TheTpDrainSpeaksAtItsThresholds) {
    SetConfig({{3, "100"}, {4, "100"}, {108, "20"}, {109, "10"}, {111, "200"}});
    auto player = AddPlayer(walker, 1, 1);
    const int32_t limit = player->tp_limit();
    ASSERT_GE(limit, 21);
    struct Case {
        int32_t tp;
        int32_t speech; // 0: none
    };
    for (const Case c : {Case{21, 0x21}, Case{11, 0x21}, Case{1, 0x22}, Case{15, 0}}) {
        SCOPED_TRACE(c.tp);
        data::status().edit().tp = c.tp;
        Battle().general.accumulator = 180;
        order_list_t orders;
        drain_tp(*player, orders, nullptr);
        EXPECT_EQ(data::status().get().tp, c.tp - 1);
        EXPECT_EQ(Battle().general.accumulator, 0);
        ASSERT_EQ(Count<act::change_tp_t>(orders), 1u);
        EXPECT_EQ(Count<act::speak_t>(orders), c.speech ? 1u : 0u);
    }
    // Below the threshold only the accumulator grows; two valets of the party add one extra step.
    Battle().register_object(AddValet(walker, 2, 1));
    Battle().register_object(AddValet(walker, 3, 1));
    Battle().general.accumulator = 0;
    data::status().edit().tp = 50;
    order_list_t orders;
    drain_tp(*player, orders, nullptr);
    EXPECT_EQ(Battle().general.accumulator, 30);
    EXPECT_TRUE(orders.empty());
}

TEST_F(TurnBoundaries, TheLifeChangeKeepsFriendsAtOneAndReportsADeath) {
    set_turn_floor_rules_for_testing([](const quillon::battle::battle_state_t&) {
        turn_floor_rules_t rules;
        rules.bits = 0x04;
        return rules;
    });
    auto friendly = AddEnemy(walker, 2, 1, 1, 0x02);
    friendly->enemy_state().life = 3.0;
    turn_life_change_t record;
    record.delta = -10;
    record.popups = {-10};
    order_list_t orders;
    EXPECT_FALSE(apply_turn_life_change(orders, *friendly, record, nullptr));
    EXPECT_EQ(friendly->life(), 1.0);
    EXPECT_EQ(record.delta, -2);
    EXPECT_EQ(Count<act::change_hp_t>(orders), 1u);
    EXPECT_EQ(Count<act::pop_hp_t>(orders), 1u);

    auto foe = AddEnemy(walker, 4, 1);
    foe->enemy_state().life = 3.0;
    turn_life_change_t fatal;
    fatal.delta = -5;
    order_list_t death;
    EXPECT_TRUE(apply_turn_life_change(death, *foe, fatal, nullptr));
    EXPECT_EQ(Battle().units.count(foe->id), 0u) << "the dead unit leaves the unit map";
    EXPECT_EQ(Count<act::dead_anime_t>(death), 1u);
    EXPECT_EQ(Count<act::pop_hp_t>(death), 0u) << "no pop-ups without any";

    order_list_t none;
    turn_life_change_t empty;
    apply_turn_condition_effects(*friendly, none, empty, nullptr, turn_effect_all, false);
    EXPECT_TRUE(none.empty());
}

TEST_F(TurnBoundaries, ReinforcementsFallOnTheirInterval) {
    struct Case {
        const char* name;
        int16_t interval;
        uint32_t turn;
        float alert_bonus;
        bool due;
        int32_t interval_after;
    };
    for (const Case c : {Case{"interval 20 at turn 40", 20, 40, 0.0f, true, 20},
                         Case{"interval 20 at turn 41", 20, 41, 0.0f, false, 20},
                         Case{"an alert of -0.5 halves it", 20, 30, -0.5f, true, 10},
                         Case{"an alert of -0.99 checks every turn", 20, 31, -0.99f, true, 1},
                         Case{"no interval, no reinforcements", 0, 40, 0.0f, false, 0}}) {
        SCOPED_TRACE(c.name);
        SetFloor(c.interval, 3, 3);
        Battle().turn.element[1] = c.turn;
        auto& record = Battle().condition_record;
        record.alert.reset();
        if (c.alert_bonus != 0.0f) {
            record.alert = std::make_unique<quillon::battle::condition_record_t::timed_t>();
            record.alert->a = 100;
            record.alert->b = c.alert_bonus;
        }
        const reinforcement_check_t check = reinforcement_check(Battle());
        EXPECT_EQ(check.due, c.due);
        EXPECT_EQ(check.interval, c.interval_after);
        EXPECT_EQ(check.cap, c.due ? 3 : -1);
    }
    Battle().condition_record.alert.reset();

    // The cap against the living hostile units; a minimum above the maximum draws nothing.
    int made = 0;
    set_reinforcement_maker_for_testing([&made](quillon::battle::battle_state_t&) {
        ++made;
        return std::vector<std::shared_ptr<quillon::battle::unit::unit_t>>{};
    });
    SetFloor(20, 3, 3);
    Battle().turn.element[1] = 40;
    Enemy(1);
    Enemy(2);
    order_list_t orders;
    reinforce(Battle(), orders, {});
    EXPECT_EQ(made, 1);
    Enemy(3);
    Enemy(4);
    reinforce(Battle(), orders, {});
    EXPECT_EQ(made, 1) << "four living hostile units are above the cap";
    SetFloor(20, 5, 2);
    EXPECT_EQ(reinforcement_check(Battle()).cap, 5);
}

TEST_F(TurnBoundaries, ABattleBuiltWithoutReinforcementsNeverChecksForThem) {
    EXPECT_TRUE(Battle().reinforcements_on) << "a battle is built with them";
    int made = 0;
    set_reinforcement_maker_for_testing([&made](quillon::battle::battle_state_t&) {
        ++made;
        return std::vector<std::shared_ptr<quillon::battle::unit::unit_t>>{};
    });
    SetFloor(20, 3, 3);
    Battle().turn.element[1] = 40;
    order_list_t orders;
    Battle().reinforcements_on = false;
    EXPECT_FALSE(reinforcement_check(Battle()).due);
    reinforce(Battle(), orders, {});
    EXPECT_EQ(made, 0);
    Battle().reinforcements_on = true;
    EXPECT_TRUE(reinforcement_check(Battle()).due);
    reinforce(Battle(), orders, {});
    EXPECT_EQ(made, 1);
}

TEST_F(TurnBoundaries, APlayerOfExtraActionsHalvesTheTurnAndTheInterval) {
    // The quick row's kind-27 passive of value 1 gives the player's extra-action mode.
    std::vector<int32_t> variables(40, 0);
    variables[0] = quick; // the party's passives are this row's
    SetVariables(variables);
    data::drop_passive_caches();
    data::status(); // the player's passives are read while its status record exists
    AddPlayer(quick, 1, 1);
    struct Case {
        int16_t interval;
        uint32_t turn;
        bool due;
        int32_t interval_after;
    };
    for (const Case c :
         {Case{20, 41, true, 10}, Case{20, 43, false, 10}, Case{1, 7, true, 1}, Case{1, 8, true, 1}}) {
        SCOPED_TRACE(testing::Message() << "interval " << c.interval << " turn " << c.turn);
        SetFloor(c.interval, 3, 3);
        Battle().turn.element[1] = c.turn;
        const reinforcement_check_t check = reinforcement_check(Battle());
        EXPECT_EQ(check.due, c.due);
        EXPECT_EQ(check.interval, c.interval_after);
    }
}

TEST_F(TurnBoundaries, TheAlertEndsAfterItsTurns) {
    auto& record = Battle().condition_record;
    record.alert = std::make_unique<quillon::battle::condition_record_t::timed_t>();
    record.alert->a = 2;
    order_list_t orders;
    EXPECT_FALSE(tick_alert({}, orders, record));
    EXPECT_TRUE(orders.empty());
    EXPECT_TRUE(tick_alert({}, orders, record));
    EXPECT_FALSE(record.alert);
    ASSERT_EQ(Count<act::show_alert_t>(orders), 1u);
    EXPECT_FALSE(dynamic_cast<act::show_alert_t&>(*orders[0]).on);
    EXPECT_FALSE(tick_alert({}, orders, record)) << "an ended alert ticks no more";
}

TEST_F(TurnBoundaries, TheTurnStartsTickConditionsAndPerTurnDamage) {
    auto foe = AddEnemy(walker, 4, 1);
    foe->enemy_state().life = 10.0;
    foe->add_condition_passives(quillon::info::condition_row(bleed)->data(), 2);
    // The enemy's turn start, as the non-player phase runs it: the bleed takes a point each turn and wears
    // off after its two turns.
    auto player = AddPlayer(walker, 1, 1);
    for (int turn = 1; turn <= 3; ++turn) {
        npc_phase_t phase(Battle(), *player);
        process_enemy_turn_start(*foe, phase.orders, nullptr);
        EXPECT_EQ(Count<act::on_enemy_t>(phase.orders), 1u);
        EXPECT_EQ(foe->has_condition(bleed), turn < 3) << "turn " << turn;
    }
    EXPECT_EQ(foe->life(), 8.0) << "two turn starts with the bleed before it wore off";

    // The player's turn start counts the turn.
    const uint32_t counted = Battle().turn.element[4];
    begin_player_turn(Battle());
    EXPECT_EQ(Battle().turn.element[4], counted + 1);
    EXPECT_EQ(Battle().turn.element[2], 1u);
}

// Without a test's answer the non-player phase runs the game's own turn starts: a bleeding valet and a
// bleeding enemy each lose the bleed's point in the phase that follows the player's input.
TEST_F(TurnBoundaries, ThePhaseRunsTheTurnStartsOfBothSides) {
    auto player = AddPlayer(walker, 1, 1);
    auto valet = AddValet(walker, 1, 2);
    auto foe = AddEnemy(walker, 6, 2);
    foe->enemy_state().life = 10.0;
    const double valet_life = valet->life();
    for (quillon::battle::unit::unit_t* u : {static_cast<quillon::battle::unit::unit_t*>(valet.get()),
                                             static_cast<quillon::battle::unit::unit_t*>(foe.get())})
        u->add_condition_passives(quillon::info::condition_row(bleed)->data(), 2);
    begin_player_turn(Battle());
    const order_list_t orders = run_npc_phase(*player, command_t(), false, false);
    EXPECT_EQ(foe->life(), 9.0) << "the enemy's turn start";
    EXPECT_EQ(valet->life(), valet_life - 1.0) << "the valet's turn start";
    EXPECT_EQ(Count<act::on_enemy_t>(orders), 1u);
}

TEST_F(TurnBoundaries, ThePlayersAdvanceCountsTrapsAndTimedFloorStates) {
    SetTable(u"btUnit", "unit", R"([{"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]},
        {"id": 536870961, "type": 4, "placement": 1}])");
    auto player = AddPlayer(walker, 1, 1);
    auto soon = AddTrap(0x20000031, 3, 1, 1);
    auto later = AddTrap(0x20000031, 4, 1, 2);
    auto lasting = AddTrap(0x20000031, 5, 1, 0x7FFFFFFF);
    auto& record = Battle().condition_record;
    record.pairs = {{0, 0x10}, {0, 0x20}, {3, 0x40}};
    record.recompute();

    condition_advance_t first = advance_conditions(*player);
    EXPECT_TRUE(first.traps_expired);
    ASSERT_EQ(first.expired_traps.size(), 1u);
    EXPECT_EQ(first.expired_traps[0], soon);
    ASSERT_EQ(first.ticking_traps.size(), 1u);
    EXPECT_EQ(first.ticking_traps[0], later);
    EXPECT_EQ(lasting->rem, 0x7FFFFFFF) << "a trap without a count never counts";
    EXPECT_EQ(Battle().lowers.entries.size(), 2u);
    // Both timed states ending together give one report with both bits.
    EXPECT_TRUE(first.states_expired);
    EXPECT_EQ(first.old_state_bits, 0x70u);
    ASSERT_EQ(record.pairs.size(), 1u);
    EXPECT_EQ(record.combined & 0x70u, 0x40u);

    // While time stands still the traps keep their counts, the timed states do not.
    record.stw = std::make_unique<quillon::battle::condition_record_t::stop_world_t>();
    condition_advance_t stopped = advance_conditions(*player);
    EXPECT_FALSE(stopped.traps_expired);
    EXPECT_EQ(later->rem, 1);
    EXPECT_EQ(record.pairs[0].first, 1);

    // The presented form: the trap's removal and the footer of the one still counting.
    record.stw.reset();
    order_list_t orders;
    later->rem = 3;
    advance_and_present_conditions(*player, orders, nullptr, false);
    EXPECT_EQ(Count<act::footer_t>(orders), 1u);
}

TEST_F(TurnBoundaries, DecidedBattlesAndDozingEnemies) {
    SetTable(u"btCondition", "condition", R"([{"id": 603979801}])");
    SetTable(u"btPassive", "passive", R"([
        {"source_id": 603979801, "passive_id": 1, "kind": 99},
        {"source_id": 570425428, "passive_id": 1, "kind": 84, "multiply": 1.0}])");
    auto foe = AddEnemy(walker, 4, 1);
    foe->ai = std::make_shared<ai_t>(*foe);
    foe->add_condition_passives(quillon::info::condition_row(0x24000019)->data(), 1000);

    // A decided battle: the enemy's order marks its turn and nothing else happens.
    data::last_result() = data::last_result_t{1, 0, 0, false};
    order_list_t decided;
    process_enemy_turn_start(*foe, decided, nullptr);
    EXPECT_EQ(decided.size(), 1u);
    EXPECT_TRUE(dynamic_cast<act::on_enemy_t*>(decided[0].get()));
    data::last_result() = data::last_result_t{};

    // Dozing: it keeps dozing while nobody stands next to it, and a valet beside it wakes it.
    order_list_t orders;
    EXPECT_TRUE(try_doze(*foe, orders, nullptr));
    EXPECT_TRUE(foe->has_condition(0x24000019));
    Battle().register_object(AddValet(walker, 5, 1));
    EXPECT_FALSE(try_doze(*foe, orders, nullptr));
    EXPECT_FALSE(foe->has_condition(0x24000019));
    EXPECT_FALSE(wake_dozing_enemy(*foe, orders)) << "an awake enemy has nothing to wake from";

    // Without a player the turn start only marks the sides' starts.
    Battle().turn.element[2] = Battle().turn.element[3] = 0;
    EXPECT_TRUE(begin_player_turn_full(Battle()).empty());
    EXPECT_EQ(Battle().turn.element[2], 1u);
    EXPECT_EQ(Battle().turn.element[3], 1u);
}

TEST_F(TurnBoundaries, TheEndOfThePhaseEndsTheAlertAndForgetsFootprints) {
    auto player = AddPlayer(walker, 1, 1);
    auto foe = AddEnemy(walker, 4, 1);
    foe->get_log().recent = {5, 6};
    auto& record = Battle().condition_record;
    record.alert = std::make_unique<quillon::battle::condition_record_t::timed_t>();
    record.alert->a = 1;
    npc_phase_t phase(Battle(), *player);
    run_end_of_phase(phase, false);
    EXPECT_TRUE(record.alert) << "a reduced phase counts nothing down";
    run_end_of_phase(phase, true);
    EXPECT_FALSE(record.alert);
    EXPECT_EQ(Count<act::show_alert_t>(phase.orders), 1u);
    EXPECT_TRUE(foe->get_log().recent.empty());
}

} // namespace

} // namespace TurnBoundaries_test
