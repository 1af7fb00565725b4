// The act's stopper around one command node (it holds the node weakly and completes once the node is gone,
// finished and let go by the container; an empty node leaves one empty entry that blocks nothing), a step run
// with a unit standing where an order recorded it, and the order that takes an object's actor away.
#include "battle/act/act_services.h"
#include "battle/act/unit_orders.h"
#include "battle/unit/unit_t.h"
#include "battle/interface/interface_t.h"
#include "tests/battle/act/ActFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace act_services_test {

namespace {

using namespace quillon;

class ActServices : public acttest::ActTest {};

TEST_F(ActServices, AStopperWaitsForItsNode) {
    std::weak_ptr<driver::node_t> wait = stage.handle.driver()->push(stage.handle.wait_time(0.2));
    std::shared_ptr<driver::stopper_t> stopper = battle::act::make_stopper(wait.lock());
    ASSERT_EQ(stopper->blockers.size(), 1u);
    EXPECT_EQ(stopper->blockers[0].lock(), wait.lock());
    stage.handle.driver()->push(stopper);
    Step();
    EXPECT_FALSE(stopper->finished);
    StepFor(0.3);
    EXPECT_TRUE(wait.expired());
    EXPECT_TRUE(stopper->finished);

    std::shared_ptr<driver::stopper_t> empty = battle::act::make_stopper(nullptr);
    ASSERT_EQ(empty->blockers.size(), 1u);
    EXPECT_TRUE(empty->blockers[0].expired());
    stage.handle.driver()->push(empty);
    Step();
    EXPECT_TRUE(empty->finished);
}

TEST_F(ActServices, AStepRunsWithTheUnitWhereItWasRecorded) {
    battle::unit::unit_t unit;
    unit.area = {{5, 3}, {7, 5}};
    unit.dir = 2;
    stratum::grid_rect seen{};
    int32_t seen_dir = -1;
    battle::act::run_placed_unit(unit, {1, 2}, 6, [&] {
        seen = unit.area;
        seen_dir = unit.dir;
    });
    EXPECT_EQ(seen, (stratum::grid_rect{{1, 2}, {3, 4}}));
    EXPECT_EQ(seen_dir, 6);
    EXPECT_EQ(unit.area, (stratum::grid_rect{{5, 3}, {7, 5}}));
    EXPECT_EQ(unit.dir, 2);
    // A step that throws still leaves the unit where it stood.
    EXPECT_THROW(battle::act::run_placed_unit(unit, {0, 0}, 4, [] { throw std::runtime_error("step"); }),
                 std::runtime_error);
    EXPECT_EQ(unit.area, (stratum::grid_rect{{5, 3}, {7, 5}}));
    EXPECT_EQ(unit.dir, 2);
}

TEST_F(ActServices, TheOrderThatTakesAnActorAwayHasNoOwner) {
    std::shared_ptr<battle::act::del_unit_actor_t> order = battle::act::make_del_unit_actor(0x20000042);
    EXPECT_EQ(order->target, 0x20000042);
    EXPECT_EQ(order->unit, 0);
    EXPECT_DOUBLE_EQ(order->delay, 0.0);
}

} // namespace

} // namespace act_services_test
