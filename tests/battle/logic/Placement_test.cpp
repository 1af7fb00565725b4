// Unit placement on the floor: candidate cells with their exclusions and order, the choice of a cell with
// room balancing, facings, the generators' steps and the cached cells of blocking units and special objects.
#include "battle/logic/occupied_cells.h"
#include "battle/logic/placement.h"
#include "battle/stratum/floor_t.h"
#include "battle/system/btSystem.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "platform/win32/byteorder.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleFixture.h"
#include "tests/support/battle/FakeUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace Placement_test {

namespace {

using namespace quillon;
using namespace quillon::battle;
using stratum::grid_no;
using stratum::grid_point;
using stratum::grid_rect;

// Room 1 (x 1-5, y 1-5) and room 2 (x 7-10, y 1-5), each with a door at the bottom onto a corridor.
const std::vector<std::string> two_rooms = {
    "############", //
    "#11111#2222#", //
    "#11111#2222#", //
    "#11111#2222#", //
    "#11111#2222#", //
    "#11111#2222#", //
    "###+#####+##", //
    "#..........#", //
    "############", //
    "############", //
    "############", //
    "############", //
};

// Three rooms of 4 x 4 without doors.
const std::vector<std::string> three_rooms = {
    "##############", //
    "#1111#2222#333", //
    "#1111#2222#333", //
    "#1111#2222#333", //
    "#1111#2222#333", //
    "##############", //
};

class Placement : public battletest::BattleFixture {
  protected:
    void SetUp() override {
        BattleFixture::SetUp();
        stratum::release_floor();
        stratum::clear_grid_size();
        battle = MakeBattle();
    }
    void TearDown() override {
        battle.reset();
        stratum::release_floor();
        stratum::clear_grid_size();
        BattleFixture::TearDown();
    }
    void Build(const std::vector<std::string>& picture) {
        stratum::release_floor();
        ASSERT_TRUE(stratum::build_floor({}, nullptr, nullptr, floortest::picture_recipe(picture)));
    }
    // A unit of the given flag word standing on (x, y); its row's byte 70 is given. The player's flag makes
    // a player unit.
    std::shared_ptr<unit::unit_t> Stand(int32_t id, int32_t x, int32_t y, uint32_t type = 0x100,
                                        uint8_t byte70 = 0) {
        if (type & 0x01) {
            player_row[12] = 1;
            player_row[16] = 1;
            const std::array<uint32_t, 4> words{battle->seeds.x, battle->seeds.y, battle->seeds.z,
                                                battle->seeds.w};
            auto player = std::make_shared<unit::player_unit_t>(unit::make_unit_init(
                battle.get(), *battle->shared_counter, player_row.data(), {x, y}, 4, words, type));
            battle->units[player->id] = player;
            return player;
        }
        auto unit = battletest::MakeUnit(id, 500 + id);
        unit->row_bytes[70] = byte70;
        unit->area = grid_rect{{x, y}, {x + 1, y + 1}};
        unit->type = type;
        battle->units[id] = unit;
        return unit;
    }
    static grid_no At(int32_t x, int32_t y) { return stratum::cell_index_of(x, y); }
    // The cells of a rectangle's room cells in both rooms (rows 1-5) that placement keeps by default.
    static std::set<grid_no> Cells(const std::vector<grid_no>& v) { return {v.begin(), v.end()}; }
    static bool Near(grid_no c, grid_point p, int32_t d) {
        const grid_point q = stratum::cell_point(c);
        return std::abs(q.x - p.x) <= d && std::abs(q.y - p.y) <= d;
    }

    std::shared_ptr<system_t> battle;
    std::array<uint8_t, 76> player_row{};
};

TEST_F(Placement, RoomCellsLessTheBlocksAroundExits) {
    Build(two_rooms);
    const std::vector<grid_no> area = logic::placement_area(*battle, 0, false, false, true, nullptr);
    std::set<grid_no> expected;
    for (int32_t y = 1; y <= 5; ++y)
        for (int32_t x = 1; x <= 10; ++x)
            if (x != 6 && !(y == 5 && ((x >= 2 && x <= 4) || (x >= 8 && x <= 10))))
                expected.insert(At(x, y));
    EXPECT_EQ(area.size(), expected.size());
    EXPECT_EQ(Cells(area), expected);
    // Corridor cells: twelve, of which eight lie beside the doors.
    EXPECT_TRUE(logic::placement_area(*battle, 0, false, true, false, nullptr).empty());
    // Every walkable cell.
    EXPECT_EQ(logic::placement_area(*battle, 0, false, false, false, nullptr).size(), expected.size() + 4);
}

TEST_F(Placement, NineCellsAreTooFewTenAreEnough) {
    Build(two_rooms);
    Stand(1, 2, 2, 0x01); // the player, in room 1
    const grid_rect ten{{7, 3}, {10, 6}}, nine{{7, 1}, {11, 3}};
    const std::vector<grid_no> kept = logic::placement_area(*battle, 0, true, false, true, &ten);
    EXPECT_EQ(kept.size(), 10u);
    for (grid_no c : kept)
        EXPECT_GE(stratum::cell_point(c).x, 7) << "room 1 is the player's";
    EXPECT_TRUE(logic::placement_area(*battle, 0, true, false, true, &nine).empty());

    // A player in the corridor excludes room 1.
    battle->units.begin()->second->area = grid_rect{{5, 7}, {6, 8}};
    const std::vector<grid_no> from_corridor = logic::placement_area(*battle, 0, true, false, true, nullptr);
    EXPECT_EQ(from_corridor.size(), 17u);
    // Without the player room 1 is excluded as well.
    battle->units.clear();
    EXPECT_EQ(logic::placement_area(*battle, 0, true, false, true, nullptr).size(), 17u);
}

TEST_F(Placement, TheRadiusShrinksUntilTenCellsRemain) {
    Build(two_rooms);
    const grid_rect room1{{0, 0}, {6, 12}};
    struct Case {
        grid_point player;
        int32_t radius;
        size_t size;
        int32_t cleared; // no kept cell within this distance of the player
    };
    const Case cases[] = {
        {{10, 1}, 2, 13, 1}, // radius 2 leaves 8: radius 1
        {{8, 2}, 2, 16, 0},  // radius 2 and 1 leave too few: only the player's own cell
        {{8, 2}, 0, 17, -1}, // no radius
    };
    for (const Case& c : cases) {
        battle->units.clear();
        Stand(1, c.player.x, c.player.y, 0x01);
        const std::vector<grid_no> area =
            logic::placement_area(*battle, c.radius, false, false, true, &room1);
        EXPECT_EQ(area.size(), c.size) << c.player.x << "," << c.player.y << " r" << c.radius;
        for (grid_no cell : area)
            EXPECT_FALSE(c.cleared >= 0 && Near(cell, c.player, c.cleared));
        if (c.cleared >= 0) {
            EXPECT_TRUE(std::any_of(area.begin(), area.end(),
                                    [&](grid_no cell) { return Near(cell, c.player, c.cleared + 1); }));
        }
    }
    // Twelve cells (x 8-10, y 1-4): radius 1 leaves three, so only the player's own cell goes.
    battle->units.clear();
    Stand(1, 9, 2, 0x01);
    const grid_rect most{{0, 0}, {8, 12}};
    EXPECT_EQ(logic::placement_area(*battle, 0, false, false, true, &most).size(), 12u);
    EXPECT_EQ(logic::placement_area(*battle, 1, false, false, true, &most).size(), 11u);
}

TEST_F(Placement, OccupiedCellsComeFirstAndEachCallStepsTheGeneratorOnce) {
    Build(two_rooms);
    Stand(1, 2, 2);
    Stand(2, 8, 3);
    Stand(3, 9, 6); // a door cell: not a candidate
    for (int round = 0; round < 3; ++round) {
        Xorshift::xorshift_t<64> expected = battle->rng_locate;
        expected.next();
        const std::vector<grid_no> area = logic::placement_area(*battle, 0, false, false, true, nullptr);
        EXPECT_EQ(battle->rng_locate.state(), expected.state());
        ASSERT_EQ(area.size(), 39u);
        EXPECT_EQ(Cells({area.begin(), area.begin() + 2}), (std::set<grid_no>{At(2, 2), At(8, 3)}));
    }
    // The free cells are shuffled: two generator states give two orders of one set.
    const std::vector<grid_no> a = logic::placement_area(*battle, 0, false, false, true, nullptr);
    const std::vector<grid_no> b = logic::placement_area(*battle, 0, false, false, true, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(Cells(a), Cells(b));
}

TEST_F(Placement, AFreeCellIsTakenFromTheBackOfTheCandidates) {
    Build(two_rooms);
    std::array<uint8_t, 76> bytes{};
    bytes[12] = 1; // kind 1
    bytes[16] = 1; // size 1
    const info::unitinf_t row(bytes.data());
    Stand(1, 3, 3);

    // A set position is kept; only the facing is drawn.
    grid_point p{4, 4};
    int32_t facing = 8;
    Xorshift::xorshift_t<64> locate = battle->rng_locate;
    EXPECT_TRUE(logic::find_free_cell(*battle, row, p, facing, {At(1, 1)}, 0.0));
    EXPECT_EQ(p, (grid_point{4, 4}));
    EXPECT_EQ(facing, int32_t(Xorshift::uniform_below(locate, 8)));
    EXPECT_EQ(battle->rng_locate.state(), locate.state());

    // From the back: a wall and an occupied cell are passed over.
    p = stratum::unset_point;
    facing = 2;
    const Xorshift::xorshift_t<64> before = battle->rng_locate;
    EXPECT_TRUE(
        logic::find_free_cell(*battle, row, p, facing, {At(1, 1), At(2, 1), At(3, 3), At(6, 1)}, 0.0));
    EXPECT_EQ(p, (grid_point{2, 1}));
    EXPECT_EQ(facing, 2);
    EXPECT_EQ(battle->rng_locate.state(), before.state());

    // Nothing fits: false, the position stays unset.
    p = stratum::unset_point;
    EXPECT_FALSE(logic::find_free_cell(*battle, row, p, facing, {At(3, 3), At(0, 0)}, 0.0));
    EXPECT_EQ(p, stratum::unset_point);
    EXPECT_FALSE(logic::find_free_cell(*battle, row, p, facing, {}, 1.0));
}

TEST_F(Placement, RoomBalancingNeedsThreeRoomsAndADraw) {
    std::array<uint8_t, 76> bytes{};
    bytes[12] = 1;
    bytes[16] = 1;
    const info::unitinf_t row(bytes.data());

    // Two rooms: no draw, whatever the chance.
    Build(two_rooms);
    grid_point p = stratum::unset_point;
    int32_t facing = 0;
    Xorshift::xorshift_t<64> reloc = battle->rng_reloc;
    EXPECT_TRUE(logic::find_free_cell(*battle, row, p, facing, {At(1, 1), At(8, 1)}, 1.0));
    EXPECT_EQ(p, (grid_point{8, 1}));
    EXPECT_TRUE(
        logic::find_free_cell(*battle, row, p = stratum::unset_point, facing, {At(1, 1), At(8, 1)}, 0.5));
    EXPECT_EQ(battle->rng_reloc.state(), reloc.state());

    // Three rooms with units in rooms 1 and 2: the back cell of room 3 wins, whatever its place.
    Build(three_rooms);
    Stand(1, 1, 1);
    Stand(2, 6, 1);
    const std::vector<grid_no> candidates = {At(12, 2), At(2, 2), At(7, 2)};
    p = stratum::unset_point;
    EXPECT_TRUE(logic::find_free_cell(*battle, row, p, facing, candidates, 1.0));
    EXPECT_EQ(p, (grid_point{12, 2}));
    EXPECT_EQ(battle->rng_reloc.state(), reloc.state()) << "a sure chance draws nothing";
    // A chance of 0 does not balance.
    p = stratum::unset_point;
    EXPECT_TRUE(logic::find_free_cell(*battle, row, p, facing, candidates, 0.0));
    EXPECT_EQ(p, (grid_point{7, 2}));
    // A chance between draws from the relocation generator.
    Xorshift::xorshift_t<64> copy = battle->rng_reloc;
    const bool balanced = Xorshift::bernoulli(copy, 0.5);
    p = stratum::unset_point;
    EXPECT_TRUE(logic::find_free_cell(*battle, row, p, facing, candidates, 0.5));
    EXPECT_EQ(p, balanced ? (grid_point{12, 2}) : (grid_point{7, 2}));
    EXPECT_EQ(battle->rng_reloc.state(), copy.state());
}

TEST_F(Placement, LocateUnitFacesThreeOrFiveForFlaggedRows) {
    Build(two_rooms);
    std::array<uint8_t, 76> bytes{};
    bytes[12] = 1;
    bytes[16] = 1;
    bytes[73] = 1;
    for (int round = 0; round < 8; ++round) {
        grid_point p{3, 3};
        int32_t facing = -1;
        Xorshift::xorshift_t<64> expected = battle->rng_locate;
        const int32_t want = 3 + 2 * int32_t(expected.next() & 1);
        EXPECT_TRUE(logic::locate_unit(*battle, info::unitinf_t(bytes.data()), p, facing, 0, false, 0.0));
        EXPECT_EQ(facing, want);
        EXPECT_EQ(battle->rng_locate.state(), expected.state());
    }
    // Without a position: a room cell from the placement area, the facing kept.
    bytes[73] = 0;
    grid_point p = stratum::unset_point;
    int32_t facing = 6;
    EXPECT_TRUE(logic::locate_unit(*battle, info::unitinf_t(bytes.data()), p, facing, 0, false, 0.0));
    EXPECT_EQ(facing, 6);
    EXPECT_GE(stratum::cell_link_at(p), 0);
}

TEST_F(Placement, BlockingCellCachesAreBuiltOnceAndRebuiltWhenDropped) {
    Build(two_rooms);
    Stand(1, 4, 4, 0x100, 0x02);
    Stand(2, 2, 2, 0x100, 0x00);
    Stand(3, 1, 1, 0x100, 0x02);
    EXPECT_EQ(logic::blocking_unit_cells(*battle), (std::vector<grid_no>{At(1, 1), At(4, 4)}));
    Stand(4, 8, 2, 0x100, 0x02);
    EXPECT_EQ(logic::blocking_unit_cells(*battle).size(), 2u) << "cached";
    battle->blocking_cells[0].reset();
    EXPECT_EQ(logic::blocking_unit_cells(*battle), (std::vector<grid_no>{At(1, 1), At(8, 2), At(4, 4)}));

    std::array<uint8_t, 76> stop_row{}, other_row{};
    put_le_i32(stop_row.data(), 1015);
    put_le_i32(other_row.data(), 1017);
    battle->lowers.add_object(std::make_shared<unit::lower_t>(
        unit::lower_init_t{battle.get(), 10, stop_row.data(), nullptr, 9, 3}));
    battle->lowers.add_object(std::make_shared<unit::lower_t>(
        unit::lower_init_t{battle.get(), 11, other_row.data(), nullptr, 2, 3}));
    EXPECT_EQ(logic::special_object_cells(*battle), (std::vector<grid_no>{At(9, 3)}));
    EXPECT_TRUE(logic::touches_special_object(*battle, grid_rect{{9, 3}, {10, 4}}));
    EXPECT_TRUE(logic::touches_special_object(*battle, grid_rect{{8, 2}, {10, 4}}));
    EXPECT_FALSE(logic::touches_special_object(*battle, grid_rect{{2, 3}, {3, 4}}));
    EXPECT_FALSE(logic::touches_special_object(*battle, grid_rect{{5, 1}, {9, 3}}));
}

} // namespace

} // namespace Placement_test
