// The command driver: starting, finishing and chaining commands, dummies, joins and their waiters.
#include "scene/driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace driver_test {

namespace {

using namespace quillon;
using driver::node_ptr;

std::vector<std::string> g_trace;

struct command : driver::node_t {
    explicit command(std::string name) : name(std::move(name)) {}
    void on_start() override { g_trace.push_back("start " + name); }
    void on_finish() override { g_trace.push_back("finish " + name); }
    std::string name;
};

// Does its work when it starts and finishes at once.
struct moment : command {
    using command::command;
    void on_start() override {
        command::on_start();
        finish();
    }
};

// Finishes at its first drive.
struct driven : command, driver::has_on_drive_t {
    using command::command;
    bool on_drive() override {
        g_trace.push_back("drive " + name);
        finish();
        return true;
    }
};

class Driver : public ::testing::Test {
  protected:
    void SetUp() override { g_trace.clear(); }
    template <class T = command> std::weak_ptr<T> run(const char* name) {
        auto n = std::make_shared<T>(name);
        box->push(n);
        return n;
    }
    template <class T = command>
    std::weak_ptr<T> after(const std::weak_ptr<command>& before, const char* name) {
        auto n = std::make_shared<T>(name);
        before.lock()->push(n);
        return n;
    }
    static void finish(const std::weak_ptr<command>& n) { n.lock()->finish(); }
    bool drive() { return box->drive(1.0 / 60.0); }

    advancer::container_t advancers;
    std::shared_ptr<driver::container_t> box = std::make_shared<driver::container_t>(0, advancers);
};

TEST_F(Driver, ADummyCompletesAtTheNextDriveAndDrivesWhatFollowsItAtOnce) {
    node_ptr dummy = box->push(nullptr);
    ASSERT_NE(dynamic_cast<driver::dummy_t*>(dummy.get()), nullptr);
    auto next = std::make_shared<driven>("next");
    dummy->push(next);
    next.reset();
    EXPECT_TRUE(g_trace.empty());
    EXPECT_FALSE(dummy->finished);
    drive();
    EXPECT_TRUE(dummy->finished);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"start next", "drive next", "finish next"}));
}

TEST_F(Driver, AMomentCommandRunsInsideItsPredecessorsFinish) {
    auto a = run("a");
    after<moment>(a, "m");
    EXPECT_EQ(g_trace, (std::vector<std::string>{"start a"}));
    finish(a);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"start a", "finish a", "start m", "finish m"}));
    EXPECT_TRUE(a.expired());
    EXPECT_FALSE(drive()) << "everything has finished";
}

TEST_F(Driver, APushAfterAFinishedNodeStartsAtOnce) {
    auto a = std::make_shared<command>("a");
    box->push(a);
    a->finish();
    auto b = std::make_shared<command>("b");
    a->push(b);
    EXPECT_TRUE(b->started);
    EXPECT_EQ(b->container.lock(), box->detail);
}

TEST_F(Driver, JoinOnAnEmptyContainerIsADummyThatCompletesAtTheNextDrive) {
    node_ptr waiter = box->join();
    ASSERT_NE(dynamic_cast<driver::dummy_t*>(waiter.get()), nullptr);
    EXPECT_TRUE(waiter->started);
    EXPECT_FALSE(waiter->finished);
    drive();
    EXPECT_TRUE(waiter->finished);
}

TEST_F(Driver, AJoinWaitsForEveryChainEndInEitherOrder) {
    for (bool a_first : {true, false}) {
        SCOPED_TRACE(a_first ? "A first" : "B first");
        box = std::make_shared<driver::container_t>(0, advancers);
        auto a1 = run("a1");
        auto a2 = after(a1, "a2");
        auto b1 = run("b1");
        node_ptr waiter = box->join();
        ASSERT_NE(dynamic_cast<driver::stopper_t*>(waiter.get()), nullptr);
        std::vector<std::weak_ptr<command>> order = a_first ? std::vector<std::weak_ptr<command>>{a1, a2, b1}
                                                            : std::vector<std::weak_ptr<command>>{b1, a1, a2};
        for (size_t i = 0; i < order.size(); ++i) {
            finish(order[i]);
            drive();
            EXPECT_EQ(waiter->finished, i + 1 == order.size()) << "after " << i + 1 << " finishes";
        }
    }
}

TEST_F(Driver, JoinIfCollectsOnlyEndsBelowAMatchAndAsksNoNodeBelowIt) {
    auto a1 = run("a1");
    auto a2 = after(a1, "a2");
    auto b1 = run("b1");
    std::vector<std::string> asked;
    node_ptr waiter = box->join_if([&](const driver::node_t& n) {
        asked.push_back(static_cast<const command&>(n).name);
        return static_cast<const command&>(n).name == "a1";
    });
    EXPECT_EQ(asked, (std::vector<std::string>{"a1", "b1"}));
    finish(b1);
    drive();
    EXPECT_FALSE(waiter->finished);
    finish(a1);
    finish(a2);
    drive();
    EXPECT_TRUE(waiter->finished);
}

TEST_F(Driver, JoinIntoTheSameSlotTwiceFeedsOneStopper) {
    auto a = run("a");
    driver::stopper_slot slot;
    box->join_into(slot);
    auto first = slot;
    auto b = run("b");
    box->join_into(slot);
    EXPECT_EQ(slot, first);
    finish(a);
    drive();
    EXPECT_FALSE(slot->finished);
    finish(b);
    drive();
    EXPECT_TRUE(slot->finished);
}

TEST_F(Driver, JoinIntoAnEmptyContainerWaitsForADummy) {
    driver::stopper_slot slot;
    box->join_into(slot);
    ASSERT_TRUE(slot);
    EXPECT_FALSE(slot->started);
    drive(); // the dummy completes and starts the stopper, whose blocker is still held for the call
    drive();
    EXPECT_TRUE(slot->finished);
}

TEST_F(Driver, JoinOnANodeWaitsForTheEndOfItsChain) {
    auto a = run("a");
    auto b = after(a, "b");
    node_ptr waiter = a.lock()->join();
    finish(a);
    drive();
    EXPECT_FALSE(waiter->finished);
    finish(b);
    drive();
    EXPECT_TRUE(waiter->finished);
}

TEST_F(Driver, FinishingTwiceStartsTheSuccessorsOnce) {
    auto a = run("a");
    after(a, "b");
    auto keep = a.lock();
    keep->finish();
    keep->finish();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"start a", "finish a", "start b"}));
}

TEST_F(Driver, ANodeDestroyedWithoutFinishingStillStartsItsSuccessors) {
    auto a = run("a");
    auto b = after(a, "b");
    box->detail->nodes.release_entries(); // the container lets go of a without finishing it
    EXPECT_TRUE(a.expired());
    EXPECT_EQ(g_trace, (std::vector<std::string>{"start a", "start b"}));
    EXPECT_FALSE(b.expired()) << "b now runs in the container";
}

TEST_F(Driver, OnEmptyRunsAtTheDriveAfterTheContainerEmptied) {
    int emptied = 0;
    box->on_empty = [&] { ++emptied; };
    auto a = run("a");
    drive();
    EXPECT_EQ(emptied, 0);
    finish(a);
    EXPECT_EQ(emptied, 0);
    EXPECT_FALSE(drive());
    EXPECT_EQ(emptied, 1);
    drive();
    EXPECT_EQ(emptied, 1);
}

TEST_F(Driver, TheContainerIsDrivenByTheScenesAdvanceList) {
    auto d = run<driven>("d");
    inputter::state_t state;
    advancers.for_each(state);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"start d", "drive d", "finish d"}));
}

} // namespace

} // namespace driver_test
