// The unit step and the non-player step routines: direction 8, the confusion stagger (standing still,
// everything else blocked), a side-stepping valet that keeps beside the player, the walk's interrupt next to
// a revealed trap only and never with "BtlSkipEnable", a stay record ending a list, greedy steps in corridors
// and onto one-cell targets, following footprints, the room entrances and the reserved-cell guard.
#include "app/Settings.h"
#include "battle/act/moves.h"
#include "battle/logic/phase_end.h"
#include "battle/logic/step_routines.h"
#include "battle/logic/unit_step.h"
#include "battle/state/dungeon_roles.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <vector>

namespace Movement_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace data = quillon::data;
using quillon::stratum::grid_point;
using quillon::Xorshift::xorshift_t;

constexpr int32_t walker = 0x20000011, trap_row = 0x20000031, confused_source = 0x22000093,
                  side_source = 0x22000094;

class Movement : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]},
            {"id": 536870961, "type": 4, "placement": 1}])");
        SetTable(u"btPassive", "passive", R"([
            {"source_id": 570425491, "passive_id": 1, "kind": 26},
            {"source_id": 570425492, "passive_id": 1, "kind": 43}])");
        data::dungeon().edit().seed[stagger_seed] = xorshift_t<32>(0x13579BDFu);
        data::dungeon().edit().seed[stagger_seed + 1] = xorshift_t<32>(0x2468ACE1u);
        remembered_blocker().reset();
        skip_before = g_settings.btlSkipEnable;
        g_settings.btlSkipEnable = 0;
    }
    void TearDown() override {
        g_settings.btlSkipEnable = skip_before;
        remembered_blocker().reset();
        BattleBench::TearDown();
    }
    std::shared_ptr<battletest::BenchUnit> Npc(int32_t x, int32_t y, uint32_t type = 0x100) {
        auto unit = AddUnit(walker, x, y, type);
        unit->ai = std::make_shared<ai_t>(*unit);
        return unit;
    }
    static act::move_t* Move(const order_list_t& orders, size_t i) {
        return i < orders.size() ? dynamic_cast<act::move_t*>(orders[i].get()) : nullptr;
    }

    uint32_t skip_before = 0;
};

TEST_F(Movement, DirectionEightStaysButIsRecorded) {
    UsePictureFloor({"#####", "#111#", "#111#", "#####"});
    auto unit = Npc(2, 1);
    order_list_t orders;
    EXPECT_TRUE(take_step(orders, *unit, 1, 0, 8, false));
    EXPECT_EQ(unit->area.low, (grid_point{2, 1}));
    EXPECT_EQ(unit->dir, 8);
    ASSERT_TRUE(Move(orders, 0));
    EXPECT_EQ(Move(orders, 0)->cell_x, 2);
    EXPECT_EQ(Move(orders, 0)->direction, 8);
}

TEST_F(Movement, AConfusedUnitStandsOrStaggers) {
    UsePictureFloor({"###", "#1#", "###"});
    auto unit = Npc(1, 1);
    unit->GrantSource(confused_source);
    order_list_t orders;
    SetConfig({{32, "1.0"}, {33, "1.0"}});
    EXPECT_TRUE(take_step(orders, *unit, 1, 0, 2, false));
    EXPECT_TRUE(orders.empty()) << "it stands still: the turn is used without an order";
    EXPECT_EQ(unit->area.low, (grid_point{1, 1}));

    SetConfig({{32, "1.0"}, {33, "0.0"}});
    unit->dir = 4;
    EXPECT_TRUE(take_step(orders, *unit, 1, 0, 2, false));
    ASSERT_TRUE(Move(orders, 0));
    EXPECT_EQ(Move(orders, 0)->direction, 2) << "every other direction blocked: the given one is kept";

    orders.clear();
    unit->area = {{1, 1}, {2, 2}};
    EXPECT_TRUE(take_step(orders, *unit, 1, 0, 6, true));
    EXPECT_EQ(Move(orders, 0)->direction, 6) << "a steady step never staggers";
}

TEST_F(Movement, TheStaggerDrawsFromItsOwnStreamsOnly) {
    UsePictureFloor({"###", "#1#", "###"});
    auto unit = Npc(1, 1);
    unit->GrantSource(confused_source);
    SetConfig({{32, "0.99"}, {33, "0.99"}}); // not certain, so both streams draw
    std::vector<uint32_t> before;
    for (int32_t k = 1; k <= data::dungeon_t::seed_count; ++k)
        before.push_back(data::dungeon().get().seed[k].x);
    order_list_t orders;
    EXPECT_TRUE(take_step(orders, *unit, 1, 0, 2, false));
    for (int32_t k = 1; k <= data::dungeon_t::seed_count; ++k) {
        const bool own = k == stagger_seed || k == stagger_seed + 1;
        EXPECT_EQ(data::dungeon().get().seed[k].x != before[size_t(k - 1)], own) << "seed " << k;
    }
}

// Every role of the dungeon record's streams keeps a seed (or a pair) that no other role draws from.
TEST(DungeonStreamRoles, NoTwoRolesShareASeed) {
    struct role_t {
        const char* name;
        int32_t seed;
        int32_t width;
    };
    const role_t roles[] = {
        {"critical", critical_seed, 1},
        {"special hit", special_hit_seed, 1},
        {"evasion", evasion_seed, 1},
        {"condition", condition_seed, 2},
        {"reflection", reflection_seed, 1},
        {"drain", drain_seed, 1},
        {"call", call_seed, 1},
        {"hit break", hit_break_seed, 2},
        {"duration", duration_seed, 1},
        {"facing", facing_seed, 1},
        {"curse", curse_seed, 1},
        {"strike", strike_seed, 1},
        {"flick", flick_seed, 1},
        {"breakage", breakage_seed, 1},
        {"capture", capture_seed, 1},
        {"reaction", reaction_seed, 1},
        {"item change", item_change_seed, 1},
        {"stagger", stagger_seed, 2},
        {"chance", chance_seed, 1},
        {"reinforcement", spawn_seed, 1},
        {"placement", placement_seed, 1},
        {"combine", combine_seed, 1},
        {"item order", item_order_seed, 1},
    };
    std::vector<const char*> owner(size_t(data::dungeon_t::seed_count + 1), nullptr);
    for (const role_t& role : roles)
        for (int32_t k = role.seed; k < role.seed + role.width; ++k) {
            ASSERT_GE(k, 1) << role.name;
            ASSERT_LE(k, data::dungeon_t::seed_count) << role.name;
            EXPECT_EQ(owner[size_t(k)], nullptr)
                << role.name << " and " << owner[size_t(k)] << " share seed " << k;
            owner[size_t(k)] = role.name;
        }
}

TEST_F(Movement, ASideSteppingValetKeepsBesideThePlayer) {
    UsePictureFloor({"######", "#1111#", "#1111#", "#1111#", "######"});
    auto player = AddPlayer(walker, 2, 2);
    auto valet = Npc(3, 2, 0x02);
    valet->GrantSource(side_source);
    for (int32_t trial = 0; trial < 4; ++trial) {
        valet->area = {{3, 2}, {4, 3}};
        order_list_t orders;
        take_step(orders, *valet, 1, 0, 0, false);
        EXPECT_EQ(valet->dir, 7) << "north-east would lose the player";
        EXPECT_LE(std::abs(valet->area.low.x - player->area.low.x), 1);
    }
}

TEST_F(Movement, ThePlayersWalkStopsBesideRevealedObjectsOnly) {
    UsePictureFloor({"#######", "#11111#", "#11111#", "#######"});
    auto player = AddUnit(walker, 1, 1, 0x01);
    auto trap = AddTrap(trap_row, 3, 1);
    struct Case {
        const char* name;
        bool hidden;
        uint32_t skip;
        bool expected;
    };
    for (const Case c : {Case{"revealed trap", false, 0, true}, Case{"hidden trap", true, 0, false},
                         Case{"skipping on", false, 1, false}}) {
        SCOPED_TRACE(c.name);
        trap->ext = c.hidden;
        g_settings.btlSkipEnable = c.skip;
        player->area = {{1, 1}, {2, 2}};
        order_list_t orders;
        take_step(orders, *player, 0, 0, 2, false);
        ASSERT_TRUE(Move(orders, 0));
        EXPECT_EQ(Move(orders, 0)->hold_fast_forward, c.expected);
        EXPECT_TRUE(Move(orders, 0)->lead);
        EXPECT_EQ(Move(orders, 0)->regard_unit, player->id);
    }
}

TEST_F(Movement, TryingStepsStopsAtAStay) {
    UsePictureFloor({"#####", "#111#", "#111#", "#####"});
    auto unit = Npc(1, 1);
    order_list_t orders;
    EXPECT_EQ(try_steps(orders, *unit, 1, 0, {step_record(*unit, -1), step_record(*unit, 2)}, 0), -1);
    EXPECT_TRUE(orders.empty());
    EXPECT_EQ(try_steps(orders, *unit, 1, 0, {step_record(*unit, 0), step_record(*unit, 2)}, 0), 1)
        << "a wall north is passed over";
    EXPECT_EQ(unit->area.low, (grid_point{2, 1}));
    EXPECT_EQ(try_steps(orders, *unit, 1, 0, {step_record(*unit, 0)}, 0), 0);
}

TEST_F(Movement, GreedyStepsKeepCorridorsStraightAndOneCellTargetsStill) {
    UsePictureFloor({"#######", "#1....#", "#####.#", "#######"});
    auto unit = Npc(3, 1);
    order_list_t orders;
    EXPECT_TRUE(walk_toward_cell(orders, *unit, 1, false, 0, {3, 1}));
    EXPECT_TRUE(orders.empty()) << "on its one-cell target it keeps its place";
    EXPECT_TRUE(walk_toward_cell(orders, *unit, 1, true, 0, {5, 2}));
    ASSERT_TRUE(Move(orders, 0));
    EXPECT_EQ(Move(orders, 0)->direction % 2, 0) << "no diagonal in a corridor";
    EXPECT_EQ(wander_target(*unit), -1);

    auto boxed = Npc(1, 1);
    unit->area = {{2, 1}, {3, 2}};
    Battle().units.clear();
    Battle().units[boxed->id] = boxed;
    Battle().units[unit->id] = unit;
    EXPECT_FALSE(walk_toward_cell(orders, *boxed, 1, true, 0, {5, 1})) << "must move, every step blocked";
}

TEST_F(Movement, FootprintsAndRoomEntrances) {
    UsePictureFloor({"#######", "#111+.#", "#111#.#", "#111#.#", "#######"});
    auto unit = Npc(2, 2);
    order_list_t orders;
    EXPECT_EQ(follow_trail(orders, *unit, 1), 0);
    unit->ai->recent = {quillon::stratum::cell_index({3, 2}), quillon::stratum::cell_index({1, 1})};
    EXPECT_EQ(follow_trail(orders, *unit, 1), 1);
    ASSERT_TRUE(Move(orders, 0));
    EXPECT_NE(unit->area.low, (grid_point{3, 2})) << "cells off the trail come first";
    EXPECT_NE(unit->area.low, (grid_point{1, 1}));

    const int32_t room = quillon::stratum::cell_link_at({2, 2});
    const std::vector<quillon::stratum::grid_no>& entrances = quillon::stratum::room_at(room);
    ASSERT_FALSE(entrances.empty());
    unit->area = {{1, 3}, {2, 4}};
    set_wander_target(*unit, 999);
    EXPECT_TRUE(walk_in_room(orders, *unit, 1, room));
    EXPECT_EQ(wander_target(*unit), entrances.front()) << "a target that is no entrance is drawn again";

    auto other = Npc(3, 1);
    unit->area = {{1, 3}, {2, 4}};
    other->area = {{3, 1}, {4, 2}};
    EXPECT_FALSE(keep_away_in_room(orders, *unit, 1, room, *other))
        << "the only entrance is nearer the other";
}

TEST_F(Movement, TheReservedCellGuardPutsTheUnitBack) {
    UsePictureFloor({"#####", "#111#", "#111#", "#####"});
    auto unit = Npc(1, 1, 0x300);
    EXPECT_FALSE(relocate_reserved_unit(*unit)) << "no booking";
    auto booking = std::make_unique<data::reserve_t<3>>();
    booking->a = unit->id;
    booking->d = 3;
    booking->e = 2;
    data::dung2().reservations.emplace(3, std::move(booking));
    {
        reserved_cell_guard_t guard = relocate_reserved_unit(*unit);
        EXPECT_TRUE(guard);
        EXPECT_EQ(unit->area.low, (grid_point{3, 2}));
    }
    EXPECT_EQ(unit->area.low, (grid_point{1, 1}));
    auto plain = Npc(2, 1, 0x100);
    EXPECT_FALSE(relocate_reserved_unit(*plain)) << "only special enemies";
}

} // namespace

} // namespace Movement_test
