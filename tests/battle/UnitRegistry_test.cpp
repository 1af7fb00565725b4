// The registry of battle objects: key order, registration and renumbering, and the walk with its rule that
// only the outermost walk erases the entries of destroyed units.
#include "battle/system/btSystem.h"
#include "battle/unit/registry.h"
#include "tests/support/battle/BattleFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace UnitRegistry_test {

namespace {

// A rectangle from its low corner and exclusive high corner.
quillon::stratum::grid_rect R(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return {{x0, y0}, {x1, y1}};
}

using namespace quillon::battle;
using battletest::FakeUnit;
using battletest::MakeUnit;

std::vector<int32_t> Walked(unit::object_registry_t& registry) {
    std::vector<int32_t> ids;
    unit::for_each_registered_unit(registry, [&](unit::unit_t& u) {
        ids.push_back(u.id);
        return false;
    });
    return ids;
}

TEST(UnitKey, ClearFlagsComeFirstThenOrdersUnsigned) {
    const unit_key_t sorted[] = {{0, false},           {5, false}, {0x7FFFFFFF, false}, {0x80000000u, false},
                                 {0xFFFFFFFFu, false}, {0, true},  {3, true},           {0x80000000u, true}};
    for (size_t i = 0; i + 1 < std::size(sorted); ++i) {
        EXPECT_LT(sorted[i], sorted[i + 1]) << i;
        EXPECT_FALSE(sorted[i + 1] < sorted[i]) << i;
    }
    EXPECT_EQ((unit_key_t{4, true}), (unit_key_t{4, true}));
}

TEST(RegistryWalk, VisitsInKeyOrderAndStopsWhenAsked) {
    unit::object_registry_t registry;
    EXPECT_FALSE(unit::for_each_registered_unit(registry, [](unit::unit_t&) { return true; }));
    EXPECT_EQ(registry.depth, 0);

    auto a = MakeUnit(1, 10, 0x80000000u), b = MakeUnit(2, 10, 7), c = MakeUnit(3, 10, 1, true),
         d = MakeUnit(4, 10, 0);
    for (const auto& u : {a, b, c, d})
        registry.entries.emplace(u->key, u);
    EXPECT_EQ(Walked(registry), (std::vector<int32_t>{4, 2, 1, 3}));

    int seen = 0;
    EXPECT_TRUE(unit::for_each_registered_unit(registry, [&](unit::unit_t& u) {
        ++seen;
        return u.id == 2;
    }));
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(registry.depth, 0);
}

TEST(RegistryWalk, OnlyTheOutermostWalkErasesExpiredEntries) {
    unit::object_registry_t registry;
    auto a = MakeUnit(1, 10, 1), b = MakeUnit(2, 10, 2), c = MakeUnit(3, 10, 3);
    for (const auto& u : {a, b, c})
        registry.entries.emplace(u->key, u);

    // Destroyed before a walk: that walk erases it and never shows it.
    a.reset();
    EXPECT_EQ(Walked(registry), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(registry.entries.size(), 2u);

    // Destroyed while a nested walk runs: the nested walk leaves the entry, the outer one erases it.
    std::vector<int32_t> inner;
    size_t size_after_inner = 0;
    unit::for_each_registered_unit(registry, [&](unit::unit_t& u) {
        if (u.id == 2) {
            c.reset();
            inner = Walked(registry);
            size_after_inner = registry.entries.size();
        }
        return false;
    });
    EXPECT_EQ(inner, (std::vector<int32_t>{2}));
    EXPECT_EQ(size_after_inner, 2u);
    EXPECT_EQ(registry.entries.size(), 1u);
    EXPECT_EQ(registry.depth, 0);
}

TEST(RegistryPasses, ConditionSearchesAndTheNextMember) {
    unit::object_registry_t registry;
    auto a = MakeUnit(1, 10, 1), b = MakeUnit(2, 10, 2), c = MakeUnit(3, 10, 3);
    a->condition_ids = {0x24000021};
    b->condition_ids = {0x24000012, 0x24000028};
    c->condition_ids = {0x24000028};
    for (const auto& u : {a, b, c})
        registry.entries.emplace(u->key, u);
    EXPECT_EQ(unit::find_unit_with_condition(registry, 0x24000028), b.get());
    EXPECT_EQ(unit::find_unit_with_condition(registry, 0x24000099), nullptr);
    // The first unit with either condition, even when a later one has the first.
    EXPECT_EQ(unit::find_unit_with_either_condition(registry, 0x24000012, 0x24000021), a.get());

    // The lowest order wins; an answer of 0 ends the search with what was found so far.
    struct Case {
        std::vector<int> answers; // per unit id 1..3
        int32_t found;            // 0: none
    };
    const Case cases[] = {
        {{1, 1, 1}, 1}, {{2, 1, 1}, 2}, {{2, 2, 2}, 0}, {{2, 0, 1}, 0}, {{2, 1, 0}, 2},
    };
    for (const Case& k : cases) {
        std::vector<int32_t> asked;
        auto found = unit::next_member(registry, [&](unit::unit_t& u) {
            asked.push_back(u.id);
            return k.answers[size_t(u.id - 1)];
        });
        EXPECT_EQ(found ? found->id : 0, k.found);
    }
    // Orders of 0xFFFFFFFF are never below the starting best: nothing is asked or found.
    unit::object_registry_t last;
    auto z = MakeUnit(9, 10, 0xFFFFFFFFu);
    last.entries.emplace(z->key, z);
    int asked = 0;
    EXPECT_EQ(unit::next_member(last, [&](unit::unit_t&) { return ++asked, 1; }), nullptr);
    EXPECT_EQ(asked, 0);
}

// Every pass over the party: what it collects from the same four units, and where it stops.
TEST(RegistryPasses, EachPassOverTheSameParty) {
    unit::object_registry_t registry;
    auto a = MakeUnit(1, 0x10, 1), b = MakeUnit(2, 0x20, 2), c = MakeUnit(3, 0x30, 3),
         d = MakeUnit(4, 0x40, 4);
    a->area = R(0, 0, 1, 1);
    b->area = R(2, 1, 4, 2); // two cells
    b->hidden = true;
    c->area = R(3, 3, 4, 5); // half outside a 4 x 4 grid
    d->area = R(0, 0, 1, 1); // shares a's area
    c->life_value = 0.5;
    b->data_flag = true;
    b->reference_value = 7;
    c->data_flag = true;
    c->reference_value = 9; // dead: never qualifies
    d->passives = {134};
    d->reference_value = 9;
    a->passive_value_lists[15] = {0.25, 0.5};
    c->passive_value_lists[15] = {1.0};
    for (const auto& u : {a, b, c, d})
        registry.entries.emplace(u->key, u);

    auto join = [](const auto& values) {
        std::string out;
        for (const auto& v : values)
            out += (out.empty() ? "" : " ") + std::to_string(v);
        return out;
    };
    struct Case {
        const char* pass;
        std::function<std::string()> run;
        const char* result;
    };
    const Case cases[] = {
        {"occupied cells of the visible",
         [&] {
             std::deque<int32_t> cells;
             unit::collect_occupied_cells(registry, 4, 4, false, cells);
             return join(cells);
         },
         "0 15 -1 0"},
        {"occupied cells of every unit",
         [&] {
             std::deque<int32_t> cells;
             unit::collect_occupied_cells(registry, 4, 4, true, cells);
             return join(cells);
         },
         "0 6 7 15 -1 0"},
        {"area origins",
         [&] {
             std::vector<std::pair<int32_t, int32_t>> origins;
             unit::collect_area_origins(registry, origins);
             std::string out;
             for (auto [x, y] : origins)
                 out += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
             return out;
         },
         "(0,0)(2,1)(3,3)(0,0)"},
        {"area set",
         [&] {
             std::set<unit::area_t> areas;
             unit::collect_areas(registry, areas);
             return std::to_string(areas.size());
         },
         "3"},
        {"reference search, a match",
         [&] {
             auto r = unit::search_reference(registry, 7);
             return std::to_string(r.any) + std::to_string(r.match);
         },
         "11"},
        {"reference search, the living passive-134 unit",
         [&] {
             auto r = unit::search_reference(registry, 9);
             return std::to_string(r.any) + std::to_string(r.match);
         },
         "11"},
        {"reference search, no match",
         [&] {
             auto r = unit::search_reference(registry, 3);
             return std::to_string(r.any) + std::to_string(r.match);
         },
         "10"},
        {"youriki tally of the living",
         [&] {
             std::vector<int32_t> rows;
             unit::tally_living(registry, [&](unit::unit_t&, int32_t row) { rows.push_back(row); });
             return join(rows);
         },
         "16 32 64"},
        {"experience bonus, living or not", [&] { return std::to_string(unit::experience_bonus(registry)); },
         "1.750000"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.run(), k.result) << k.pass;
    EXPECT_EQ(registry.depth, 0);
}

class Registration : public battletest::BattleFixture {
  protected:
    std::vector<std::pair<int32_t, unit_key_t>> Entries(system_t& battle) {
        std::vector<std::pair<int32_t, unit_key_t>> out;
        for (const auto& [key, weak] : battle.object_registry.entries)
            if (auto o = weak.lock())
                out.push_back({o->id, key});
        return out;
    }
};

TEST_F(Registration, ATakenKeyMovesTheNewcomerPastTheLargestKey) {
    auto battle = MakeBattle();
    auto a = MakeUnit(0x20000001, 0x100010, 5), b = MakeUnit(0x20000002, 0x100020, 9, true),
         c = MakeUnit(0x20000003, 0x100030, 5);
    battle->register_object(a);
    battle->register_object(b);
    battle->register_object(c);
    battle->register_object(a); // already there: nothing new
    EXPECT_EQ(Entries(*battle),
              (std::vector<std::pair<int32_t, unit_key_t>>{
                  {0x20000001, {5, false}}, {0x20000002, {9, true}}, {0x20000003, {10, true}}}));
    EXPECT_EQ(battle->object_keys.at(0x20000003), (unit_key_t{10, true}));
    EXPECT_EQ(battle->by_unit_id.at(0x20000002).lock(), b);
    EXPECT_EQ(battle->by_row_id.at(0x100030).lock(), c);
    EXPECT_EQ(battle->object_registry.depth, 0);
}

TEST_F(Registration, RegisterAllSortsStablyAndKeepsKeysIncreasing) {
    auto battle = MakeBattle();
    auto first = MakeUnit(0x20000001, 0x100010, 3);
    battle->register_object(first);
    // Keys after sorting: (1) (1) (4) (4, set) -> every key must pass the running key (3, clear).
    auto a = MakeUnit(0x20000002, 0x100020, 4), b = MakeUnit(0x20000003, 0x100030, 1),
         c = MakeUnit(0x20000004, 0x100040, 1), d = MakeUnit(0x20000005, 0x100050, 4, true);
    battle->register_all({d, nullptr, a, b, c});
    EXPECT_EQ(Entries(*battle), (std::vector<std::pair<int32_t, unit_key_t>>{
                                    {0x20000001, {3, false}},
                                    {0x20000003, {4, false}},
                                    {0x20000004, {5, false}},
                                    {0x20000002, {6, false}},
                                    {0x20000005, {4, true}},
                                }));
}

TEST_F(Registration, RenumberingRestoresOrderAfterKeysChanged) {
    auto battle = MakeBattle();
    auto a = MakeUnit(0x20000001, 0x100010, 1), b = MakeUnit(0x20000002, 0x100020, 2),
         c = MakeUnit(0x20000003, 0x100030, 3);
    for (const auto& u : {a, b, c})
        battle->register_object(u);
    // Keys in order: nothing changes.
    battle->renumber_registry();
    EXPECT_EQ(Entries(*battle).size(), 3u);
    EXPECT_EQ(a->key, (unit_key_t{1, false}));

    // The first unit's own key moved behind the second: a stable sort puts it there, ahead of the third
    // that had the same key, and the third moves on to stay increasing.
    a->key = {3, false};
    battle->renumber_registry();
    EXPECT_EQ(Entries(*battle), (std::vector<std::pair<int32_t, unit_key_t>>{
                                    {0x20000002, {2, false}},
                                    {0x20000001, {3, false}},
                                    {0x20000003, {4, false}},
                                }));
    EXPECT_EQ(battle->object_keys.at(0x20000003), (unit_key_t{4, false}));
}

} // namespace

} // namespace UnitRegistry_test
