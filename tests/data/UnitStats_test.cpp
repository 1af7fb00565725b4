// Unit stats, equipment stats with set bonuses, prices and the chance helpers.
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/UnitStats.h"
#include "qlib/btConfig.h"
#include "tests/data/TableFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace UnitStats_test {

using namespace quillon::data;

namespace {

constexpr int32_t hero = 0x20000001;
constexpr int32_t sword = 0x02000011; // type 7, main value 5, price 30, bonus: +2 on stat 0, weight x stat 2
constexpr int32_t staff = 0x02000012; // type 7, class bit 4: main value to stat 3
constexpr int32_t coat = 0x02000021;  // type 8, main value 4
constexpr int32_t ring = 0x02000031;  // type 9
constexpr int32_t tonic = 0x02000001; // type 6, price 7

class UnitStatsTest : public datatest::MasterDataTest {
  protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        // Descriptor 0x0000C8... fields, low first: 0x8 (+bonus0 to stat 0), 0xE (bonus1 x weight of stat 2
        // into 2).
        set_table(u"btUnit", "unit", R"([
            {"id": 536870913, "type": 1, "grow_id": 1, "stats": [100, 10, 20, 30]},
            {"id": 33554449, "type": 7, "weapon_class": 1, "equip_class": 30, "grow_id": 232,
             "stats": [5, 2, 0.5, 0], "item_flags": 9},
            {"id": 33554450, "type": 7, "weapon_class": 16, "equip_class": 2097151, "stats": [6], "item_flags": 1},
            {"id": 33554465, "type": 8, "equip_class": 40, "stats": [4], "item_flags": 1},
            {"id": 33554481, "type": 9, "equip_class": 0, "item_flags": 1},
            {"id": 33554433, "type": 6, "equip_class": 7, "stack_limit": 9, "stats": [1], "item_flags": 1}])");
        set_table(u"btGrow", "grow", R"([{"id": 1, "rates": [0.1, 0.2, 0, 0], "increments": [1, 2, 0, 0]}])");
        set_table(u"btPassive", "passive", R"([
            {"source_id": 33554449, "passive_id": 1, "kind": 66, "add": 3},
            {"source_id": 33554465, "passive_id": 2, "kind": 67, "multiply": 2},
            {"source_id": 33554465, "passive_id": 3, "kind": 60, "target": 33554449, "unread24": "fbffffff",
             "add": 10, "multiply": 0.5},
            {"source_id": 33554465, "passive_id": 4, "kind": 60, "target": 33554449, "unread24": "b1000002",
             "add": 1000},
            {"source_id": 536870913, "passive_id": 5, "kind": 1, "target": 0, "add": 7}])");
        testsupport::LogCapture quiet;
        reset_game_state();
    }
    void TearDown() override {
        set_item_short_name_for_testing(nullptr);
        testsupport::LogCapture quiet;
        reset_game_state();
        MasterDataTest::TearDown();
    }
    item_t unique(int32_t id, int32_t owner = 0, int32_t level = 0) {
        item_t item;
        item.id = id;
        item.info = item_row_of(id);
        item.flags = item_flag::unique | item_flag::identified;
        item.owner() = owner;
        item.level() = level;
        return item;
    }
};

} // namespace

TEST_F(UnitStatsTest, GrowthByLevel) {
    stats_t base = {10, 20, 30, 40}, rates = {0.5, 0, 1, 0}, inc = {1, 1, 0, 2};
    EXPECT_EQ(grow_stats(1, base, rates, inc), base);
    EXPECT_EQ(grow_stats(-4, base, rates, inc), base);
    stats_t three = grow_stats(3, base, rates, inc);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_DOUBLE_EQ(three[k], base[k] + 2 * base[k] * rates[k] + inc[k] * (2 + 3)) << k;
    EXPECT_TRUE(std::isfinite(grow_stats(INT32_MAX, base, rates, inc)[0])); // bounded by the largest level

    auto row = quillon::info::unit_row(hero);
    ASSERT_TRUE(row);
    stats_t plain = stats_at_level(3, false, false, false, *row);
    EXPECT_DOUBLE_EQ(plain[0], 100 + 2 * 10 + 5);
    EXPECT_EQ(base_stats_of(hero), (stats_t{100, 10, 20, 30})); // pc level 1
    pc().level = 3;
    EXPECT_EQ(base_stats_of(hero), plain);
    EXPECT_EQ(base_stats_of(0x7FFFFFF0), (stats_t{0, 0, 0, 0}));

    quillon::btConfig::reset();
    set_config({{119, "2"}, {121, "0.5"}});
    stats_t first = stats_at_level(3, true, false, false, *row); // grown to 5, HP x (1 + 3/100 x 0.5)
    EXPECT_DOUBLE_EQ(first[0], (100 + 4 * 10 + 14) * (1 + 0.03 * 0.5));
    EXPECT_DOUBLE_EQ(first[1], 10 + 4 * 2 + 28);
    stats_t second_third = stats_at_level(3, false, true, true, *row); // grown to 3, HP level 1
    EXPECT_DOUBLE_EQ(second_third[0], (100 + 2 * 10 + 5) * (1 + 0.01 * 0.5));
    stats_t second = stats_at_level(3, false, true, false, *row);
    EXPECT_DOUBLE_EQ(second[0], first[0]);
}

TEST_F(UnitStatsTest, ItemContributionsAndMainStats) {
    stats_t weights = {1, 1, 3, 1};
    // sword: main 5 + passive kind 66 (3) into stat 1; descriptor 232 = 0xE8: field 0 = 8 (+2 to stat 0),
    // field 1 = 0xE (0.5 x weight of stat 2 into stat 2).
    stats_t s = item_stats(unique(sword, 0, 2), weights);
    EXPECT_EQ(s, (stats_t{2, 5 + 3 + 2, 1.5, 0}));
    EXPECT_EQ(item_stats(unique(staff), weights), (stats_t{0, 0, 0, 6})); // class bit 4: stat 3
    EXPECT_EQ(item_stats(unique(coat), weights),
              (stats_t{0, 0, 4 + 2, 0})); // kind 67 uses the multiply value
    EXPECT_EQ(item_stats(unique(ring), weights), (stats_t{0, 0, 0, 0}));
    item_t stack;
    stack.id = tonic;
    stack.info = item_row_of(tonic);
    stack.stack() = 3;
    EXPECT_EQ(item_stats(stack, weights), (stats_t{0, 1, 0, 0}));
    EXPECT_EQ(item_stat_record(unique(sword, 0, 2), weights), (std::array<double, 4>{2, 3, 0, 5}));
}

TEST_F(UnitStatsTest, EquipmentStatsSetBonusesAndTexts) {
    auto& items = item_section(item_list_id_t::items).get();
    items.add(unique(sword, hero));
    items.add(unique(coat, hero));
    EXPECT_EQ(equipped_ids(items, hero), (std::array<int32_t, 3>{sword, coat, 0}));
    EXPECT_EQ(equipped_ids(items, 5), (std::array<int32_t, 3>{0, 0, 0}));
    // Owner 0 is nobody: a spare sword in the bag is worn by no unit, not even by a unit id 0.
    items.add(unique(sword, 0, 4));
    EXPECT_EQ(equipped_ids(items, 0), (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(equipment_stats({100, 10, 20, 30}, 0, items, nullptr, false), (stats_t{0, 0, 0, 0}));
    EXPECT_TRUE(equipment_stats_of(0, nullptr, true, 0).texts[0].empty());

    struct triple_case_t {
        std::array<int32_t, 3> actual, wanted;
        bool match;
    } triples[] = {{{3, 4, 7}, {0, -5, 7}, true},   {{3, 5, 7}, {0, -5, 7}, false},
                   {{1, 2, 3}, {0, 0, 0}, true},    {{1, 2, 3}, {2, 0, 0}, false},
                   {{0, 0, 0}, {-1, -1, -1}, true}, {{5, 0, 0}, {INT32_MIN, 0, 0}, true}};
    for (const auto& t : triples)
        EXPECT_EQ(match_triple(t.actual, t.wanted), t.match);

    // The coat's first set bonus wants {sword, any, not 5}: (0.5 x base stat 1 + 10) added to stat 1; the
    // second wants a type-9 item 0x020000b1 that is not worn.
    stats_t base = {100, 10, 20, 30};
    stats_t worn = equipment_stats(base, hero, items, nullptr, false);
    EXPECT_EQ(worn, (stats_t{2, 5 + 3 + 0.5 * 10 + 10, 0.5 * 20 + 4 + 2, 0}));

    set_ivalue(0, hero);
    set_item_short_name_for_testing(
        [](const item_t& item) -> std::u16string { return item.id == sword ? u"Blade" : u"Coat"; });
    item_t better = unique(sword, 0, 3);
    equipment_stats_t record = equipment_stats_of(hero, &better, true, 0xFF0000);
    EXPECT_EQ(std::u16string(record.texts[0].c_str()), u"Blade [ff0000]+3[]");
    EXPECT_EQ(std::u16string(record.texts[1].c_str()), u"Coat");
    EXPECT_TRUE(record.texts[2].empty());
    // Current: base 100 + 7 (the unit's kind-1 passive) + 2 on stat 0.
    EXPECT_EQ(record.current[0], 109);
    EXPECT_EQ(record.difference[1], 3); // the plus level of the candidate
    EXPECT_EQ(record.difference[0], 0);
    equipment_stats_t plain = equipment_stats_of(hero, &better, true, 0);
    EXPECT_EQ(std::u16string(plain.texts[0].c_str()), u"Blade");
    equipment_stats_t without = equipment_stats_of(hero, nullptr, true, 0xFF0000);
    EXPECT_EQ(without.difference[1], 0);
}

TEST_F(UnitStatsTest, CostsAndPrices) {
    quillon::btConfig::reset();
    set_config({{10, "5"}, {11, "1000"}, {12, "2"}, {13, "15"}, {14, "0.25"}, {15, "0.5"}, {16, "1.5"}});
    EXPECT_EQ(level_cost(0), 0);
    EXPECT_EQ(level_cost(5), 1000);
    EXPECT_EQ(level_cost(9), 1000);
    EXPECT_EQ(level_cost(4), 2010); // trunc((1000 x 2 + 15) / 10) x 10
    EXPECT_EQ(level_cost(3), 4030); // trunc((2010 x 2 + 15) / 10) x 10
    EXPECT_EQ(level_cost(1), 16150);
    auto sword_row = *quillon::info::unit_row(sword);
    auto tonic_row = *quillon::info::unit_row(tonic);
    EXPECT_EQ(item_value(tonic_row, nullptr), 70);
    EXPECT_EQ(item_value(sword_row, nullptr), 300);
    item_t plus = unique(sword, 0, 3);
    EXPECT_EQ(item_value(sword_row, &plus), 4330); // trunc((300 + 4030) / 10) x 10
    plus.append(0) = 4;
    plus.flags |= item_flag::extra_append;
    EXPECT_EQ(item_value(sword_row, &plus), int32_t(4330 * 1.5 * 1.5));
    EXPECT_EQ(item_value(*quillon::info::unit_row(staff), nullptr), -10); // price field -1 (21 bits)
    EXPECT_EQ(sell_price(*quillon::info::unit_row(staff), nullptr), 0);
    EXPECT_EQ(sell_price(sword_row, nullptr), 75);
    EXPECT_EQ(sell_price(tonic_row, nullptr), 35);
    EXPECT_EQ(item_value(*quillon::info::unit_row(hero), nullptr), 0); // not an item
    item_t tiny = unique(ring);
    EXPECT_EQ(sell_price(*quillon::info::unit_row(ring), &tiny), 0);

    quillon::btConfig::reset();
    set_config({{10, "3"}, {11, "2000000000"}, {12, "3"}, {14, "0.00001"}});
    EXPECT_EQ(level_cost(1), INT32_MAX);          // saturated
    EXPECT_EQ(sell_price(sword_row, nullptr), 1); // a priced item never sells below 1
    EXPECT_EQ((amount_t{0, 0, 0}.resolve(4)), 1);
    EXPECT_EQ((amount_t{0, 9, 0}.resolve(4)), 9);
    EXPECT_EQ((amount_t{1, 0, 0.5f}.resolve(3)), 1000000000);
    EXPECT_EQ((amount_t{2, 9, 1}.resolve(1)), 0);
}

TEST(ChanceHelpers, InterpolationAndDecayingChance) {
    EXPECT_EQ(interpolate_clamped(1, 1, 55, 12, 6), 12);
    EXPECT_EQ(interpolate_clamped(55, 1, 55, 12, 6), 6);
    EXPECT_EQ(interpolate_clamped(28, 1, 55, 12, 6), 9);
    EXPECT_EQ(interpolate_clamped(100, 1, 55, 12, 6), 6);
    EXPECT_EQ(interpolate_clamped(-5, 1, 55, 12, 6), 12);
    EXPECT_EQ(interpolate_clamped(7, 3, 3, 1, 2), 2);
    EXPECT_EQ(interpolate_clamped(7, 3, 9, 4, 4), 4);
    testsupport::LogCapture quiet;
    quillon::btConfig::reset();
    for (uint32_t seed : {1u, 42u, 777u}) {
        quillon::Xorshift::xorshift_t<32> random(seed), copy(seed);
        double p = 1.0 / std::pow(12.0, 2.0); // level 1: b = 12, n = 1
        EXPECT_EQ(decaying_chance(1, random, 1), p > quillon::Xorshift::canonical(copy)) << seed;
        EXPECT_EQ(random.x, copy.x);
    }
}

} // namespace UnitStats_test
