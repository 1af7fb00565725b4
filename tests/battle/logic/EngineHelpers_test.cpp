// The engine's helpers: the breakage count against its stream (the chance, one piece, the weights, the limit
// by n), the strike roll, the double strike's motion labels, the direction to a target, the emission cell of
// a large actor, the cells of a hidden actor on the grid's edge, and the condition-list tests.
#include "battle/act/action_t.h"
#include "battle/logic/engine_helpers.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/dungeon_roles.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>

namespace EngineHelpers_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace data = quillon::data;
using quillon::stratum::grid_point;
using quillon::Xorshift::xorshift_t;

constexpr int32_t walker = 0x20000011, striker_source = 0x22000090;
constexpr uint32_t breakage_start = 0x2468ACE1u;

class EngineHelpers : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit",
                 R"([{"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]}])");
        SetTable(u"btPassive", "passive", R"([
            {"source_id": 570425488, "passive_id": 1, "kind": 26},
            {"source_id": 570425488, "passive_id": 2, "kind": 132},
            {"source_id": 570425489, "passive_id": 1, "kind": 160, "target": 603979783},
            {"source_id": 570425489, "passive_id": 2, "kind": 160, "target": 603979778},
            {"source_id": 570425489, "passive_id": 3, "kind": 160, "target": 603979777, "flags": 16}])");
        UsePictureFloor({"######", "#1111#", "#1111#", "######"});
        data::dungeon().edit().seed[breakage_seed] = xorshift_t<32>(breakage_start);
    }
    uint32_t Breakage() { return data::dungeon().get().seed[breakage_seed].x; }
};

TEST_F(EngineHelpers, BreakageCount) {
    struct Case {
        const char* name;
        std::map<uint32_t, std::string> config;
        uint32_t n;
        uint32_t expected;
    };
    const Case cases[] = {
        {"no chance entry", {}, 3, 0},
        {"chance 0", {{227, "0.0"}}, 3, 0},
        {"one piece needs no weights", {{227, "1.0"}, {228, "5.0"}}, 1, 1},
        {"all weights 0", {{227, "1.0"}}, 3, 1},
        {"three limited by n", {{227, "1.0"}, {230, "5.0"}}, 2, 2},
        {"only three", {{227, "1.0"}, {230, "5.0"}}, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetConfig(c.config);
        data::dungeon().edit().seed[breakage_seed] = xorshift_t<32>(breakage_start);
        EXPECT_EQ(break_count(c.n), c.expected);
        xorshift_t<32> once(breakage_start);
        once.discard(1);
        EXPECT_EQ(Breakage(), once.x) << "the stored stream moves one step, whatever the draws";
    }
    data::dungeon().edit().seed[breakage_seed] = xorshift_t<32>(breakage_start);
    EXPECT_EQ(break_count(0), 0u);
    EXPECT_EQ(Breakage(), breakage_start) << "no pieces: no step";
}

TEST_F(EngineHelpers, StrikeRoll) {
    auto unit = AddUnit(walker, 1, 1, 0x100);
    unit->GrantSource(striker_source);
    SetConfig({{31, "1.0"}});
    strike_roll_t roll = roll_strike(*unit, nullptr);
    EXPECT_EQ(roll.random_direction, 1);
    EXPECT_EQ(roll.passive_132, 1);
    SetConfig({{31, "0.0"}});
    EXPECT_EQ(roll_strike(*unit, nullptr).random_direction, 0);
    // The player only for a skill row marked for it, never for an item use.
    auto player = AddUnit(walker, 2, 1, 0x01);
    player->GrantSource(striker_source);
    SetConfig({{31, "1.0"}});
    std::array<uint8_t, 88> marked{}, item{};
    marked[84] = 0x80;
    exec_request_t skill(marked.data(), 0, std::weak_ptr<void>(), false);
    EXPECT_EQ(roll_strike(*player, &skill).random_direction, 1);
    exec_request_t use(marked.data(), 0, std::weak_ptr<void>(), false);
    use.item_record = item.data();
    roll = roll_strike(*player, &use);
    EXPECT_EQ(roll.random_direction, 0);
    EXPECT_EQ(roll.passive_132, 0);
}

TEST_F(EngineHelpers, DoubleStrikeMotion) {
    auto unit = AddUnit(walker, 1, 1, 0x100);
    auto other = AddUnit(walker, 2, 1, 0x100);
    std::vector<std::shared_ptr<act::order_t>> orders;
    auto action = std::make_shared<act::action_t>();
    action->user.id = unit->id;
    action->motion_id = 0x23000001;
    orders.push_back(action);
    EXPECT_FALSE(mark_double_strike_motion(orders, *other, 0, true)) << "another unit's";
    EXPECT_FALSE(mark_double_strike_motion(orders, *unit, 1, true)) << "the run appended nothing";
    EXPECT_TRUE(mark_double_strike_motion(orders, *unit, 0, true));
    EXPECT_EQ(action->motion_id, 0x23020002);
    EXPECT_FALSE(mark_double_strike_motion(orders, *unit, 0, false)) << "already relabelled";
    action->motion_id = 0x23000001;
    action->skill_row[85] = 0x01;
    action->skill_row[86] = 0x08;
    EXPECT_TRUE(mark_double_strike_motion(orders, *unit, 0, false));
    EXPECT_EQ(action->motion_id, 0x23020001);
}

TEST_F(EngineHelpers, DirectionsAndCells) {
    auto actor = AddUnit(walker, 1, 1, 0x100);
    auto target = AddUnit(walker, 3, 1, 0x100);
    EXPECT_EQ(direction_to_target(*actor, *actor), -1);
    EXPECT_EQ(direction_to_target(*actor, *target), quillon::dir8_from_vector({2.0f, 0.0f}));
    // Sharing a cell: the target's facing turned round, or -1 for a facing of 8 or more.
    target->area = actor->area;
    target->dir = 2;
    EXPECT_EQ(direction_to_target(*actor, *target), 6);
    target->dir = 8;
    EXPECT_EQ(direction_to_target(*actor, *target), -1);
    EXPECT_FLOAT_EQ(distance_to_actor(*actor, {4, 5}), 9.0f + 16.0f);

    // A 2 x 2 actor aiming at a cell two to the right on its upper row leaves from its upper-right cell.
    act::action_t action;
    action.origin_area = {{1, 1}, {3, 3}};
    const quillon::stratum::float_point p = emission_point(action, {4, 1}, nullptr);
    EXPECT_FLOAT_EQ(p.x, 2.0f);
    EXPECT_FLOAT_EQ(p.y, 1.0f);

    // A hidden 2 x 1 actor on the right edge: one cell on the grid, one off it.
    std::array<uint8_t, 88> reflectable{};
    reflectable[84] = 0x20;
    auto edge = AddUnit(walker, 5, 1, 0x100);
    edge->area = {{5, 1}, {7, 2}};
    EXPECT_TRUE(cells_of_actor(reflectable.data(), *edge).empty()) << "not hidden";
    edge->inactive = true;
    const std::deque<int32_t> cells = cells_of_actor(reflectable.data(), *edge);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0], 5 + 1 * 6);
    EXPECT_EQ(cells[1], -1);
}

TEST_F(EngineHelpers, ConditionListTests) {
    auto unit = AddUnit(walker, 1, 1, 0x100);
    fighter_t f(unit);
    EXPECT_FALSE(some_condition_missing({}, f));
    EXPECT_FALSE(no_condition_present({}, f));
    EXPECT_TRUE(some_condition_missing({0x24000001}, f));
    EXPECT_TRUE(no_condition_present({0x24000001}, f));
    unit->GrantSource(striker_source);
    EXPECT_EQ(passives_of_kind(*unit, 0, 26).size(), 1u);
    EXPECT_EQ(passives_of_kind(*unit, 0, 27).size(), 0u);
    EXPECT_EQ(passives_of_kind(*unit, 2, 26).size(), 0u);
}

} // namespace

namespace {

constexpr int32_t cleanser_source = 0x22000091;

quillon::data::condition_entry_t Held(int32_t id) {
    quillon::data::condition_entry_t entry;
    entry.source = id;
    return entry;
}

TEST_F(EngineHelpers, DeathReasons) {
    auto killer = AddUnit(walker, 1, 1, 0x100);
    struct Case {
        const char* name;
        uint32_t doa;
        bool forced;
        bool with_killer;
        int32_t skill;
        bool shared;
        int32_t expected;
    };
    const Case cases[] = {
        {"unset value", 0x80000000u, true, true, 0x1000002b, true, 6},
        {"forced", 1, true, false, 0, true, 5},
        {"sure-kill skill", 1, false, false, 0x1000002b, false, 5},
        {"shared unit", 1, false, true, 0, true, 2},
        {"plain", 1, false, true, 0, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(death_reason(c.doa, c.forced, c.with_killer ? killer.get() : nullptr, c.skill, c.shared),
                  c.expected)
            << c.name;
}

TEST_F(EngineHelpers, AKilledUnitLeavesTheMapOnceRecorded) {
    auto killer = AddUnit(walker, 1, 1, 0x100);
    auto dead = AddUnit(walker, 2, 1, 0x200);
    act::action_t action;
    act::subject_t subject;
    death_record_t record;
    std::vector<bool> firsts;
    set_death_step_for_testing([&](act::action_t&, quillon::battle::unit::unit_t*,
                                   quillon::battle::unit::unit_t&, int32_t,
                                   bool first) { firsts.push_back(first); });
    EXPECT_FALSE(on_unit_killed(action, subject, killer.get(), *dead, false, nullptr, record)) << "alive";
    subject.fate = int32_t(0x80000000u);
    EXPECT_TRUE(on_unit_killed(action, subject, killer.get(), *dead, false, nullptr, record));
    EXPECT_EQ(subject.fate_cause, 6);
    EXPECT_FALSE(Battle().units.count(dead->id));
    EXPECT_TRUE(record.enemy_ids.count(dead->id));
    EXPECT_FALSE(record.valet_died);
    EXPECT_TRUE(on_unit_killed(action, subject, killer.get(), *dead, false, nullptr, record));
    EXPECT_EQ(firsts, (std::vector<bool>{true, false}));
    EXPECT_EQ(record.dead.size(), 2u);
    set_death_step_for_testing(nullptr);
}

TEST_F(EngineHelpers, Passive160TakesTheLowestHeldCondition) {
    auto actor = AddUnit(walker, 1, 1, 0x100);
    actor->GrantSource(cleanser_source);
    for (int32_t id : {0x24000001, 0x24000002, 0x24000007})
        actor->condition_list.emplace(0, Held(id));
    fighter_t snapshot(actor);
    std::array<uint8_t, 88> record{};
    exec_request_t request(record.data(), 0, std::weak_ptr<void>(), false);
    act::action_t action;
    apply_passive_160_conditions(request, action, snapshot);
    EXPECT_TRUE(snapshot.conditions_changed);
    EXPECT_TRUE(actor->has_condition(0x24000001)) << "its row asks for byte 81 bit 4";
    EXPECT_FALSE(actor->has_condition(0x24000002)) << "the lowest of the others";
    EXPECT_TRUE(actor->has_condition(0x24000007)) << "one condition per use";

    record[81] = 0x10;
    apply_passive_160_conditions(request, action, snapshot);
    EXPECT_FALSE(actor->has_condition(0x24000001));
    EXPECT_TRUE(actor->has_condition(0x24000007));
}

TEST_F(EngineHelpers, APassiveRowAnswersTheUsesItsFlagsName) {
    struct case_t {
        const char* name;
        int32_t kind;
        uint32_t row_flags;
        uint8_t byte84, byte85;
        bool record, matches;
    };
    const case_t cases[] = {
        {"no flags: every use", 139, 0x00, 0x00, 0x00, true, true},
        {"no flags: even without a record", 139, 0x00, 0x00, 0x00, false, true},
        {"normal attacks: one", 139, 0x08, 0x80, 0x00, true, true},
        {"normal attacks: a plain use", 139, 0x08, 0x20, 0x10, true, false},
        {"hit-tested uses: one", 140, 0x10, 0x00, 0x10, true, true},
        {"hit-tested uses: a normal attack", 140, 0x10, 0x80, 0x00, true, false},
        {"reflectable uses: one", 139, 0x20, 0x20, 0x00, true, true},
        {"reflectable uses: a hit-tested one", 139, 0x20, 0x00, 0x10, true, false},
        {"several named: a use of any of them", 139, 0x28, 0x80, 0x00, true, true},
        {"several named: a use of none", 139, 0x28, 0x00, 0x10, true, false},
        {"named uses: no record", 139, 0x08, 0x00, 0x00, false, false},
        {"bits outside 3 to 5 name nothing", 139, 0x07, 0x00, 0x00, true, true},
        {"kind 160 leaves bit 4 to its own rule", 160, 0x10, 0x00, 0x00, true, true},
        {"kind 160 still reads bit 3", 160, 0x18, 0x00, 0x00, true, false},
    };
    for (const case_t& c : cases) {
        std::array<uint8_t, 48> row{};
        std::memcpy(row.data() + 12, &c.kind, 4);
        std::memcpy(row.data() + 44, &c.row_flags, 4);
        std::array<uint8_t, 88> record{};
        record[84] = c.byte84;
        record[85] = c.byte85;
        EXPECT_EQ(passive_matches(c.record ? record.data() : nullptr, row.data()), c.matches) << c.name;
    }
    EXPECT_FALSE(passive_matches(nullptr, nullptr));
}

TEST_F(EngineHelpers, ConsumingTheUsedItem) {
    quillon::data::item_list_t list;
    quillon::data::item_t potion;
    potion.id = 0x20000041;
    potion.stack() = 2;
    list.items.push_back(potion);
    std::vector<int32_t> consumed;
    quillon::data::item_t stranger = potion;
    EXPECT_FALSE(consume_used_item(list, stranger, potion.id, consumed)) << "an entry outside the list";
    EXPECT_FALSE(consume_used_item(list, list.items[0], 0x20000042, consumed)) << "another id";
    EXPECT_TRUE(consume_used_item(list, list.items[0], potion.id, consumed));
    EXPECT_EQ(consumed, std::vector<int32_t>{potion.id});
}

TEST_F(EngineHelpers, WeaponFlickRefusals) {
    auto enemy = AddUnit(walker, 1, 1, 0x100);
    auto player = AddUnit(walker, 2, 1, 0x01);
    std::array<uint8_t, 88> flicking{};
    flicking[83] = 0x02;
    exec_request_t request(flicking.data(), 0, std::weak_ptr<void>(), false);
    fighter_t by_enemy(enemy), by_player(player);
    EXPECT_EQ(check_weapon_flick(by_enemy, {}, request), 0) << "only the player";
    EXPECT_EQ(check_weapon_flick(by_player, {}, request), 0) << "no weapon worn";
    request.item_id = 0x20000041;
    EXPECT_EQ(check_weapon_flick(by_player, {}, request), 0) << "an item use";
}

} // namespace

} // namespace EngineHelpers_test
