// The act's stopper around one command node: it holds the node weakly and completes once the node is gone
// (finished and let go by the container), and an empty node leaves one empty entry that blocks nothing.
#include "battle/act/act_services.h"
#include "battle/interface/interface_t.h"
#include "tests/battle/act/ActFixture.h"

#include <gtest/gtest.h>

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

} // namespace
