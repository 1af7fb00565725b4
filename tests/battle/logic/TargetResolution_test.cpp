// Skill target resolution on a drawn floor: the range choice (the normal attack, kind-106 substitutions),
// the special ranges' candidate cells, the object-centre range, the nearest-unit, line and farthest aims,
// the wall filter, and the target areas (random picks on the key's copy, the valet blocks, a hugging pair,
// the one-cell rule, per-cell mode, the fallback area and kind-104 substitutions).
#include "battle/logic/range_table.h"
#include "battle/logic/target_resolution.h"
#include "battle/logic/targets.h"
#include "battle/system/btSystem.h"
#include "battle/unit/hug_t.h"
#include "data/GameState.h"
#include "data/MasterRows.h"
#include "data/MasterTables.h"
#include "qlib/Xorshift.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <utility>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace TargetResolution_test {

namespace {

using namespace quillon::battle::logic;
using quillon::stratum::cell_rect;
using quillon::stratum::grid_point;
namespace unit = quillon::battle::unit;
namespace Xorshift = quillon::Xorshift;

constexpr int32_t walker = 0x20000011, big = 0x20000012, ilsa = 0x20000014, bram = 0x20000015;
constexpr int32_t crate = 0x02000001, barrel = 0x02000002;
constexpr int32_t skill_key = 0x22000100;
constexpr int32_t hostile = 0x20, friendly = 0x10, anyone = 0x30; // relation kinds in byte 84

class TargetResolution : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([{"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]},
                                        {"id": 536870930, "type": 1, "placement": 2, "stats": [10, 1, 1, 1]},
                                        {"id": 536870932, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]},
                                        {"id": 536870933, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]},
                                        {"id": 33554433, "type": 6}, {"id": 33554434, "type": 6}])");
        // 1: the eight neighbours; 2: two cells east and a knight's move; 3: one cell north; 4: the cell
        // itself; 10: radius 3, aimed at the nearest unit; 11: a line east aimed along it; 12: aimed at the
        // farthest cell; 13: a few cells east; 14: two cells east of the user; 20: a cell and its east
        // neighbour; 21: a cell, its east neighbour and a knight's move; 0x220000F1: the normal attack's
        // eight neighbours.
        files.set(u"btRange", testsupport::tagged_from_json(R"({
            "1": {"1": [0, [-1, -1, 0, -1, 1, -1, -1, 0, 1, 0, -1, 1, 0, 1, 1, 1]]},
            "2": {"1": [0, [1, 0, 2, 0, 1, 2]]},
            "3": {"1": [0, [0, -1]]},
            "4": {"1": [0, [0, 0]]},
            "10": {"1": [256, [-3, -3, -2, -3, -1, -3, 0, -3, 1, -3, 2, -3, 3, -3,
                                -3, -2, -2, -2, -1, -2, 0, -2, 1, -2, 2, -2, 3, -2,
                                -3, -1, -2, -1, -1, -1, 0, -1, 1, -1, 2, -1, 3, -1,
                                -3, 0, -2, 0, -1, 0, 1, 0, 2, 0, 3, 0,
                                -3, 1, -2, 1, -1, 1, 0, 1, 1, 1, 2, 1, 3, 1,
                                -3, 2, -2, 2, -1, 2, 0, 2, 1, 2, 2, 2, 3, 2,
                                -3, 3, -2, 3, -1, 3, 0, 3, 1, 3, 2, 3, 3, 3]]},
            "11": {"1": [16384, [1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0]]},
            "12": {"1": [8192, [1, 0, 0, 3, 3, 0, -3, 0]]},
            "13": {"1": [0, [1, 0, 2, 0, 4, 0, 3, 1, 2, 2]]},
            "14": {"1": [0, [2, 0, 2, 1]]},
            "20": {"1": [0, [0, 0, 1, 0]]},
            "21": {"1": [0, [0, 0, 1, 0, 2, 1]]},
            "570425585": {"1": [0, [-1, -1, 0, -1, 1, -1, -1, 0, 1, 0, -1, 1, 0, 1, 1, 1]]}})"));
        rangeinf_t::reset_table();
        UsePictureFloor({"################", // a room at x 1..8, y 1..4; a door at (9, 2); a passage block at
                         "#11111111#.....#", // x 10..14, y 1..3 with a wall at (12, 2)
                         "#11111111+..#..#", //
                         "#11111111#.....#", //
                         "#11111111#######", //
                         "################"});
    }
    void TearDown() override {
        clear_meddling_stack();
        rangeinf_t::reset_table();
        BattleBench::TearDown();
    }

    // A skill row: key, range id (word 3), area id (word 4), byte 84 and further bytes at their offsets.
    const uint8_t* Skill(int32_t range_id, int32_t area_id, uint8_t byte84,
                         std::initializer_list<std::pair<size_t, uint8_t>> bytes = {}) {
        auto& row = skills_.emplace_back();
        row.fill(0);
        std::memcpy(row.data(), &skill_key, 4);
        std::memcpy(row.data() + 12, &range_id, 4);
        std::memcpy(row.data() + 16, &area_id, 4);
        row[84] = byte84;
        for (auto [at, value] : bytes)
            row[at] = value;
        return row.data();
    }
    // Gives the unit a passive row of a kind with words 4 to 7.
    void Grant(battletest::BenchUnit& u, int32_t kind, std::array<int32_t, 4> words) {
        auto& row = passives_.emplace_back();
        row.fill(0);
        std::memcpy(row.data() + 12, &kind, 4);
        std::memcpy(row.data() + 16, words.data(), 16);
        u.skill_table.add({0, int32_t(passives_.size()), row.data()}, 1);
        u.invalidate_caches();
    }
    // The player-side actor (no line-only rule) at a cell facing a direction.
    std::shared_ptr<battletest::BenchUnit> Actor(int32_t x, int32_t y, int32_t dir = 2,
                                                 uint32_t type = 0x01) {
        auto u = AddUnit(walker, x, y, type);
        u->dir = dir;
        return u;
    }
    resolved_targets_t Resolve(const uint8_t* row, unit::unit_t& actor, bool fallback = false,
                               const range_choice_t* choice = nullptr, bool any_side = false) {
        const int32_t area_id = quillon::info::skillinf_t(row).i32(16);
        return resolve_skill_targets(row, choice, (row[84] & 0x40) != 0, actor, actor.dir, fallback, any_side,
                                     false, area_key_t::of(area_id));
    }
    static range_choice_t Choice(int32_t range_id, bool all_offsets = false) {
        range_choice_t choice;
        choice.range_id = range_id;
        choice.all_offsets = all_offsets;
        return choice;
    }

    std::deque<std::array<uint8_t, 88>> skills_;
    std::deque<std::array<uint8_t, 48>> passives_;
};

cell_list_t Cells(std::initializer_list<grid_point> cells) {
    return cell_list_t(cells);
}

TEST_F(TargetResolution, TheRangeChoice) {
    auto actor = Actor(3, 2);
    // Range id 0x22FFFFFF takes the normal attack's range: the eight neighbours.
    const resolved_targets_t attack = Resolve(Skill(0x22FFFFFF, 0, hostile), *actor);
    EXPECT_EQ(attack.cells, Cells({{2, 1}, {3, 1}, {4, 1}, {2, 2}, {4, 2}, {2, 3}, {3, 3}, {4, 3}}));
    EXPECT_TRUE(attack.undirected_cells);

    // Kind 106: a row of another skill changes nothing; of two matching rows the first counts.
    const uint8_t* row = Skill(1, 0, hostile);
    Grant(*actor, 106, {skill_key + 1, 3, 0, 0});
    EXPECT_EQ(Resolve(row, *actor).cells.size(), 8u);
    Grant(*actor, 106, {skill_key, 3, 0, 0});
    Grant(*actor, 106, {skill_key, 2, 0, 0});
    int32_t first = 0;
    actor->any_passive_if(106, [&](const uint8_t* p) {
        first =
            quillon::info::passiveinf_t(p).i32(16) == skill_key ? quillon::info::passiveinf_t(p).i32(20) : 0;
        return first != 0;
    });
    EXPECT_EQ(Resolve(row, *actor).cells, first == 3 ? Cells({{3, 1}}) : Cells({{4, 2}, {5, 2}, {4, 4}}))
        << "the first row visited counts";

    // A third value of 1 lets a line-only user keep the full list of the substituted range.
    auto valet = Actor(2, 1, 2, 0x02);
    Grant(*valet, 106, {skill_key, 2, 0, 0});
    EXPECT_EQ(Resolve(row, *valet).cells, Cells({{3, 1}, {4, 1}})) << "the knight's move is off the lines";
    auto other = Actor(2, 1, 2, 0x02);
    Grant(*other, 106, {skill_key, 2, 1, 0});
    EXPECT_EQ(Resolve(row, *other).cells, Cells({{3, 1}, {4, 1}, {3, 3}}));

    // A given choice is taken as it stands.
    const range_choice_t given = Choice(3);
    EXPECT_EQ(Resolve(Skill(1, 0, hostile), *Actor(5, 3), false, &given).cells, Cells({{5, 2}}));
}

TEST_F(TargetResolution, TheSpecialRangesCandidateCells) {
    // Every open cell: 32 in the room, the door and 14 in the passage.
    auto actor = AddUnit(big, 2, 2, 0x100);
    const resolved_targets_t floor = Resolve(Skill(0x220000F0, 0, hostile), *actor);
    EXPECT_EQ(floor.cells.size(), 47u);
    EXPECT_TRUE(std::is_sorted(floor.cells.begin(), floor.cells.end(), [](grid_point a, grid_point b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    }));
    EXPECT_TRUE(floor.undirected_cells);
    // All but the four cells of a 2 x 2 actor.
    const resolved_targets_t others = Resolve(Skill(0x220000F5, 0, hostile), *actor);
    EXPECT_EQ(others.cells.size(), 43u);
    for (grid_point p : {grid_point{2, 2}, {3, 2}, {2, 3}, {3, 3}})
        EXPECT_EQ(std::count(others.cells.begin(), others.cells.end(), p), 0) << p.x << "," << p.y;
    // The dungeon record keeps no cell set.
    const resolved_targets_t kept = Resolve(Skill(0x220000FB, 0, hostile), *actor);
    EXPECT_TRUE(kept.cells.empty());
    EXPECT_TRUE(kept.undirected_cells);

    // The valets' low corners in (y, x) order; the player's added; only the living ones.
    auto player = AddPlayer(walker, 7, 4);
    auto first = AddValet(ilsa, 6, 3);
    auto second = AddValet(bram, 5, 1);
    for (auto v : {first, second})
        Battle().register_object(v);
    first->set_life(0.0);
    EXPECT_EQ(Resolve(Skill(0x220000F8, 0, hostile), *actor).cells, Cells({{5, 1}, {6, 3}}));
    EXPECT_EQ(Resolve(Skill(0x220000FA, 0, hostile), *actor).cells, Cells({{5, 1}, {6, 3}, {7, 4}}));
    EXPECT_EQ(Resolve(Skill(0x220000FC, 0, hostile), *actor).cells, Cells({{5, 1}}));
}

TEST_F(TargetResolution, TheCellUnderTheObjectsCentre) {
    auto actor = Actor(1, 1);
    const uint8_t* row = Skill(0x220000FD, 0, hostile);
    AddLower(barrel, 3, 1);
    const resolved_targets_t none = Resolve(row, *actor);
    EXPECT_TRUE(none.cells.empty());
    EXPECT_FALSE(none.undirected_cells);
    Grant(*actor, 164, {skill_key, crate, 1, 0});
    EXPECT_TRUE(Resolve(row, *actor).cells.empty()) << "no crate lies on the floor";
    // Points (3.5, 1.5), (3.5, 2.5), (4.5, 3.5): the centre (3.83, 2.5) truncates to (3, 2).
    for (grid_point p : {grid_point{3, 1}, {3, 2}, {4, 3}})
        AddLower(crate, p.x, p.y);
    const resolved_targets_t found = Resolve(row, *actor);
    EXPECT_EQ(found.cells, Cells({{3, 2}}));
    EXPECT_TRUE(found.undirected_cells);
    // A third value other than 1 names no object.
    auto plain = Actor(1, 1);
    Grant(*plain, 164, {skill_key, crate, 2, 0});
    EXPECT_TRUE(Resolve(row, *plain).cells.empty());

    // The skill's own rows (target mask bit 51, value 0), and the area keeping cells with an object
    // (bit 50, kind-163 rows of the actor otherwise).
    SetTable(u"btPassive", "passive",
             R"([{"source_id": 570425600, "passive_id": 1, "kind": 164, "second": 33554433,
                  "unread24": "0100000000000000"}])");
    const uint8_t* own = Skill(0x220000FD, 0x220000FD, hostile, {{78, 0x08}});
    auto bare = Actor(1, 1);
    EXPECT_EQ(Resolve(own, *bare).cells, Cells({{3, 2}}));
    auto picky = Actor(1, 1);
    Grant(*picky, 164, {skill_key, crate, 1, 0});
    Grant(*picky, 163, {skill_key, barrel, 1, 0});
    const resolved_targets_t kept = Resolve(Skill(0x220000FD, 0x220000FD, hostile), *picky);
    ASSERT_EQ(kept.areas.size(), 1u);
    EXPECT_TRUE(kept.areas[0].cells.empty()) << "no barrel on (3, 2)";
    auto crates = Actor(1, 1);
    Grant(*crates, 164, {skill_key, crate, 1, 0});
    Grant(*crates, 163, {skill_key, crate, 1, 0});
    EXPECT_EQ(Resolve(Skill(0x220000FD, 0x220000FD, hostile), *crates).areas[0].cells, Cells({{3, 2}}));
}

TEST_F(TargetResolution, AimingAtTheNearestUnit) {
    const uint8_t* row = Skill(10, 4, hostile);
    // No unit: the candidate cell nearest to the actor, the first of four in list order.
    auto alone = Actor(3, 2, 0);
    const resolved_targets_t empty = Resolve(row, *alone, true);
    EXPECT_TRUE(empty.nearest_unit_aim);
    ASSERT_EQ(empty.areas.size(), 1u);
    EXPECT_EQ(empty.areas[0].aim, cell_rect({3, 1}));
    EXPECT_TRUE(empty.areas[0].units.empty());
    Battle().units.erase(alone->id);

    struct Case {
        const char* name;
        int32_t dir;
        grid_point first, second; // enemy cells in map order; second unset for one enemy
        bool first_big;
        grid_point aim;
    };
    const Case cases[] = {
        {"equal distances: the first in map order", 0, {5, 2}, {1, 2}, false, {5, 2}},
        {"equal distances, the other order", 0, {1, 2}, {5, 2}, false, {1, 2}},
        {"the facing ray enters a 2 x 2 unit", 3, {4, 2}, quillon::stratum::unset_point, true, {4, 3}},
        {"the ray misses: the unit's nearest cell", 6, {4, 2}, quillon::stratum::unset_point, true, {4, 2}},
        {"a 2 x 2 unit beside the ray", 2, {5, 3}, quillon::stratum::unset_point, true, {5, 3}},
    };
    for (const Case& c : cases) {
        auto actor = Actor(3, 2, c.dir);
        auto a = AddUnit(c.first_big ? big : walker, c.first.x, c.first.y, 0x100);
        std::shared_ptr<battletest::BenchUnit> b;
        if (c.second.x != quillon::stratum::unset_coord)
            b = AddUnit(walker, c.second.x, c.second.y, 0x100);
        const resolved_targets_t r = Resolve(row, *actor, true);
        ASSERT_FALSE(r.areas.empty()) << c.name;
        EXPECT_EQ(r.areas[0].aim, cell_rect(c.aim)) << c.name;
        ASSERT_EQ(r.areas[0].units.size(), 1u) << c.name;
        EXPECT_EQ(r.areas[0].units[0], a) << c.name;
        EXPECT_EQ(current_meddling()->first, 0) << "the held record is let go: " << c.name;
        for (auto u : {std::static_pointer_cast<unit::unit_t>(actor),
                       std::static_pointer_cast<unit::unit_t>(a), std::static_pointer_cast<unit::unit_t>(b)})
            if (u)
                Battle().units.erase(u->id);
    }

    // A hidden enemy counts once a unit was found: the record of treatment 3 is held meanwhile.
    auto actor = Actor(3, 2, 0);
    auto seen = AddUnit(walker, 6, 2, 0x100);
    auto hidden = AddUnit(walker, 4, 2, 0x100);
    hidden->inactive = true;
    const resolved_targets_t r = Resolve(row, *actor, true);
    ASSERT_FALSE(r.areas.empty());
    EXPECT_EQ(r.areas[0].aim, cell_rect({4, 2}));
    (void)seen;
}

TEST_F(TargetResolution, LineFarthestAndWallFilteredCells) {
    // Along a line: cut at the first closed cell, the last open one kept.
    const resolved_targets_t room = Resolve(Skill(11, 0, hostile), *Actor(1, 1), true);
    EXPECT_TRUE(room.line_aim);
    EXPECT_EQ(room.cells, Cells({{7, 1}}));
    EXPECT_EQ(room.areas[0].aim, cell_rect({7, 1}));
    EXPECT_EQ(Resolve(Skill(11, 0, hostile), *Actor(10, 2)).cells, Cells({{11, 2}}));
    const resolved_targets_t walled = Resolve(Skill(11, 0, hostile), *Actor(11, 2), true);
    EXPECT_TRUE(walled.line_aim);
    EXPECT_TRUE(walled.cells.empty()) << "the nearest cell is a wall";

    // The first of three farthest cells in list order (the offsets by row, then column): (1, 1) before
    // (7, 1) and (4, 4).
    const resolved_targets_t far = Resolve(Skill(12, 0, hostile), *Actor(4, 1), true);
    EXPECT_FALSE(far.line_aim);
    EXPECT_EQ(far.areas[0].aim, cell_rect({1, 1}));
    EXPECT_EQ(far.cells.size(), 4u) << "the farthest aim keeps every cell";

    // The wall filter of a line-only valet: walls and cells behind a wall on a line through its corner go;
    // an off-line cell stays though walls lie between.
    const range_choice_t all = Choice(13, true);
    const uint8_t* row = Skill(13, 0, hostile);
    EXPECT_EQ(Resolve(row, *Actor(10, 2, 2, 0x02), false, &all).cells, Cells({{11, 2}, {13, 3}}));
    EXPECT_EQ(Resolve(row, *Actor(10, 2, 2, 0x01), false, &all).cells.size(), 5u)
        << "the player is not filtered";
    auto watched = AddUnit(walker, 1, 4, 0x100);
    Battle().watch_list.push_back(watched);
    EXPECT_EQ(Resolve(row, *Actor(10, 2, 2, 0x02), false, &all).cells.size(), 5u) << "a watched unit lives";
    watched->life_value = 0.0;
    EXPECT_EQ(Resolve(row, *Actor(10, 2, 2, 0x02), false, &all).cells.size(), 2u);
    EXPECT_TRUE(Battle().watch_list.empty());
}

TEST_F(TargetResolution, RandomCellsComeFromTheKeysCopy) {
    auto actor = Actor(3, 2);
    auto a = AddUnit(walker, 2, 1, 0x100);
    auto b = AddUnit(walker, 4, 3, 0x100);
    auto c = AddUnit(walker, 4, 1, 0x100);
    const uint8_t* row = Skill(1, 0x220000F7, hostile);
    area_key_t key{0x220000F7, 0x123456789ABCDEFull};
    const resolved_targets_t once =
        resolve_skill_targets(row, nullptr, false, *actor, 2, false, false, false, key);
    ASSERT_EQ(once.areas.size(), 1u);
    ASSERT_EQ(once.areas[0].cells.size(), 1u);
    // The picked cell is a unit's: four steps on a copy of the key, then the draw below the count.
    Xorshift::xorshift_t<64> draw = Xorshift::xorshift_t<64>::from_state(key.state);
    draw.discard(4);
    const cell_list_t units_cells{{2, 1}, {4, 1}, {4, 3}};
    EXPECT_EQ(once.areas[0].cells[0], units_cells[Xorshift::uniform_below(draw, 3)]);
    EXPECT_EQ(once.areas[0].aim, cell_rect(once.areas[0].cells[0]));
    for (int i = 0; i < 3; ++i) {
        const resolved_targets_t again =
            resolve_skill_targets(row, nullptr, false, *actor, 2, false, false, false, key);
        EXPECT_EQ(again.areas[0].cells, once.areas[0].cells);
    }
    EXPECT_EQ(key.state, 0x123456789ABCDEFull);
    // Area 0x220000F6 draws over every candidate cell.
    const resolved_targets_t any =
        resolve_skill_targets(Skill(1, 0x220000F6, hostile), nullptr, false, *actor, 2, false, false, false,
                              area_key_t{0x220000F6, key.state});
    const cell_list_t neighbours{{2, 1}, {3, 1}, {4, 1}, {2, 2}, {4, 2}, {2, 3}, {3, 3}, {4, 3}};
    Xorshift::xorshift_t<64> eight = Xorshift::xorshift_t<64>::from_state(key.state);
    eight.discard(4);
    EXPECT_EQ(any.areas[0].cells, Cells({neighbours[Xorshift::uniform_below(eight, 8)]}));
    (void)a;
    (void)b;
}

TEST_F(TargetResolution, BlocksAroundTheValetsCorners) {
    auto actor = Actor(1, 1, 2, 0x100);
    auto wide = AddValet(ilsa, 3, 2);
    wide->area = {{3, 2}, {5, 4}};
    Battle().register_object(wide);
    auto player = AddPlayer(walker, 7, 1);
    // Range 0x220000FA gives the player's corner too; only the valet's corner is the centre of a block.
    const resolved_targets_t r = Resolve(Skill(0x220000FA, 0x220000F9, friendly), *actor);
    ASSERT_EQ(r.areas.size(), 1u);
    EXPECT_EQ(r.areas[0].cells,
              Cells({{2, 1}, {3, 1}, {4, 1}, {2, 2}, {3, 2}, {4, 2}, {2, 3}, {3, 3}, {4, 3}}));
    ASSERT_EQ(r.areas[0].units.size(), 1u);
    EXPECT_EQ(r.areas[0].units[0], wide);
    (void)player;
}

TEST_F(TargetResolution, AreasFromUnits) {
    // A holder standing on the unit it holds is one area with it; a third unit has its own.
    auto actor = Actor(3, 2);
    auto holder = AddUnit(walker, 4, 2, 0x100);
    auto held = AddUnit(walker, 4, 2, 0x02);
    auto third = AddUnit(walker, 4, 3, 0x100);
    unit::make_hug(*holder, *held);
    holder->area = held->area;
    const resolved_targets_t pair = Resolve(Skill(1, 0, anyone), *actor);
    ASSERT_EQ(pair.areas.size(), 2u);
    EXPECT_EQ(pair.areas[0].units, (std::vector<std::shared_ptr<unit::unit_t>>{holder, held}));
    EXPECT_EQ(pair.areas[0].aim, held->area);
    EXPECT_EQ(pair.areas[1].units, (std::vector<std::shared_ptr<unit::unit_t>>{third}));
    EXPECT_EQ(pair.areas[1].cells, Cells({{4, 3}}));
}

TEST_F(TargetResolution, TheOneCellRuleAndTheFallbackArea) {
    auto actor = Actor(2, 2);
    auto enemy = AddUnit(walker, 4, 1, 0x100);
    // Area 20 at (3, 1) reaches the enemy at (4, 1), which does not stand on (3, 1).
    const uint8_t* row = Skill(1, 20, hostile);
    EXPECT_TRUE(Resolve(row, *actor).areas.empty());
    const range_choice_t single = Choice(0x220000F1);
    const resolved_targets_t made = Resolve(row, *actor, false, &single);
    ASSERT_EQ(made.areas.size(), 1u);
    EXPECT_EQ(made.areas[0].aim, cell_rect({3, 1}));
    EXPECT_EQ(made.areas[0].cells, Cells({{3, 1}, {4, 1}}));
    // With the fallback on, the unit's reach alone makes the area.
    EXPECT_EQ(Resolve(row, *actor, true).areas.size(), 1u);

    // Area 0x220000F1 without a unit in reach: one area of the aim cell with the fallback, none without.
    Battle().units.erase(enemy->id);
    const uint8_t* plain = Skill(1, 0x220000F1, hostile);
    EXPECT_TRUE(Resolve(plain, *actor).areas.empty());
    Xorshift::global_state = {};
    const resolved_targets_t aimed = Resolve(plain, *actor, true);
    ASSERT_EQ(aimed.areas.size(), 1u);
    EXPECT_TRUE(aimed.areas[0].units.empty());
    const grid_point aim = aimed.areas[0].aim.low;
    EXPECT_EQ(std::abs(aim.x - 2) + std::abs(aim.y - 2), 1) << "one of the four nearest cells";

    // An area id without a range entry: one area aimed by the pick, without units, even beside a unit.
    AddUnit(walker, 3, 2, 0x100);
    const resolved_targets_t missing = Resolve(Skill(1, 0x22000999, hostile), *actor, true);
    ASSERT_EQ(missing.areas.size(), 1u);
    EXPECT_TRUE(missing.areas[0].units.empty());
    EXPECT_TRUE(Resolve(Skill(1, 0x22000999, hostile), *actor).areas.empty());
}

TEST_F(TargetResolution, PerCellModeAndAreaSubstitution) {
    // Per-cell mode: a 2 x 2 unit over both candidate cells gives two equal areas.
    auto actor = Actor(2, 2, 0);
    Grant(*actor, 26, {0, 0, 0, 0});
    auto wide = AddUnit(big, 4, 2, 0x100);
    const resolved_targets_t two = Resolve(Skill(14, 0, hostile), *actor, true, nullptr, true);
    ASSERT_EQ(two.areas.size(), 2u);
    for (const target_area_t& area : two.areas) {
        EXPECT_EQ(area.aim, wide->area);
        EXPECT_EQ(area.units, (std::vector<std::shared_ptr<unit::unit_t>>{wide}));
    }
    // Facing east, only the cell straight ahead is used.
    actor->dir = 2;
    EXPECT_EQ(Resolve(Skill(14, 0, hostile), *actor, true, nullptr, true).areas.size(), 1u);
    // Without the kind-26 passive the unit is one area.
    auto plain = Actor(2, 2, 0);
    EXPECT_EQ(Resolve(Skill(14, 0, hostile), *plain, true, nullptr, true).areas.size(), 1u);

    // Kind 104 substitutes the area; a third value of 0 takes its line-only offsets.
    Battle().units.erase(wide->id);
    AddUnit(walker, 2, 1, 0x100);
    auto lined = Actor(2, 2);
    Grant(*lined, 104, {skill_key, 21, 0, 0});
    const uint8_t* row = Skill(3, 0x22000999, hostile);
    const resolved_targets_t line = Resolve(row, *lined);
    ASSERT_EQ(line.areas.size(), 1u);
    EXPECT_EQ(line.areas[0].cells, Cells({{2, 1}, {3, 1}}));
    auto full = Actor(2, 2);
    Grant(*full, 104, {skill_key, 21, 1, 0});
    const resolved_targets_t whole = Resolve(row, *full);
    ASSERT_EQ(whole.areas.size(), 1u);
    EXPECT_EQ(whole.areas[0].cells, Cells({{2, 1}, {3, 1}, {4, 2}}));
}

TEST_F(TargetResolution, TheCallersForms) {
    auto actor = Actor(3, 2);
    auto enemy = AddUnit(walker, 4, 2, 0x100);
    // The command form folds area 0x220000F7 into the whole floor and keeps the fallback on.
    const resolved_targets_t command = resolve_command_targets(Skill(1, 0x220000F7, hostile), *actor, 2);
    ASSERT_EQ(command.areas.size(), 1u);
    EXPECT_EQ(command.areas[0].cells.size(), 8u);
    EXPECT_EQ(command.areas[0].units, (std::vector<std::shared_ptr<unit::unit_t>>{enemy}));
    const resolved_targets_t keyed =
        resolve_targets_with_key(Skill(1, 0, hostile), area_key_t::of(0), *actor, 2, false, false);
    ASSERT_EQ(keyed.areas.size(), 1u);
    EXPECT_EQ(keyed.areas[0].aim, enemy->area);
    EXPECT_EQ(area_key_t::of(0).state, 0u);
    EXPECT_EQ(area_key_t::of(5).state, 88172645463325252ull);
    EXPECT_TRUE(resolve_command_targets(nullptr, *actor, 2).areas.empty());
}

// The demo's skills on a room of the demo battle's units: the player faces north from (4, 5).
class DemoSkillTargets : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        UseDemoTables();
        UseDemoRanges();
        quillon::data::status().get().hp = 30.0;
        UsePictureFloor({"###########", "#111111111#", "#111111111#", "#111111111#", "#111111111#",
                         "#111111111#", "#111111111#", "###########"});
        player = AddPlayer(0x20000001, 4, 5);
        player->dir = 0;
        valet = AddValet(0x20000002, 2, 5);
        Battle().register_object(valet);
        north = AddEnemy(0x20001001, 4, 1, 2);
        east = AddEnemy(0x20001001, 7, 3, 2);
    }
    void TearDown() override {
        rangeinf_t::reset_table();
        BattleBench::TearDown();
    }
    resolved_targets_t Use(int32_t skill) {
        auto [first, last] = quillon::info::skill_table().equal_range(skill);
        EXPECT_NE(first, last) << skill;
        const uint8_t* row = first == last ? nullptr : (*first).data();
        return resolve_targets_with_key(row, area_key_t::of(row ? quillon::info::skillinf_t(row).i32(16) : 0),
                                        *player, player->dir, true, false);
    }
    using units_t = std::vector<std::shared_ptr<unit::unit_t>>;
    std::shared_ptr<unit::player_unit_t> player;
    std::shared_ptr<unit::valet_unit_t> valet;
    std::shared_ptr<unit::enemy_unit_t> north, east;
};

TEST_F(DemoSkillTargets, EachSkillPicksItsCells) {
    // The quake covers the room's 54 cells and both enemies.
    const resolved_targets_t quake = Use(0x22000009);
    ASSERT_EQ(quake.areas.size(), 1u);
    EXPECT_EQ(quake.areas[0].cells.size(), 54u);
    EXPECT_EQ(quake.areas[0].units, (units_t{north, east}));
    // The scatter lands on one enemy's cell.
    const resolved_targets_t scatter = Use(0x2200000A);
    EXPECT_EQ(scatter.cells.size(), 1u);
    ASSERT_EQ(scatter.areas.size(), 1u);
    ASSERT_EQ(scatter.areas[0].units.size(), 1u);
    EXPECT_EQ(scatter.areas[0].cells, Cells({scatter.areas[0].units[0]->area.low}));
    // The rally covers the block around the valet.
    const resolved_targets_t rally = Use(0x2200000B);
    ASSERT_EQ(rally.areas.size(), 1u);
    EXPECT_EQ(rally.areas[0].cells.size(), 9u);
    EXPECT_EQ(rally.areas[0].units, (units_t{valet}));
    // The lance runs north to the wall and hits the enemy there; the far shot aims at the farthest cell.
    const resolved_targets_t lance = Use(0x2200000C);
    EXPECT_TRUE(lance.line_aim);
    EXPECT_EQ(lance.cells, Cells({{4, 1}}));
    ASSERT_EQ(lance.areas.size(), 1u);
    EXPECT_EQ(lance.areas[0].units, (units_t{north}));
    const resolved_targets_t far = Use(0x2200000D);
    ASSERT_EQ(far.areas.size(), 1u);
    EXPECT_EQ(far.areas[0].aim, cell_rect({4, 1}));
    EXPECT_EQ(far.areas[0].cells, Cells({{4, 0}, {3, 1}, {4, 1}, {5, 1}, {4, 2}}));
    EXPECT_EQ(far.areas[0].units, (units_t{north}));
}

TEST_F(DemoSkillTargets, TheDisarmingConditionBarsTheNormalAttack) {
    auto u = AddUnit(0x20001001, 6, 6, 0x100);
    EXPECT_EQ(u->bar_word(), 0u);
    u->GiveCondition(0x24000002);
    EXPECT_EQ(u->bar_word(), 0x0100u);
}

} // namespace

} // namespace TargetResolution_test
