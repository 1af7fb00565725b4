// The battle logic's helpers: weighted picks, grid distances and adjacency, the spiral free-cell searches and
// the wrap-around, the controllers made on first use, the fighter snapshot and the small utilities.
#include "battle/logic/fighter_t.h"
#include "battle/logic/free_cell.h"
#include "battle/logic/target_filters.h"
#include "battle/logic/weighted_pick.h"
#include "battle/stratum/grid_distance.h"
#include "battle/unit/controllers.h"
#include "battle/unit/npc_unit_t.h"
#include "data/MasterTables.h"
#include "data/ParamSets.h"
#include "qlib/btConfig.h"
#include "tests/support/battle/ConfigStore.h"
#include "tests/support/battle/FakeUnit.h"
#include "tests/support/battle/GridFixture.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

namespace LogicHelpers_test {

namespace {

// A rectangle from its low corner and exclusive high corner.
quillon::stratum::grid_rect R(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return {{x0, y0}, {x1, y1}};
}

using namespace quillon;
using namespace quillon::battle::logic;
using battletest::GridFixture;
using stratum::rect_t;

TEST(BattlePicks, EachVariantDrawsTwoOutputsAndEmptyTablesNone) {
    const weighted_table_t table = {{1.0, 10}, {2.0, 20}, {0.0, 30}, {1.0, 40}};
    for (uint32_t seed : {1u, 7u, 2463534242u, 99999u}) {
        Xorshift::xorshift_t<32> a(seed), b(seed), c(seed), after(seed);
        const double u = Xorshift::canonical(after) * 4.0;
        const int32_t expected = u <= 1.0 ? 10 : (u <= 3.0 ? 20 : 40);
        EXPECT_EQ(pick_weighted(a, table, 4.0), expected) << seed;
        EXPECT_EQ(pick_weighted_summed(b, table), expected) << seed;
        EXPECT_EQ(*pick_weighted_ref(c, table, 4.0), expected) << seed;
        EXPECT_EQ(a.x, after.x);
        EXPECT_EQ(b.x, after.x);
        EXPECT_EQ(c.x, after.x);
    }
    Xorshift::xorshift_t<64> e64, after64;
    const double u = Xorshift::canonical(after64) * 4.0;
    EXPECT_EQ(*pick_weighted_canonical(e64, table, 4.0), u <= 1.0 ? 10 : (u <= 3.0 ? 20 : 40));
    EXPECT_EQ(e64.state(), after64.state());

    // An empty table picks nothing and draws nothing; a zero total still draws two and picks the first.
    Xorshift::xorshift_t<32> e(5), kept(5);
    EXPECT_EQ(pick_weighted(e, {}, 0.0), std::nullopt);
    EXPECT_EQ(pick_weighted_summed(e, {}), std::nullopt);
    EXPECT_EQ(pick_weighted_ref(e, {}, 1.0), nullptr);
    EXPECT_EQ(e.x, kept.x);
    EXPECT_EQ(pick_weighted_summed(e, {{0.0, 3}, {0.0, 4}}), 3);
    kept.discard(2);
    EXPECT_EQ(e.x, kept.x);
}

TEST(GridDistances, CellsRectanglesAndCorners) {
    const rect_t five = R(10, 10, 15, 15);
    const rect_t one = R(4, 4, 5, 5);
    struct Case {
        const char* what;
        int32_t got, expected;
    };
    const Case cases[] = {
        {"centre of a 5 x 5 to its corners", stratum::chebyshev_to_rect(12, 12, five), 2},
        {"beside the middle of an edge: the nearest corner", stratum::chebyshev_to_rect(9, 12, five), 2},
        {"offset (3, 0), 8-way", stratum::chebyshev_to_rect(7, 4, one), 3},
        {"offset (3, 0), 4-way", stratum::manhattan_to_rect(7, 4, one), 3},
        {"offset (3, 3), 8-way", stratum::chebyshev_to_rect(7, 7, one), 3},
        {"offset (3, 3), 4-way", stratum::manhattan_to_rect(7, 7, one), 6},
        {"cells", stratum::cell_distance(0, 0, -3, 2), 3},
        {"two cells", stratum::rect_distance(one, R(6, 7, 7, 8)), 3},
        {"two cells, 4-way", stratum::rect_manhattan_distance(one, R(6, 7, 7, 8)), 5},
        {"touching 2 x 2", stratum::rect_distance(R(0, 0, 2, 2), R(2, 0, 4, 2)), 1},
        {"2 x 2 apart", stratum::rect_distance(R(0, 0, 2, 2), R(5, 1, 7, 3)), 4},
        {"2 x 2 apart, 4-way", stratum::rect_manhattan_distance(R(0, 0, 2, 2), R(5, 1, 7, 3)), 4},
        {"cell to rectangle either way", stratum::rect_distance(five, one), 6},
        {"cell to rectangle, 4-way", stratum::rect_manhattan_distance(one, five), 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;

    struct Adjacent {
        rect_t a, b;
        bool adjacent;
    };
    const Adjacent pairs[] = {
        {five, five, true},
        {one, R(6, 4, 7, 5), false},   // two apart in x
        {one, R(5, 5, 6, 6), true},    // diagonal
        {R(9, 9, 10, 10), five, true}, // a cell at the big rectangle's corner
        {R(8, 9, 9, 10), five, false},
        {R(0, 0, 2, 2), R(2, 0, 4, 2), true}, // edge to edge
    };
    for (const Adjacent& p : pairs)
        EXPECT_EQ(stratum::is_adjacent(p.a, p.b), p.adjacent)
            << p.a.low.x << "," << p.a.low.y << " " << p.b.low.x;

    const stratum::rect_t near = R(2, 2, 3, 3);
    const stratum::rect_t far = R(0, 0, 2, 2); // centre (0.5, 0.5)
    EXPECT_TRUE(stratum::nearer_to_point(near, far, {3.0f, 3.0f}));
    EXPECT_FALSE(stratum::nearer_to_point(far, near, {3.0f, 3.0f}));
    EXPECT_FALSE(stratum::nearer_to_point(near, near, {3.0f, 3.0f}));
}

TEST(FreeCells, SpiralSearchesWithAndWithoutAGoal) {
    auto offset = [](int32_t n, int32_t d, int32_t& dx, int32_t& dy) { GridFixture::Spiral(n, d, dx, dy); };
    {
        // Two free cells at the same distance from the goal: the smaller spiral number wins.
        GridFixture grid(20, 20);
        for (int32_t n = 0; n < 9; ++n) {
            int32_t dx, dy;
            GridFixture::Spiral(n, 0, dx, dy);
            if (!(dx == 1 && dy == 0) && !(dx == 0 && dy == 1))
                grid.blocked.insert({10 + dx, 10 + dy});
        }
        const int32_t gx = 12, gy = 12;
        free_cell_t c = best_spiral_cell(10, 10, 0, 0, &gx, &gy, offset,
                                         [&](int32_t x, int32_t y) { return grid.Accept(x, y); });
        EXPECT_TRUE(c.found);
        const bool right_first = GridFixture::SpiralNumber(1, 0) < GridFixture::SpiralNumber(0, 1);
        EXPECT_EQ(c.x, right_first ? 11 : 10);
        EXPECT_EQ(c.y, right_first ? 10 : 11);
        EXPECT_EQ(grid.tests, 9);
    }
    {
        // Nine blocked: the first free farther cell, whatever the goal.
        GridFixture grid(20, 20);
        for (int32_t x = 9; x <= 11; ++x)
            for (int32_t y = 9; y <= 11; ++y)
                grid.blocked.insert({x, y});
        int32_t dx, dy;
        GridFixture::Spiral(9, 0, dx, dy);
        const int32_t gx = 0, gy = 19;
        free_cell_t c = best_spiral_cell(10, 10, 0, 0, &gx, &gy, offset,
                                         [&](int32_t x, int32_t y) { return grid.Accept(x, y); });
        EXPECT_TRUE(c.found);
        EXPECT_EQ(c.x, 10 + dx);
        EXPECT_EQ(c.y, 10 + dy);
        EXPECT_EQ(grid.tests, 10);
    }
    {
        // A start of 9 skips the goal stage: the centre is never tested.
        GridFixture grid(20, 20);
        const int32_t gx = 10, gy = 10;
        free_cell_t c = best_spiral_cell(10, 10, 0, 9, &gx, &gy, offset,
                                         [&](int32_t x, int32_t y) { return grid.Accept(x, y); });
        int32_t dx, dy;
        GridFixture::Spiral(9, 0, dx, dy);
        EXPECT_EQ(c.x, 10 + dx);
        EXPECT_EQ(grid.tests, 1);
        // Without a goal the centre comes first.
        free_cell_t first =
            first_free_spiral_cell(3, 4, 0, offset, [&](int32_t x, int32_t y) { return grid.Accept(x, y); });
        EXPECT_EQ(first.x, 3);
        EXPECT_EQ(first.y, 4);
    }
    {
        // Nothing free within 200 offsets: the origin, not found, after exactly 200 tests.
        GridFixture grid(0, 0);
        const int32_t gx = 1, gy = 1;
        free_cell_t c = best_spiral_cell(5, 6, 3, 0, &gx, &gy, offset,
                                         [&](int32_t x, int32_t y) { return grid.Accept(x, y); });
        EXPECT_FALSE(c.found);
        EXPECT_EQ(c.x, 5);
        EXPECT_EQ(c.y, 6);
        EXPECT_EQ(grid.tests, 200);
    }
}

TEST(FreeCells, WrapIntoItsRange) {
    const int32_t cases[][4] = {{-1, 0, 8, 7}, {8, 0, 8, 0}, {5, 3, 3, 3}, {-9, 0, 8, 7},
                                {17, 0, 8, 1}, {2, 2, 5, 2}, {1, 2, 5, 4}, {-16, 0, 8, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(wrap_into(c[0], c[1], c[2]), c[3]) << c[0] << " in [" << c[1] << ", " << c[2] << ")";
}

TEST(Controllers, MadeOnceOnFirstUse) {
    battletest::FakeUnit player;
    EXPECT_FALSE(player.pc);
    pc_t& pc = *player.get_pc();
    EXPECT_EQ(&pc, player.get_pc().get());
    EXPECT_EQ(pc.unit, &player);
    EXPECT_EQ(pc.pc_id, 0xFFFFFFFFu);
    EXPECT_TRUE(pc.passed_traps.empty());
    EXPECT_EQ(player.pc.use_count(), 1);

    battle::unit::npc_unit_t npc;
    ai_t& ai = *npc.get_ai();
    EXPECT_EQ(&ai, npc.get_ai().get());
    EXPECT_EQ(ai.unit, &npc);
}

TEST(Fighters, SnapshotSidesPinchAndLife) {
    testsupport::FakeDataFiles files;
    files.set(u"btConfig", testsupport::tagged_from_json(battletest::ConfigStoreJson({{26, "0.25"}})));
    btConfig::reset();
    struct Case {
        uint32_t flag_word;
        int32_t is_enemy, side;
    };
    const Case cases[] = {
        {0x00000001, 0, 0}, {0x00000100, 1, 1}, {0x00000200, 1, 2}, {0x00000600, 1, 2}, {0x01000400, 1, 1}};
    for (const Case& c : cases) {
        auto unit = battletest::MakeUnit(1, 10);
        unit->type = c.flag_word;
        fighter_t f(unit);
        EXPECT_EQ(f.is_enemy, c.is_enemy) << std::hex << c.flag_word;
        EXPECT_EQ(f.side, c.side) << std::hex << c.flag_word;
        EXPECT_EQ(f.unit_ptr, unit.get());
        EXPECT_FALSE(f.conditions);
    }
    auto unit = battletest::MakeUnit(1, 10, 0, false, 30.0);
    unit->max_life_value = 25.0;
    fighter_t f(unit);
    EXPECT_EQ(f.max_life, 25.0);
    EXPECT_EQ(f.clamp_life(), 25.0);
    EXPECT_FALSE(f.is_down());
    EXPECT_FALSE(f.pinch);
    unit->life_value = 0.5;
    EXPECT_TRUE(f.is_down());
    auto low = battletest::MakeUnit(2, 10, 0, false, 2.0);
    low->max_life_value = 100.0;
    EXPECT_TRUE(fighter_t(low).pinch);
    low->life_value = 25.0; // a quarter: still in a pinch at the store's 0.25
    EXPECT_TRUE(fighter_t(low).pinch);
    low->life_value = 25.5;
    EXPECT_FALSE(fighter_t(low).pinch);
    EXPECT_TRUE(fighter_t(battletest::MakeUnit(3, 10, 0, false, 0.0)).pinch);
    btConfig::reset();
}

TEST(UnitQueries, PassiveTotalsHonourTheConditionWord) {
    battletest::FakeUnit unit;
    unit.condition_ids = {0x24000005};
    EXPECT_EQ(unit.passive_total(90), 0.0);
    unit.AddPassiveRow(90, 0.25f);
    unit.AddPassiveRow(90, 0.5f, 0.0f, 0x24000005);       // required and held
    unit.AddPassiveRow(90, 4.0f, 0.0f, 0x24000006);       // required and lacking: nothing
    unit.AddPassiveRow(90, 8.0f, 0.0f, 0x24000005, true); // excluded and held: nothing
    unit.AddPassiveRow(90, 1.0f, 0.0f, 0x24000006, true); // excluded and lacking
    unit.AddPassiveRow(91, 16.0f);
    EXPECT_EQ(unit.passive_total(90), 1.75);
    EXPECT_EQ(unit.passive_total(91), 16.0);
    EXPECT_EQ(two_unit_ids(battletest::FakeUnit(5, 1), battletest::FakeUnit(9, 1)),
              (std::vector<int32_t>{5, 9}));
}

class ParamEntries : public ::testing::Test {
  protected:
    void SetUp() override { Drop(); }
    void TearDown() override { Drop(); }
    static void Drop() {
        for (const auto& entry : info::master_tables())
            entry.table().invalidate();
        data::drop_btparam_store();
    }
    testsupport::FakeDataFiles files;
};

TEST_F(ParamEntries, EntriesWithoutTheExcludedIdInTheirOrder) {
    std::string units(3 * 76, '\0');
    for (int i = 0; i < 3; ++i)
        put_le_i32(reinterpret_cast<uint8_t*>(units.data()) + i * 76, 0x20001001 + i);
    files.set(u"btUnit", testsupport::fld_table({}, 76, units));
    // Set 5 with bit 23 set in the asked id reads set 5.
    files.set(u"btParam",
              testsupport::tagged_from_json(
                  R"({"5": {"deliverable": [{"1": 536875009, "2": 536875010, "3": 536875011}]}})"));
    auto ids = [](const std::vector<data::unit_candidate_t>& entries) {
        std::vector<int32_t> out;
        for (const auto& e : entries)
            out.push_back(e.row.id());
        return out;
    };
    const auto all = ids(list_entries_except(5 | 0x800000, 0));
    EXPECT_EQ(all.size(), 3u);
    auto without = all;
    std::erase(without, 0x20001002);
    EXPECT_EQ(ids(list_entries_except(5, 0x20001002)), without);
    EXPECT_TRUE(list_entries_except(6, 0).empty());
}

TEST(ArrayInts, NextValueOrTheDefault) {
    const std::string doc = testsupport::tagged_from_json(R"([7, null, true, false, "12", -3.75, [1], 9])");
    const uint8_t* cursor = reinterpret_cast<const uint8_t*>(doc.data());
    data::tagged_document_t parsed = data::deserialize(cursor, cursor + doc.size(), false);
    const data::tagged_value_t root = parsed.root();
    data::tagged_value_t::array_cursor_t it{root.begin(), root.end()};
    std::vector<int32_t> got;
    for (int i = 0; i < 10; ++i)
        got.push_back(next_array_int(it, -99));
    EXPECT_EQ(got, (std::vector<int32_t>{7, -99, -99, -99, -99, -3, -99, 9, -99, -99}));
    EXPECT_TRUE(it.current == it.end);
}

} // namespace

namespace {

using namespace quillon;
using stratum::grid_point;

TEST(TargetFilters, EachKeepsTheOrderOfWhatRemains) {
    // Direction 2 is to the right (directions run clockwise from up).
    std::vector<grid_point> cells = {{5, 2}, {7, 5}, {5, 8}, {9, 5}, {2, 5}};
    battle::logic::cells_facing_first(cells, {5, 5}, 2);
    EXPECT_EQ(cells, (std::vector<grid_point>{{7, 5}, {9, 5}, {5, 2}, {5, 8}, {2, 5}}));
    battle::logic::cells_failing(cells, [](grid_point c) { return c.x == 5; });
    EXPECT_EQ(cells, (std::vector<grid_point>{{7, 5}, {9, 5}, {2, 5}}));

    auto player = battletest::MakeUnit(1, 10), valet = battletest::MakeUnit(2, 11),
         foe = battletest::MakeUnit(3, 12);
    player->type = 1;
    valet->type = 2;
    player->area = R(0, 0, 1, 1);
    valet->area = R(3, 3, 5, 5);
    foe->area = R(8, 8, 9, 9);
    std::vector<std::shared_ptr<battle::unit::unit_t>> units = {player, nullptr, valet, foe};
    battle::logic::units_without_player(units);
    EXPECT_EQ(units, (std::vector<std::shared_ptr<battle::unit::unit_t>>{nullptr, valet, foe}));
    battle::logic::units_outside(units, R(4, 4, 8, 8)); // overlaps the valet, touches the foe's corner only
    EXPECT_EQ(units, (std::vector<std::shared_ptr<battle::unit::unit_t>>{nullptr, foe}));

    const std::vector<grid_point> sorted = {{3, 0}, {1, 1}, {4, 1}, {4, 1}, {0, 2}};
    auto [first, last] = battle::logic::find_cell(sorted, {4, 1});
    EXPECT_EQ(first - sorted.begin(), 2);
    EXPECT_EQ(last - sorted.begin(), 4);
    auto none = battle::logic::find_cell(sorted, {2, 1});
    EXPECT_EQ(none.first, none.second);
}

} // namespace

} // namespace LogicHelpers_test
