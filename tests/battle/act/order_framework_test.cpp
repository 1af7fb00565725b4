// The act order framework: how state-changing orders link by unit, the anchors of anchored suborders, the
// busy starts of moves and actions and the end of a play.
#include "battle/act/commands.h"
#include "battle/act/context_t.h"
#include "battle/act/order_t.h"
#include "battle/act/timeline_t.h"
#include "battle/interface/interface_t.h"
#include "tests/battle/act/ActFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace order_framework_test {

namespace {

using namespace quillon;
using namespace quillon::battle::act;
using acttest::ProbeOrder;

class OrderFramework : public acttest::ActTest {};

driver::has_push_t* node_of(const driver::node_ptr& node) {
    return node.get();
}

TEST_F(OrderFramework, ChainedOrdersLinkByUnitAndOthersRunBeside) {
    auto first = std::make_shared<ProbeOrder>(5, true);
    auto second = std::make_shared<ProbeOrder>(5, true);
    auto other = std::make_shared<ProbeOrder>(6, true);
    auto silent = std::make_shared<ProbeOrder>(5, true, true, false); // answers no node
    auto third = std::make_shared<ProbeOrder>(5, true);
    play_orders(stage.handle, {first, nullptr, second, other, silent, third});

    EXPECT_EQ(second->after, node_of(first->made));
    EXPECT_NE(other->after, node_of(first->made));
    EXPECT_NE(other->after, node_of(second->made));
    // The silent order linked after the second and left its node as the unit's last.
    EXPECT_EQ(silent->after, node_of(second->made));
    EXPECT_EQ(third->after, node_of(second->made));
    for (auto* order : {first.get(), second.get(), other.get(), silent.get(), third.get()})
        EXPECT_FALSE(order->fresh);
}

TEST_F(OrderFramework, ListOrdersWaitOnTheMainContainerAndRecordEveryUnit) {
    auto list = std::make_shared<ProbeOrder>(0, true, false);
    list->units = {5, 6};
    auto on_five = std::make_shared<ProbeOrder>(5, true);
    auto on_six = std::make_shared<ProbeOrder>(6, true);
    play_orders(stage.handle, {list, on_five, on_six});

    ASSERT_EQ(trace.Named("visit_actors_commands").size(), 1u);
    EXPECT_EQ(trace.Named("visit_actors_commands")[0]->arguments, "5, 6");
    EXPECT_EQ(on_five->after, node_of(list->made));
    EXPECT_EQ(on_six->after, node_of(list->made));
}

TEST_F(OrderFramework, AUnitGivenWithAListJoinsTheList) {
    auto order = std::make_shared<ProbeOrder>(5);
    order->units = {6};
    play_orders(stage.handle, {order});
    EXPECT_EQ(order->unit, 0);
    EXPECT_EQ(order->units, (std::vector<int32_t>{6, 5}));
}

TEST_F(OrderFramework, AnOrderWithoutUnitsStartsInTheSecondContainerAtOnce) {
    auto waiting = std::make_shared<ProbeOrder>();
    auto joined = std::make_shared<ProbeOrder>(0, false, false);
    play_orders(stage.handle, {waiting, joined});
    EXPECT_EQ(waiting->after, static_cast<driver::has_push_t*>(stage.handle.driver2().get()));
    EXPECT_TRUE(waiting->made->started);
    // Without waiting for actors it joins what the main container drives.
    EXPECT_EQ(trace.Named("join").size(), 1u);
    EXPECT_EQ(joined->after, node_of(trace.Named("join")[0]->command.lock()));
}

// Waiting for a unit's actor: a token watched in the second container, released after the waiter of the
// container the order's mode names.
TEST_F(OrderFramework, WaitingOrdersWatchTheContainerTheirModeNames) {
    struct Case {
        int32_t mode;
        const char* waiter;
    };
    for (const Case& c : {Case{0, "visit_actor_commands2"}, Case{1, "visit_actor_commands2"},
                          Case{2, "visit_actor_commands"}}) {
        trace.entries.clear();
        auto order = std::make_shared<ProbeOrder>(7, false, true, true, c.mode);
        play_orders(stage.handle, {order});
        ASSERT_EQ(trace.Named(c.waiter).size(), 1u) << c.mode;
        EXPECT_EQ(trace.Named(c.waiter)[0]->arguments, "7");
        ASSERT_EQ(trace.Named("wait_watch").size(), 1u);
        EXPECT_EQ(order->after, node_of(trace.Named("wait_watch")[0]->command.lock()));
        // Without an actor the waiter completes, the token goes and the order's command runs.
        Step();
        Step();
        EXPECT_TRUE(order->made->started) << c.mode;
    }
}

TEST(OrderAnchors, AnchorsMapToTheTimingRecord) {
    timing_t t;
    t.t0 = 0.1, t.t1 = 0.3, t.t2 = 0.5, t.t3 = 0.6, t.t5 = 0.2, t.t6 = 0.4, t.t8 = 0.8;
    const double expected[] = {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.8, 0.8 + 1.0 / 30.0};
    for (int32_t anchor = 0; anchor <= 8; ++anchor)
        EXPECT_DOUBLE_EQ(anchor_time(t, anchor), expected[anchor]) << anchor;
    EXPECT_EQ(anchor_time(t, 9), 0.0);
    EXPECT_EQ(anchor_time(t, -1), 0.0);
}

TEST_F(OrderFramework, AnActionOnTheSameTargetReusesTheLastStart) {
    context_t context(&stage.handle);
    driver::node_ptr first = context.action_start(1, {}, 9, false);
    driver::node_ptr same = context.action_start(2, {}, 9, false);
    driver::node_ptr other = context.action_start(2, {}, 8, false);
    EXPECT_EQ(same, first);
    EXPECT_NE(other, first);
    EXPECT_EQ(context.last_node[2], other);
}

TEST_F(OrderFramework, AnActionAfterAMoveStartsAQuarterSecondLater) {
    context_t context(&stage.handle);
    context.busy_start(1);
    driver::node_ptr start = context.action_start(1, {}, 0, false);
    ASSERT_FALSE(trace.Named("wait_time").empty());
    EXPECT_EQ(trace.Named("wait_time").back()->arguments, "0.25");
    EXPECT_EQ(start, trace.Named("wait_time").back()->command.lock());
    EXPECT_EQ(context.busy_kind, 2);
    EXPECT_TRUE(context.moved_units.empty());
}

TEST_F(OrderFramework, ASecondMoveOfAUnitJoinsTheMainContainer) {
    context_t context(&stage.handle);
    context.busy_start(3);
    EXPECT_EQ(trace.Named("visit_actors_commands2").size(), 1u);
    EXPECT_EQ(trace.Named("watch").size(), 1u);
    context.busy_start(4);
    EXPECT_EQ(trace.Named("visit_actors_commands2").size(), 2u);
    // Consecutive moves do not wait for one another's unit.
    EXPECT_EQ(trace.Named("visit_actors_commands2")[1]->arguments, "4");
    context.busy_start(3);
    ASSERT_EQ(trace.Named("visit_actors_commands").size(), 1u);
    EXPECT_EQ(trace.Named("visit_actors_commands")[0]->arguments, "3");
    EXPECT_EQ(trace.Named("watch").size(), 2u);
}

TEST_F(OrderFramework, TheGroupNodeWrapsABusyStart) {
    context_t context(&stage.handle);
    std::shared_ptr<driver::stopper_t> group = driver::make_stopper();
    context.group_a = group;
    driver::node_ptr start = context.busy_start(1);
    auto* stopper = dynamic_cast<driver::stopper_t*>(start.get());
    ASSERT_NE(stopper, nullptr);
    ASSERT_EQ(stopper->blockers.size(), 1u);
    const driver::node_ptr inner = stopper->blockers[0].lock();
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner, trace.Named("watch")[0]->command.lock());
    // The group node follows the inner start; the stopper follows the group node.
    ASSERT_EQ(inner->successors.size(), 1u);
    EXPECT_EQ(inner->successors[0], context.group_a);
    ASSERT_EQ(group->successors.size(), 1u);
    EXPECT_EQ(group->successors[0], start);
    EXPECT_EQ(context.last_node[1], start);
}

TEST_F(OrderFramework, ThePlaysEndFlushesTheRegardThenLetsTheTokenGo) {
    std::weak_ptr<int> token;
    {
        context_t context(&stage.handle);
        context.regard_pending = true;
        context.regard_unit = 4;
        context.regard_area = {{2, 3}, {3, 4}};
        context.pending_token = std::make_shared<int>(0);
        token = context.pending_token;
    }
    std::vector<std::string> names;
    for (const auto& e : trace.entries)
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"join", "end_regard", "set_camera_cell", "join", "callback"}));
    EXPECT_EQ(trace.Named("set_camera_cell")[0]->arguments, "4, (2 3 3 4), nan");
    // The end of the regard follows the first join.
    const auto join = trace.entries[0].command.lock();
    ASSERT_TRUE(join);
    ASSERT_EQ(join->successors.size(), 1u);
    EXPECT_EQ(join->successors[0], trace.entries[1].command.lock());
    EXPECT_FALSE(token.expired());
    Step();
    Step();
    EXPECT_TRUE(token.expired());
}

TEST_F(OrderFramework, AFailingEndStepIsLoggedAndTheRestOfTheEndStillRuns) {
    // The first join of the end throws; the order before it throws too, so the end runs while unwinding.
    struct ThrowingJoin : trace_hook_t {
        int joins = 0;
        void made(const char* name, const std::string&, const driver::node_ptr&) override {
            if (std::string(name) == "join" && joins++ == 0)
                throw std::runtime_error("no container");
        }
    } hook;
    struct Failing : order_t {
        std::weak_ptr<int> token;
        void apply(context_t& context) override {
            context.regard_pending = true;
            context.pending_token = std::make_shared<int>(0);
            token = context.pending_token;
            throw std::runtime_error("the order failed");
        }
    };
    auto failing = std::make_shared<Failing>();
    set_trace_hook_for_testing(&hook);
    EXPECT_THROW(play_orders(stage.handle, {failing}), std::runtime_error);
    set_trace_hook_for_testing(&trace);
    EXPECT_EQ(hook.joins, 2) << "the token's step ran after the failed camera step";
    EXPECT_FALSE(failing->token.expired());
    Step();
    Step();
    EXPECT_TRUE(failing->token.expired());
}

TEST_F(OrderFramework, HandingOverFlushesTheEarlierToken) {
    context_t context(&stage.handle);
    driver::node_ptr node = stage.handle.driver()->push(stage.handle.wait_time(1.0));
    context.hand_over(node, 3, nullptr);
    EXPECT_FALSE(context.pending_token);
    EXPECT_FALSE(context.handed_over);
    context.pending_token = std::make_shared<int>(0);
    EXPECT_TRUE(context.flush_hand_over(node));
    EXPECT_FALSE(context.pending_token);
    EXPECT_FALSE(context.flush_hand_over(node));
    EXPECT_FALSE(context.flush_regard(node));
}

} // namespace

} // namespace order_framework_test
