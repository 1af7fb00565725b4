// The non-player phase's helpers: units that changed cell between snapshot and collection (a warped unit
// that came back, one that died), the facing a unit turns to, and the orders of a pick-up.
#include "battle/act/state_orders.h"
#include "battle/act/unit_orders.h"
#include "battle/logic/effect_action.h"
#include "battle/logic/moved_tracker.h"
#include "battle/system/btSystem.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace MovedTracker_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
using quillon::stratum::grid_point;

constexpr int32_t walker = 0x20000011, potion = 0x20000041;

class MovedTracker : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]},
            {"id": 536870977, "type": 2, "placement": 1}])");
        UsePictureFloor({"########", "#111111#", "#111111#", "#111111#", "########"});
        moved_units().clear();
    }
    void TearDown() override {
        set_floor_pickup_service(nullptr);
        moved_units().clear();
        BattleBench::TearDown();
    }
    void Move(quillon::battle::unit::unit_t& unit, grid_point to) { unit.area = {to, {to.x + 1, to.y + 1}}; }
};

TEST_F(MovedTracker, CollectsChangedCellsAndUnitsMovedMeanwhile) {
    auto walked = AddUnit(walker, 1, 1, 0x100);
    auto warped = AddUnit(walker, 2, 1, 0x100);
    auto dying = AddUnit(walker, 3, 1, 0x100);
    auto still = AddUnit(walker, 4, 1, 0x100);
    unit_cell_tracker_t tracker(Battle());
    const int32_t walked_from = tracked_cell_of(*walked);

    Move(*walked, {1, 2});
    Move(*warped, {5, 3});
    queue_moved_unit(warped);
    Move(*warped, {2, 1}); // back where it started
    Move(*dying, {3, 3});
    Battle().units.erase(dying->id);
    dying.reset();

    moved_units_t moved = collect_moved_units(tracker);
    EXPECT_TRUE(moved.extra);
    ASSERT_EQ(moved.cells.size(), 2u) << "the dead unit is left out, the one standing still too";
    EXPECT_EQ(moved.cells.at(walked), walked_from);
    EXPECT_EQ(moved.cells.at(warped), tracked_cell_of(*warped));
    EXPECT_FALSE(moved.cells.count(still));
    EXPECT_TRUE(moved_units().empty());

    moved = collect_moved_units(tracker);
    EXPECT_TRUE(moved.cells.empty()) << "the entries took the new cells";
    EXPECT_FALSE(moved.extra);
}

TEST_F(MovedTracker, SnapshotEmptiesTheListAndRetakesOnlyAfterAChange) {
    auto unit = AddUnit(walker, 1, 1, 0x100);
    unit_cell_tracker_t tracker(Battle());
    queue_moved_unit(unit);
    Move(*unit, {2, 2});
    snapshot_unit_cells(tracker, Battle());
    EXPECT_TRUE(moved_units().empty());
    EXPECT_EQ(collect_moved_units(tracker).cells.size(), 1u) << "same change counter: the old cells stand";

    Move(*unit, {3, 3});
    Battle().insert_unit(AddUnit(walker, 5, 1, 0x100));
    snapshot_unit_cells(tracker, Battle());
    EXPECT_TRUE(collect_moved_units(tracker).cells.empty()) << "a changed unit map is taken again";
}

TEST_F(MovedTracker, FacingChoiceKeepsADeadOrMissingTargetOut) {
    auto actor = AddUnit(walker, 2, 2, 0x100);
    auto target = AddUnit(walker, 2, 3, 0x01);
    actor->dir = 4;
    facing_choice_t none = choose_facing_target(*actor, *actor, nullptr, true);
    EXPECT_EQ(none.target, nullptr);
    EXPECT_EQ(none.direction, 4);
    actor->life_value = 0.0;
    EXPECT_EQ(choose_facing_target(*actor, *actor, target, true).target, nullptr)
        << "a dead actor turns to none";
    actor->life_value = 100.0;
    target->type |= 0x10;
    facing_choice_t self = choose_facing_target(*actor, *actor, target, true);
    EXPECT_EQ(self.target, target) << "a side-0x10 target of the unit itself keeps the facing";
    EXPECT_EQ(self.direction, 4);
}

TEST_F(MovedTracker, PickingUpTwoItemsGivesEightOrdersInTurn) {
    auto player = AddUnit(walker, 2, 2, 0x01);
    auto first = AddItem(potion, 2, 2);
    auto second = AddItem(potion, 2, 2);
    auto left = AddItem(potion, 2, 2);
    set_floor_pickup_service([&](quillon::battle::unit::unit_t&) {
        floor_pickup_t outcome;
        outcome.picked = {first, second};
        outcome.left = {left};
        outcome.flag = true;
        return outcome;
    });
    order_list_t orders;
    EXPECT_TRUE(pick_up_floor_items(orders, *player));
    const std::vector<std::string> expected = {typeid(act::pop_item_t).name(),
                                               typeid(act::del_unit_actor_t).name(),
                                               typeid(act::se_speak_t).name(), typeid(act::log_t).name()};
    ASSERT_EQ(orders.size(), 9u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(typeid(*orders[i]).name(), expected[i % 4]) << i;
    EXPECT_EQ(static_cast<act::del_unit_actor_t&>(*orders[5]).target, second->id);
    EXPECT_STREQ(static_cast<act::se_speak_t&>(*orders[2]).sound.c_str(), "sb050");
    EXPECT_TRUE(dynamic_cast<act::log_t*>(orders[8].get())) << "the item left behind";

    set_floor_pickup_service(nullptr);
    order_list_t none;
    EXPECT_FALSE(pick_up_floor_items(none, *player));
    EXPECT_TRUE(none.empty());
}

} // namespace

} // namespace MovedTracker_test
