// Placement and removal services: a unit on the grid stays, an off-grid unit goes to its free goal or the
// nearest free cell, facing a diagonal goal; the floor objects of a row go by swap-removal and only then
// move the list's revision; the order that shows a unit on its cell names its owner.
#include "battle/act/moves.h"
#include "battle/act/unit_orders.h"
#include "battle/logic/Presenters.h"
#include "battle/logic/unit_placement.h"
#include "battle/system/btSystem.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/lower_t.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

namespace UnitPlacement_test {

namespace {

using namespace quillon::battle::logic;
using quillon::stratum::grid_point;
namespace unit = quillon::battle::unit;

constexpr int32_t walker = 0x20000011;

class UnitPlacement : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([{"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]},
                                        {"id": 33554433, "type": 6}, {"id": 33554434, "type": 6}])");
        UsePictureFloor({"#########", //
                         "#1111111#", //
                         "#1111111#", //
                         "#1111111#", //
                         "#1111111#", //
                         "#########"});
    }
};

TEST_F(UnitPlacement, OffGridUnitsGoToTheGoalOrTheNearestFreeCell) {
    auto standing = AddUnit(walker, 3, 4, 0x100);
    placement_t kept = place_unit(Battle(), {standing->id, {5, 2}}, *standing, std::nullopt);
    EXPECT_FALSE(kept.placed);
    EXPECT_EQ(standing->area.low, (grid_point{3, 4}));

    auto away = AddUnit(walker, -100, -100, 0x100);
    placement_t placed =
        place_unit(Battle(), {away->id, {1, 1}}, *away, quillon::stratum::grid_rect{{5, 2}, {6, 3}});
    EXPECT_TRUE(placed.placed);
    EXPECT_FALSE(placed.turned);
    EXPECT_EQ(away->area, (unit::area_t{{5, 2}, {6, 3}}));

    // The goal taken: the unit lands on the spiral's first cell toward the search direction (east, from the
    // reference cell to the goal), in line with the goal, so it does not turn.
    auto second = AddUnit(walker, -100, -100, 0x100);
    second->dir = 4;
    const quillon::stratum::grid_rect goal{{5, 2}, {6, 3}};
    placement_t beside = place_unit(Battle(), {second->id, {1, 2}}, *second, goal); // searching toward east
    EXPECT_TRUE(beside.placed);
    EXPECT_EQ(second->area.low, (grid_point{6, 2}));
    EXPECT_EQ(second->dir, 4);
    EXPECT_FALSE(beside.turned);
    // A two-by-two goal puts the unit on its centre cell, half a cell off its centre: it turns up-left.
    auto third = AddUnit(walker, -100, -100, 0x100);
    third->dir = 4;
    placement_t diagonal =
        place_unit(Battle(), {third->id, {6, 3}}, *third, quillon::stratum::grid_rect{{5, 2}, {7, 4}});
    EXPECT_TRUE(diagonal.placed);
    EXPECT_EQ(third->area.low, (grid_point{6, 3}));
    EXPECT_TRUE(diagonal.turned);
    EXPECT_EQ(third->dir, 7);
    EXPECT_FALSE(is_free_cell(Battle(), *third, {5, 2}));
    EXPECT_FALSE(is_free_cell(Battle(), *third, {0, 0}));
    EXPECT_TRUE(is_free_cell(Battle(), *third, {7, 4}));

    EXPECT_EQ(place_unit_by_id(Battle(), {0x7FFF, {1, 1}}, std::nullopt).unit, nullptr);
    auto fourth = AddUnit(walker, -100, -100, 0x100);
    placement_t by_id = place_unit_by_id(Battle(), {fourth->id, {7, 4}}, std::nullopt);
    EXPECT_EQ(by_id.unit, fourth);
    EXPECT_EQ(fourth->area.low, (grid_point{7, 4}));
}

TEST_F(UnitPlacement, FloorObjectsOfARowGoBySwapRemoval) {
    quillon::battle::system_t& b = Battle();
    auto o1 = AddLower(0x02000001, 1, 1);
    auto o2 = AddLower(0x02000001, 2, 1);
    auto o3 = AddLower(0x02000002, 3, 1);
    auto o4 = AddLower(0x02000002, 4, 1);
    const uint32_t revision = b.lowers.revision;
    EXPECT_FALSE(remove_floor_objects_of_row(b, 0x02000099).removed);
    EXPECT_EQ(b.lowers.revision, revision);
    removed_objects_t removed = remove_floor_objects_of_row(b, 0x02000001);
    EXPECT_TRUE(removed.removed);
    EXPECT_EQ(removed.ids, (std::vector<int32_t>{o1->id, o2->id}));
    ASSERT_EQ(b.lowers.entries.size(), 2u);
    EXPECT_EQ(b.lowers.entries[0].second, o4);
    EXPECT_EQ(b.lowers.entries[1].second, o3);
    EXPECT_EQ(b.lowers.revision, revision + 1);
}

TEST_F(UnitPlacement, TheImmediateMoveNamesItsOwner) {
    auto owner = AddUnit(walker, 1, 1, 0x01);
    auto moved = AddUnit(walker, 3, 2, 0x100);
    moved->dir = 6;
    std::vector<std::shared_ptr<quillon::battle::act::order_t>> orders;
    push_imm_move(owner, orders, *moved);
    push_imm_move({}, orders, *moved);
    ASSERT_EQ(orders.size(), 2u);
    auto* first = dynamic_cast<quillon::battle::act::imm_move_t*>(orders[0].get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->unit, owner->id);
    EXPECT_EQ(first->moving, moved->id);
    EXPECT_EQ(first->cell, (grid_point{3, 2}));
    EXPECT_EQ(first->direction, 6);
    EXPECT_EQ(dynamic_cast<quillon::battle::act::imm_move_t*>(orders[1].get())->unit, 0);
}

TEST_F(UnitPlacement, UnitsReenterWithTheirMoves) {
    auto owner = AddUnit(walker, 1, 1, 0x01);
    auto back = AddUnit(walker, -100, -100, 0x02);
    auto holder = AddUnit(walker, 6, 4, 0x100);
    quillon::battle::unit::make_hug(*holder, *back);
    back->condition_list.insert({0, {0, 0x24000007}});
    auto second = AddUnit(walker, -100, -100, 0x02);
    std::vector<int32_t> bound_before;
    size_t bound_orders = 0;
    set_unit_presenter_binder_for_testing(
        [&](order_list_t& orders, unit::unit_t& u, const std::vector<int32_t>& before,
            const std::vector<int32_t>& after, unit_presenters_t* presenters) {
            EXPECT_EQ(&u, back.get());
            EXPECT_TRUE(after.empty());
            EXPECT_EQ(presenters, nullptr);
            bound_before = before;
            bound_orders = orders.size();
        });
    std::vector<std::shared_ptr<quillon::battle::act::order_t>> orders;
    reenter_unit_with_move(Battle(), orders, {back->id, {3, 2}}, second, owner);
    set_unit_presenter_binder_for_testing(nullptr);
    EXPECT_EQ(bound_before, (std::vector<int32_t>{0x24000007}));
    EXPECT_EQ(bound_orders, 0u) << "the hug ends before the orders of the moves";
    EXPECT_EQ(back->area.low, (grid_point{3, 2}));
    EXPECT_GE(second->area.low.x, 1) << "the second unit lands beside it";
    EXPECT_NE(second->area.low, back->area.low);
    ASSERT_EQ(orders.size(), 2u);
    auto* first = dynamic_cast<quillon::battle::act::imm_move_t*>(orders[0].get());
    auto* next = dynamic_cast<quillon::battle::act::imm_move_t*>(orders[1].get());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(first->unit, owner->id);
    EXPECT_EQ(first->moving, back->id);
    EXPECT_EQ(first->cell, (grid_point{3, 2}));
    EXPECT_EQ(next->moving, second->id);
    EXPECT_EQ(next->cell, second->area.low);

    // A unit already on the grid is not moved and shows no move; a second unit that is the first is placed
    // once; a reference to no unit places only the second one.
    orders.clear();
    reenter_unit_with_move(Battle(), orders, {back->id, {5, 2}}, back, owner);
    EXPECT_TRUE(orders.empty());
    auto third = AddUnit(walker, -100, -100, 0x02);
    reenter_unit_with_move(Battle(), orders, {0x7777, {5, 3}}, third, {});
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(third->area.low, (grid_point{5, 3}));
    EXPECT_EQ(dynamic_cast<quillon::battle::act::imm_move_t*>(orders[0].get())->unit, 0);
}

TEST_F(UnitPlacement, RemovedObjectsTakeTheirActorsAlong) {
    auto o1 = AddLower(0x02000001, 1, 1);
    auto o2 = AddLower(0x02000002, 2, 1);
    auto o3 = AddLower(0x02000001, 3, 1);
    auto owner = AddUnit(walker, 4, 4, 0x01);
    std::vector<std::shared_ptr<quillon::battle::act::order_t>> orders;
    remove_floor_objects_with_actors(0x02000002 + 5, orders, Battle(), owner);
    EXPECT_TRUE(orders.empty()) << "a row with no objects";
    remove_floor_objects_with_actors(0x02000001, orders, Battle(), owner);
    ASSERT_EQ(orders.size(), 2u);
    const int32_t expected[] = {o1->id, o3->id};
    for (size_t i = 0; i < 2; ++i) {
        auto* order = dynamic_cast<quillon::battle::act::del_unit_actor_t*>(orders[i].get());
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(order->unit, owner->id);
        EXPECT_EQ(order->target, expected[i]);
    }
    // Without a living owner the orders name no unit.
    std::weak_ptr<unit::unit_t> gone;
    {
        auto brief = std::make_shared<unit::unit_t>();
        gone = brief;
    }
    orders.clear();
    remove_floor_objects_with_actors(0x02000002, orders, Battle(), gone);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(dynamic_cast<quillon::battle::act::del_unit_actor_t*>(orders[0].get())->target, o2->id);
    EXPECT_EQ(dynamic_cast<quillon::battle::act::del_unit_actor_t*>(orders[0].get())->unit, 0);
}

} // namespace

} // namespace UnitPlacement_test
