// Passive maps of items, units and the party, their caches and queries.
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/Passives.h"
#include "tests/data/TableFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

namespace Passives_test {

using namespace quillon::data;

namespace {

constexpr int32_t sword = 0x02000011;  // type 7, two append slots
constexpr int32_t coat = 0x02000021;   // type 8, passives shared with the party when worn by another
constexpr int32_t charm = 0x02000001;  // type 6, passives granted by holding
constexpr int32_t banner = 0x02000031; // type 9, kind-61 passives shared with the party
constexpr int32_t hero = 0x20000001;
constexpr int32_t ally = 0x20000002;

class PassivesTest : public datatest::MasterDataTest {
  protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        set_table(u"btUnit", "unit", R"([
            {"id": 536870913, "type": 1, "flags72": 0}, {"id": 536870914, "type": 1, "flags72": 4},
            {"id": 33554449, "type": 7, "weapon_class": 1, "item_flags": 9},
            {"id": 33554465, "type": 8, "item_flags": 33},
            {"id": 33554433, "type": 6, "stack_limit": 9, "item_flags": 65},
            {"id": 33554481, "type": 9, "item_flags": 1, "item_flags2": 4}])");
        set_table(u"btPassive", "passive", R"([
            {"source_id": 33554449, "passive_id": 1, "kind": 1, "target": 1, "add": 2, "multiply": 0},
            {"source_id": 33554465, "passive_id": 2, "kind": 5, "target": 0, "flags": 2},
            {"source_id": 33554465, "passive_id": 3, "kind": 6, "target": 0, "flags": 0},
            {"source_id": 33554433, "passive_id": 4, "kind": 7},
            {"source_id": 33554481, "passive_id": 5, "kind": 61},
            {"source_id": 33554481, "passive_id": 6, "kind": 62, "target": 9},
            {"source_id": 612368385, "passive_id": 7, "kind": 8},
            {"source_id": 612433921, "passive_id": 8, "kind": 9},
            {"source_id": 612368385, "passive_id": 9, "kind": 3, "target": 603979796},
            {"source_id": 738197505, "passive_id": 10, "kind": 11},
            {"source_id": 536870913, "passive_id": 11, "kind": 12, "condition": 34, "flags": 0},
            {"source_id": 536870913, "passive_id": 12, "kind": 13, "condition": 34, "flags": 4},
            {"source_id": 536870913, "passive_id": 13, "kind": 1, "target": 0, "add": 5, "multiply": 0.5},
            {"source_id": 604045315, "passive_id": 14, "kind": 14},
            {"source_id": 738263297, "passive_id": 15, "kind": 15},
            {"source_id": 738263554, "passive_id": 16, "kind": 16}])");
        testsupport::LogCapture quiet;
        reset_game_state();
    }
    void TearDown() override {
        testsupport::LogCapture quiet;
        reset_game_state();
        MasterDataTest::TearDown();
    }
    item_t unique(int32_t id, int32_t owner = 0) {
        item_t item;
        item.id = id;
        item.info = item_row_of(id);
        item.flags = item_flag::unique | item_flag::identified;
        item.owner() = owner;
        return item;
    }
    item_t stack(int32_t id, int32_t count) {
        item_t item;
        item.id = id;
        item.info = item_row_of(id);
        item.stack() = count;
        return item;
    }
    static uint32_t count_of(const passive_map_t& map, int32_t kind) {
        uint32_t n = 0;
        auto [first, last] = map.equal_range(kind);
        for (auto it = first; it != last; ++it)
            n += it->second.second;
        return n;
    }
};

} // namespace

TEST_F(PassivesTest, ItemPassivesOwnAndSlots) {
    // Appends {3, 3} on a weapon: source 0x24000001 | 0x800000 (kind 8) with count 2; value 2 adds nothing.
    item_t blade = unique(sword, hero);
    blade.append(0) = 3;
    blade.append(1) = 3;
    auto map = passives(blade, hero, false);
    EXPECT_EQ(count_of(*map, 8), 2u);
    EXPECT_EQ(count_of(*map, 1), 1u);                 // its own row
    EXPECT_TRUE(contains_value(*map, 3, 0x24000014)); // 0x24000001 | 0x800000 also carries a kind-3 row
    blade.append(0) = 2;
    blade.append(1) = 0;
    EXPECT_EQ(passives(blade, hero, false)->size(), 1u);
    EXPECT_EQ(passives(blade, ally, false)->size(), 0u); // worn by another, no sharing bit
    EXPECT_EQ(passives(blade, ally, true)->size(), 1u);
    blade.flags |= item_flag::extra_append;
    EXPECT_EQ(count_of(*passives(blade, hero, false), 9), 1u); // 0x24010001 | 0x800000
    EXPECT_TRUE(has_extra_append_passive(unique(sword)) == false);

    // Held: a stack of 5 counts 5, a stack of 0 counts 1.
    EXPECT_EQ(count_of(*passives(stack(charm, 5), 0, false), 7), 5u);
    EXPECT_EQ(count_of(*passives(stack(charm, 0), 0, false), 7), 1u);

    // A coat worn by another unit shares only its party rows.
    auto shared = passives(unique(coat, ally), hero, false);
    EXPECT_EQ(count_of(*shared, 5), 1u);
    EXPECT_EQ(count_of(*shared, 6), 0u);
}

TEST_F(PassivesTest, UnitPassivesFollowSkillConditionsAndExtras) {
    passive_map_t with, without;
    add_unit_passives(with, hero, {34});
    add_unit_passives(without, hero, {35});
    EXPECT_TRUE(contains(with, 12));
    EXPECT_FALSE(contains(with, 13));
    EXPECT_FALSE(contains(without, 12));
    EXPECT_TRUE(contains(without, 13)); // the negated condition holds while the skill is missing
    passive_map_ptr cache;
    auto unit = unit_passives_cached(cache, *quillon::info::unit_row(hero), {}, true);
    EXPECT_TRUE(contains(*unit, 14)); // 0x24010003: byte 72 bit 2 clear
    EXPECT_EQ(unit_passives_cached(cache, *quillon::info::unit_row(ally), {}, true), unit); // cached
    passive_map_ptr other;
    EXPECT_FALSE(contains(*unit_passives_cached(other, *quillon::info::unit_row(ally), {}, true), 14));
    dvalet_for_change()[hero] = valet_t{hero, {0, 1, 2, 0}, 0, level_t()};
    passive_map_ptr valet;
    auto v = valet_passives_cached(valet, *quillon::info::unit_row(hero), {}, false);
    EXPECT_TRUE(contains(*v, 15)); // 0x2c010101: kind 1, point 1
    EXPECT_TRUE(contains(*v, 16)); // 0x2c010202: kind 2, point 2
    EXPECT_FALSE(contains(*v, 14));
}

TEST_F(PassivesTest, PartyMapIsRebuiltAfterTouch) {
    set_ivalue(0, hero);
    auto& items = item_section(item_list_id_t::items).get();
    items.add(unique(sword, hero));
    items.add(unique(banner, ally)); // worn by another: its kind-61 rows join the party
    auto party = party_passives();
    EXPECT_EQ(party, party_passives());
    EXPECT_TRUE(contains(*party, 11));                         // 0x2c000001, the party source
    EXPECT_TRUE(contains(*party, 12) || contains(*party, 13)); // the player unit's own rows
    EXPECT_EQ(count_of(*party, 1), 2u);                        // the sword's and the player unit's
    EXPECT_TRUE(contains(*party, 61));
    EXPECT_FALSE(contains(*party, 62));
    EXPECT_EQ(unit_passives(hero), party);
    auto for_ally = unit_passives(ally);
    EXPECT_NE(for_ally, party);
    EXPECT_EQ(unit_passives(ally), for_ally);

    items.items[0].owner() = 0;
    touch();
    auto rebuilt = party_passives();
    EXPECT_NE(rebuilt, party);
    EXPECT_EQ(count_of(*rebuilt, 1), 1u); // the sword is off
    EXPECT_NE(unit_passives(ally), for_ally);
    // ivalue 15 names an extra party source while ivalue 16 is the player.
    set_ivalue(15, 0x24010003);
    set_ivalue(16, hero);
    EXPECT_TRUE(contains(*party_passives(), 14));
}

TEST_F(PassivesTest, QueriesCountEachEntry) {
    passive_map_t map;
    add_passives_of_source(map, 33554433, 3);
    add_passives_of_source(map, 33554433, 0);
    int seen = 0;
    EXPECT_FALSE(any_if(map, 7, [&](const quillon::info::passiveinf_t&) { return ++seen, false; }));
    EXPECT_EQ(seen, 3); // a count-3 row is offered three times
    EXPECT_TRUE(any_if(map, 7, [](const quillon::info::passiveinf_t& row) { return row.passive_id() == 4; }));
    auto totals = totals_of(map, 7);
    ASSERT_EQ(totals.size(), 1u);
    EXPECT_EQ(totals.begin()->second, 3u);
    add_passives_of_source(map, 33554433, 2);
    EXPECT_EQ(totals_of(map, 7).begin()->second, 5u);

    // Lasting conditions add one each; the party map takes the status record's when none are given.
    condition_map_t conditions;
    condition_entry_t e;
    e.passive_row = totals.begin()->first.row;
    conditions.emplace(7, e);
    EXPECT_EQ(totals_with(map, 7, &conditions).begin()->second, 6u);
    EXPECT_EQ(passive_totals(7, map, &conditions, &conditions).begin()->second, 7u);
    status().get().conditions.emplace(7, e);
    auto party = party_passives();
    EXPECT_EQ(passive_totals(7, *party, nullptr, nullptr).begin()->second, 1u);
    EXPECT_TRUE(any_passive(7, *party, nullptr, nullptr, [](const auto&) { return true; }));
    EXPECT_FALSE(any_passive(7, map, nullptr, nullptr, [](const auto&) { return false; }));
    for (int kind : {2, 3, 22, 23, 32, 50, 55, 56, 62, 63, 95})
        EXPECT_TRUE(is_valued_kind(kind)) << kind;
    for (int kind : {0, 1, 4, 61, 96})
        EXPECT_FALSE(is_valued_kind(kind)) << kind;
    passive_map_t empty;
    EXPECT_TRUE(contains_either(7, empty, map));
    EXPECT_FALSE(contains_either(8, empty, map));
}

TEST_F(PassivesTest, KindOneModifiersUseTheBaseValues) {
    passive_map_t map;
    add_passives_of_source(map, hero, 2);  // kind 1 on stat 0: (0.5 x base + 5) x 2
    add_passives_of_source(map, sword, 1); // kind 1 on stat 1: (0 x base + 2) x 1
    stats_t out = apply_stat_passives({100, 10, 1, 1}, map);
    EXPECT_EQ(out, (stats_t{210, 12, 1, 1}));
    EXPECT_EQ(apply_first_stat_passives(100, map), 210);
    EXPECT_EQ(valet_max_hp_with_passives(40, 0x7FFFFFF0, 1, 0), 40); // no unit row
}

} // namespace Passives_test
