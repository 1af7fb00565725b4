// Movement rules on a drawn floor: standing, stepping (no corner cutting, the party's order), the chosen
// direction when the wanted one is blocked, the entry test of a row, the square spiral with its free-cell
// searches, the side-step and back-step evaluators, the kind-84 pick and the warp's relocation.
#include "battle/logic/spiral.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/step_evaluators.h"
#include "data/GameState.h"
#include "data/KeyedStreams.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <set>

namespace MovementRules_test {

namespace {

using namespace quillon::battle::logic;
using quillon::stratum::grid_point;
namespace unit = quillon::battle::unit;

constexpr int32_t walker = 0x20000011, object_row = 0x20000013, entering = 0x20000014, wide = 0x20000015;

class MovementRules : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([{"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]},
                                        {"id": 536870931, "type": 1, "placement": 1, "flags70": 2},
                                        {"id": 536870932, "type": 1, "placement": 1, "unit_flags": 128},
                                        {"id": 536870933, "type": 1, "placement": 2, "stats": [10, 1, 1, 1]},
                                        {"id": 33554433, "type": 6}])");
        UsePictureFloor({"##########", // room 1 at x 1..3, y 1..3; its door at (4, 2)
                         "#111#....#", //
                         "#111+.##.#", //
                         "#111#.#..#", //
                         "##########"});
    }
    // A passive row of a kind with value words and a rate.
    const uint8_t* PassiveRow(int32_t kind, int32_t value, int32_t value2 = 0, float rate = 0.0f) {
        auto& row = rows_.emplace_back();
        row.fill(0);
        std::memcpy(row.data() + 12, &kind, 4);
        std::memcpy(row.data() + 16, &value, 4);
        std::memcpy(row.data() + 20, &value2, 4);
        std::memcpy(row.data() + 32, &rate, 4);
        return row.data();
    }
    void Grant(battletest::BenchUnit& u, const uint8_t* row) {
        u.skill_table.add({0, 0, row}, 1);
        u.invalidate_caches();
    }
    std::deque<std::array<uint8_t, 48>> rows_; // stable addresses
};

TEST_F(MovementRules, DiagonalStepsMayNotCutAWallsCorner) {
    auto in_room = AddUnit(walker, 1, 1, 0x100);
    EXPECT_TRUE(can_step(*in_room, 3, 1)); // both side cells open
    auto in_corridor = AddUnit(walker, 8, 2, 0x100);
    EXPECT_TRUE(area_passable({{7, 3}, {8, 4}}));
    EXPECT_FALSE(can_step(*in_corridor, 5, 1)); // (7, 2) is a wall
    EXPECT_TRUE(can_step(*in_corridor, 4, 1));
    EXPECT_FALSE(can_step(*in_corridor, 2, 1)); // off into the wall
    EXPECT_FALSE(area_passable({{9, 1}, {11, 2}}));
    EXPECT_TRUE(area_passable({{3, 3}, {3, 3}}));
}

TEST_F(MovementRules, ThePlayerPassesValetsAndThePartyOrder) {
    auto player = AddPlayer(walker, 1, 1);
    auto valet = AddValet(walker, 2, 1);
    auto enemy = AddEnemy(walker, 3, 1);
    EXPECT_TRUE(can_stand_at(*player, 1, {2, 1}));
    EXPECT_FALSE(can_stand_at(*player, 1, {3, 1}));
    EXPECT_TRUE(can_stand_at(*player, 2, {3, 1})); // terrain only
    // A valet in a hug blocks the player.
    auto holder = AddEnemy(walker, 2, 2);
    auto record = unit::make_hug(*holder, *valet);
    EXPECT_FALSE(can_stand_at(*player, 1, {2, 1}));
    record.reset();
    unit::end_hug(valet->hug);

    // Valets in the party's order: the earlier may step into the later one's cell, not the other way.
    auto first = AddValet(walker, 1, 3);
    auto second = AddValet(walker, 2, 3);
    Battle().object_keys[first->id] = {1, false};
    Battle().object_keys[second->id] = {2, false};
    EXPECT_TRUE(can_stand_at(*first, 0, {2, 3}));
    EXPECT_FALSE(can_stand_at(*second, 0, {1, 3}));
    EXPECT_TRUE(can_stand_at(*player, 0, {1, 3})); // the player comes first
    second->get_log().turn_flag = true;            // a valet that acted this turn holds its cell
    EXPECT_FALSE(can_stand_at(*first, 0, {2, 3}));
    (void)enemy;
}

TEST_F(MovementRules, HiddenBlockersAreNoted) {
    auto player = AddPlayer(walker, 1, 1);
    auto hidden = AddEnemy(walker, 2, 1);
    hidden->tracked = true;
    hidden->get_ai()->hidden = true;
    blocker_map_t blockers{7, nullptr};
    ASSERT_TRUE(hidden->is_hidden());
    EXPECT_FALSE(can_stand_at(*player, 1, {2, 1}, &blockers));
    ASSERT_TRUE(blockers.map);
    EXPECT_EQ((*blockers.map)[7].size(), 1u);
    EXPECT_FALSE(can_stand_at(*player, 1, {2, 1}, nullptr));
    auto shown = AddEnemy(walker, 3, 1);
    EXPECT_FALSE(can_stand_at(*player, 1, {3, 1}, &blockers));
    EXPECT_EQ((*blockers.map)[7].size(), 1u); // a visible blocker is not noted
}

TEST_F(MovementRules, TheChosenStepSlidesAlongTerrainButNotPastUnits) {
    auto player = AddPlayer(walker, 8, 2);
    EXPECT_EQ(choose_step_direction(*player, 4), 4);
    EXPECT_EQ(choose_step_direction(*player, 5), 4); // only the lower side is open
    EXPECT_EQ(choose_step_direction(*player, 9), -1);
    auto enemy = AddEnemy(walker, 7, 3);
    EXPECT_EQ(choose_step_direction(*player, 5), -1); // a unit in the way stops it

    auto in_room = AddPlayer(walker, 2, 2);
    const float right = float(M_PI / 2);
    EXPECT_EQ(slide_direction(right + 0.01f, 2, *in_room, 1), -1); // within one degree
    EXPECT_EQ(slide_direction(right + 0.5f, 2, *in_room, 1), 3);
    EXPECT_EQ(slide_direction(right - 0.5f, 2, *in_room, 1), 1);
    EXPECT_EQ(slide_direction(std::nanf(""), 2, *in_room, 1), -1);
    EXPECT_EQ(choose_step_direction(*in_room, 2), 2);
    (void)enemy;
}

TEST_F(MovementRules, TheEntryTestOfARowByMode) {
    quillon::battle::system_t& b = Battle();
    AddUnit(walker, 2, 2, 0x100);
    AddUnit(object_row, 3, 3, 0x100);
    AddLower(0x02000001, 1, 3);
    struct Case {
        grid_point at;
        int32_t row, mode;
        bool expected;
    };
    const Case cases[] = {
        {{2, 2}, walker, 0, true},   {{2, 2}, walker, 2, true},  {{1, 3}, walker, 2, true},
        {{2, 2}, walker, 1, false},  {{1, 3}, walker, 1, true},  {{3, 3}, walker, 1, false},
        {{3, 3}, entering, 1, true}, {{1, 3}, walker, 3, false}, {{3, 3}, walker, 3, false},
        {{2, 2}, walker, 3, true},   {{2, 2}, walker, 13, true}, {{0, 0}, walker, 0, false},
        {{9, 9}, walker, 0, false},  {{3, 2}, walker, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(can_enter_cell(b, c.at, c.row, 1, c.mode, false), c.expected)
            << c.at.x << "," << c.at.y << " row " << c.row << " mode " << c.mode;
    // A predicate names the floor objects that count.
    EXPECT_TRUE(can_enter_cell(b, {1, 3}, walker, 1, 3, false, [](unit::lower_t&) { return false; }));
    // Two cells wide reach the wall.
    EXPECT_FALSE(can_enter_cell(b, {3, 1}, wide, 2, 0, false));
    // Avoiding exits: the door beside the room, the room cell beside the door.
    EXPECT_TRUE(can_enter_cell(b, {4, 2}, walker, 1, 0, false));
    EXPECT_FALSE(can_enter_cell(b, {4, 2}, walker, 1, 0, true));
    EXPECT_FALSE(can_enter_cell(b, {3, 2}, walker, 1, 0, true));
    EXPECT_TRUE(can_enter_cell(b, {1, 1}, walker, 1, 0, true));
    EXPECT_TRUE(can_enter_cell(b, {7, 1}, walker, 1, 0, true));
}

TEST_F(MovementRules, TheSquareSpiral) {
    struct Case {
        int32_t index, direction;
        grid_point offset;
    };
    const Case cases[] = {{1, 4, {0, 1}},
                          {1, 0, {0, -1}},
                          {9, 4, {0, 2}},
                          {9, 0, {0, -2}},
                          {9, 5, {-2, 2}},
                          {0, 3, {0, 0}},
                          {5, 4, {-1, 1}},
                          {1, 5, {-1, 1}},
                          {1, 9, quillon::stratum::unset_point},
                          {-1, 4, quillon::stratum::unset_point}};
    for (const Case& c : cases)
        EXPECT_EQ(spiral_offset(c.index, c.direction), c.offset) << c.index << " toward " << c.direction;
    for (int32_t d = 0; d <= 8; ++d) {
        for (auto [first, last, h] : {std::array<int32_t, 3>{1, 8, 1}, {9, 24, 2}, {25, 48, 3}}) {
            std::set<std::pair<int32_t, int32_t>> ring;
            for (int32_t i = first; i <= last; ++i) {
                const grid_point o = spiral_offset(i, d);
                EXPECT_EQ(std::max(std::abs(o.x), std::abs(o.y)), h) << i << " toward " << d;
                ring.insert({o.x, o.y});
            }
            EXPECT_EQ(ring.size(), size_t(8 * h)) << "ring " << h << " toward " << d;
        }
    }
    EXPECT_EQ(spiral_cell({INT32_MAX, 0}, 1, 2), quillon::stratum::unset_point);
}

TEST_F(MovementRules, FreeCellSearchesTestEntry) {
    quillon::battle::system_t& b = Battle();
    AddUnit(walker, 2, 2, 0x100);
    entry_test_t test{walker, 1, 1, false, nullptr};
    free_cell_t found = first_free_spiral_cell(b, {2, 2}, 4, test);
    EXPECT_TRUE(found.found);
    EXPECT_EQ(grid_point(found.x, found.y), (grid_point{2, 3})); // index 1 toward 4 is below
    const grid_point goal{3, 1};
    found = best_spiral_cell(b, {2, 2}, 4, test, 0, &goal);
    EXPECT_EQ(grid_point(found.x, found.y), goal);
    found = first_free_spiral_cell(b, {50, 50}, 4, test);
    EXPECT_FALSE(found.found);
    EXPECT_EQ(grid_point(found.x, found.y), (grid_point{50, 50}));
    found = first_free_spiral_cell(b, {2, 2}, -1, test); // no direction: the spiral names no cell
    EXPECT_FALSE(found.found);
    auto mover = AddUnit(walker, 1, 1, 0x100);
    found = best_spiral_cell(*mover, {1, 1}, 4, 0, nullptr);
    EXPECT_EQ(grid_point(found.x, found.y), (grid_point{1, 2}));
}

TEST_F(MovementRules, KeyedStreamsComeFromTheGameVariables) {
    using quillon::data::set_ivalue;
    set_ivalue(8, 1), set_ivalue(9, 2), set_ivalue(10, 3), set_ivalue(11, 4);
    auto& stream = step_stream(1);
    EXPECT_EQ(stream.lo, ~4u ^ 2u ^ 1u);
    EXPECT_EQ(stream.hi, ~3u ^ 1u ^ 1u);
    EXPECT_EQ(&step_stream(1), &stream);
    // Words that come out 0 take the fixed pair.
    set_ivalue(8, 0), set_ivalue(9, 0), set_ivalue(10, -1), set_ivalue(11, -1);
    auto& fixed = step_stream(0);
    EXPECT_EQ(fixed.lo, 0xCBBF7A44u);
    EXPECT_EQ(fixed.hi, 0x0139408Du);
    quillon::data::reset_game_state();
    EXPECT_TRUE(quillon::data::keyed_streams().empty());
}

TEST_F(MovementRules, SideStepRollsOncePerTurnAndKeepsTheStreamWithoutATarget) {
    auto stepper = AddUnit(walker, 1, 1, 0x100);
    auto near = AddUnit(walker, 2, 2, 0x01);
    auto far = AddUnit(walker, 3, 3, 0x01);
    Grant(*stepper, PassiveRow(157, 0, 0, 0.999999f));
    side_step_t step;
    step.refresh(*stepper);
    ASSERT_TRUE(step.data);
    EXPECT_FALSE(step.needs_refresh);
    EXPECT_NEAR(step.data->chance, 0.999999, 1e-6);

    const auto before = step_stream(1);
    step.data->roll(1, *stepper, *far); // same room, not adjacent, no valets: no target
    EXPECT_FALSE(step.data->rolled);
    EXPECT_EQ(step_stream(1).lo, before.lo);
    EXPECT_EQ(step_stream(1).hi, before.hi);

    Battle().turn.element[1] = 2;
    step.data->roll(1, *stepper, *near);
    EXPECT_TRUE(step.data->rolled);
    EXPECT_EQ(step.data->target.lock(), near);
    const auto after = step_stream(1);
    EXPECT_NE(after.lo, before.lo);
    step.data->roll(1, *stepper, *near); // the same turn: nothing drawn
    EXPECT_EQ(step_stream(1).lo, after.lo);
    EXPECT_EQ(step.data->take(), step.data.get());
    EXPECT_EQ(step.data->take(), nullptr);
    EXPECT_TRUE(step.data->target.expired());
}

TEST_F(MovementRules, BackStepAwayFromTheCandidate) {
    auto stepper = AddUnit(walker, 2, 2, 0x100);
    auto candidate = AddUnit(walker, 3, 2, 0x01);
    Grant(*stepper, PassiveRow(158, 0x24000010, 0, 0.5f));
    Grant(*stepper, PassiveRow(158, 0x24000011, 0, 0.25f));
    back_step_t step;
    step.refresh(*stepper);
    auto* data = static_cast<back_step_t::data_t*>(step.data.get());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->chance, 0.5);
    EXPECT_EQ(data->excluded, (std::vector<int32_t>{0x24000010, 0x24000011}));
    EXPECT_TRUE(data->applies(*stepper, *candidate));
    EXPECT_EQ(data->evaluate(*stepper, *candidate), 1); // (1, 2) is open
    stepper->area = {{1, 2}, {2, 3}};
    candidate->area = {{2, 2}, {3, 3}};
    EXPECT_EQ(data->evaluate(*stepper, *candidate), -1); // toward the wall
    candidate->area = {{3, 3}, {4, 4}};
    EXPECT_EQ(data->evaluate(*stepper, *candidate), -1); // not adjacent
    candidate->condition_list.insert({1, {0, 0x24000011}});
    candidate->area = {{2, 1}, {3, 2}};
    EXPECT_EQ(data->evaluate(*stepper, *candidate), -1); // an excluded condition
    stepper->condition_list.insert({1, {0, 0x24000004}});
    EXPECT_FALSE(data->applies(*stepper, *candidate));
}

TEST_F(MovementRules, KindEightyFourPicksByTheLowWord) {
    SetTable(u"btUnit", "unit", R"([{"id": 100, "type": 1}, {"id": 102, "type": 1}, {"id": 103, "type": 1},
                                    {"id": 200, "type": 1}])");
    auto u = std::make_shared<battletest::BenchUnit>(MakeInit(100, 1, 1, 0x100));
    EXPECT_EQ(collect_passive_84(*u).second, 0);
    Grant(*u, PassiveRow(84, 101, 103));
    Grant(*u, PassiveRow(84, 150, 250));
    const std::vector<int32_t> ids{102, 103, 200};
    auto copy = u->seeds;
    const uint32_t low = copy.next();
    auto [state, pick] = collect_passive_84(*u);
    EXPECT_EQ(state.lo, copy.lo);
    EXPECT_EQ(pick, ids[low % ids.size()]);
}

TEST_F(MovementRules, AWarpRelocatesUntilItEnds) {
    auto u = AddUnit(walker, 2, 2, 0x100);
    {
        warping_t warp({2, 2, 3}, {7, 1, 6}, {}, u);
        EXPECT_EQ(u->area, (unit::area_t{{7, 1}, {8, 2}}));
        EXPECT_EQ(u->dir, 6);
    }
    EXPECT_EQ(u->area, (unit::area_t{{2, 2}, {3, 3}}));
    EXPECT_EQ(u->dir, 3);
    {
        // An unset place leaves the area unset instead of adding to it.
        warping_t warp({2, 2, 3}, {quillon::stratum::unset_coord, 1, 6}, {}, u);
        EXPECT_EQ(u->area.low.x, quillon::stratum::unset_coord);
    }
    auto held = AddUnit(walker, 3, 3, 0x100);
    {
        warping_t warp({1, 1, 2}, {7, 1, 6}, {}, u);
        auto record = unit::make_hug(*u, *held);
        (void)record;
    }
    EXPECT_EQ(u->area.low, (grid_point{3, 3})); // at the held unit's cell, facing it from (1, 1)
    EXPECT_EQ(u->dir, 3);
}

} // namespace

} // namespace MovementRules_test
