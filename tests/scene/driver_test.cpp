// The command driver: starting, finishing and chaining commands, dummies, joins and their waiters.
#include "scene/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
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

// The first successor lives in the node, the others on the heap: whatever their number, they read back and
// start in push order, and a dummy's completion drives each driven one once, at its start.
TEST_F(Driver, SuccessorsStartInPushOrderWhateverTheirNumber) {
    for (int count : {1, 2, 3, 4, 9}) {
        SCOPED_TRACE(count);
        g_trace.clear();
        box = std::make_shared<driver::container_t>(0, advancers);
        const node_ptr head = box->push(nullptr);
        std::vector<std::string> names, expected;
        for (int i = 0; i < count; ++i) {
            names.push_back("s" + std::to_string(i));
            if (i % 2)
                head->push(std::make_shared<driven>(names.back()));
            else
                head->push(std::make_shared<command>(names.back()));
            expected.push_back("start " + names.back());
            if (i % 2) {
                expected.push_back("drive " + names.back());
                expected.push_back("finish " + names.back());
            }
        }
        ASSERT_EQ(head->successors.size(), size_t(count));
        std::vector<std::string> read, reversed;
        for (const node_ptr& s : head->successors)
            read.push_back(static_cast<const command&>(*s).name);
        for (auto it = head->successors.rbegin(); it != head->successors.rend(); ++it)
            reversed.insert(reversed.begin(), static_cast<const command&>(**it).name);
        EXPECT_EQ(read, names);
        EXPECT_EQ(reversed, names);
        EXPECT_EQ(static_cast<const command&>(*head->successors.back()).name, names.back());
        drive();
        EXPECT_EQ(g_trace, expected);
        EXPECT_TRUE(head->successors.empty());
    }
}

// A node outlives the container whose kept walk it was in: pushing after it, and taking it into another
// container's walk, must not reach the container that is gone.
TEST_F(Driver, ANodeOutlivingItsWalksContainerJoinsAnotherWalk) {
    struct keyed_command : command {
        keyed_command(const char* name, int32_t key) : command(name), key(key) {}
        int32_t key;
    };
    auto keys_of = [](const driver::node_t& n, driver::join_keys_t& keys) {
        if (const auto* k = dynamic_cast<const keyed_command*>(&n))
            keys.keys.push_back(k->key);
    };
    auto is_key = [](int32_t key) {
        return [key](const driver::node_t& n) {
            const auto* k = dynamic_cast<const keyed_command*>(&n);
            return k && !n.finished && k->key == key;
        };
    };
    auto first = std::make_shared<driver::container_t>(0, advancers);
    first->index_joins(keys_of);
    auto kept = std::make_shared<keyed_command>("kept", 1);
    first->push(kept);
    ASSERT_NE(dynamic_cast<driver::stopper_t*>(first->join_if(is_key(1), {1}).get()), nullptr);
    first.reset();

    auto late = std::make_shared<keyed_command>("late", 2);
    kept->push(late);
    auto second = std::make_shared<driver::container_t>(1, advancers);
    second->index_joins(keys_of);
    auto head = std::make_shared<keyed_command>("head", 3);
    second->push(head);
    ASSERT_NE(dynamic_cast<driver::stopper_t*>(second->join_if(is_key(3), {3}).get()), nullptr);
    head->push(kept);
    node_ptr waiter = second->join_if(is_key(2), {2});
    const auto* stopper = dynamic_cast<const driver::stopper_t*>(waiter.get());
    ASSERT_NE(stopper, nullptr) << "the join finds the node pushed after the one that outlived its container";
    ASSERT_EQ(stopper->blockers.size(), 1u);
    EXPECT_EQ(stopper->blockers[0].lock(), node_ptr(late));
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

// A command with the keys a join over keys selects it by.
struct keyed : driver::node_t {
    keyed(std::vector<int32_t> keys, bool always) : keys(std::move(keys)), always(always) {}
    std::vector<int32_t> keys;
    bool always;
};

void keys_of(const driver::node_t& node, driver::join_keys_t& out) {
    if (const auto* k = dynamic_cast<const keyed*>(&node)) {
        out.always = k->always;
        out.keys = k->keys;
    }
}

// The ends a join with the predicate collects: the walk over every chain from the container's nodes in
// order, where the first path to reach a node decides and a node's flag is set once a node on its path
// is accepted.
std::vector<driver::node_t*> ends_by_full_walk(driver::container_t& box,
                                               const driver::predicate_t& predicate) {
    std::vector<driver::node_t*> seen, ends;
    for (const node_ptr& root : box.detail->nodes.entries) {
        if (!root)
            continue;
        std::vector<std::pair<driver::node_t*, bool>> stack{{root.get(), false}};
        while (!stack.empty()) {
            auto [node, flag] = stack.back();
            stack.pop_back();
            if (std::find(seen.begin(), seen.end(), node) != seen.end())
                continue;
            seen.push_back(node);
            flag = flag || predicate(*node);
            if (node->successors.empty() && flag)
                ends.push_back(node);
            for (auto it = node->successors.rbegin(); it != node->successors.rend(); ++it)
                if (*it)
                    stack.emplace_back(it->get(), flag);
        }
    }
    std::sort(ends.begin(), ends.end());
    return ends;
}

struct walk_case {
    const char* name;
    uint32_t seed;
    int steps;
    int links;    // weight of pushing a node already made after another one
    int finishes; // weight of finishing a node or driving a container
};

void PrintTo(const walk_case& c, std::ostream* os) {
    *os << c.name;
}

class KeptWalk : public ::testing::TestWithParam<walk_case> {};

// Random steps on two containers that keep their walks: new nodes in a container and after others (some
// already followed by a chain that leads into the graph), nodes pushed after others again (also across the
// containers), finishes and drives; every join over keys must wait for the ends a full walk finds.
TEST_P(KeptWalk, AJoinOverKeysWaitsForTheEndsOfAFullWalk) {
    const walk_case& c = GetParam();
    advancer::container_t advancers;
    std::shared_ptr<driver::container_t> boxes[2] = {std::make_shared<driver::container_t>(0, advancers),
                                                     std::make_shared<driver::container_t>(1, advancers)};
    for (auto& box : boxes)
        box->index_joins(keys_of);
    std::vector<std::weak_ptr<driver::node_t>> nodes;
    std::mt19937 random(c.seed);
    auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    auto make = [&](bool may_be_always) {
        std::vector<int32_t> keys;
        for (int n = pick(3); n > 0; --n)
            keys.push_back(1 + pick(5));
        auto n = std::make_shared<keyed>(std::move(keys), may_be_always && pick(12) == 0);
        nodes.push_back(n);
        return n;
    };
    auto live = [&]() -> node_ptr {
        for (int tries = 0; tries < 8 && !nodes.empty(); ++tries)
            if (node_ptr n = nodes[size_t(pick(int(nodes.size())))].lock())
                return n;
        return nullptr;
    };
    int joins = 0, found = 0;
    for (int step = 0; step < c.steps; ++step) {
        const int roll = pick(20 + c.links + c.finishes);
        driver::container_t& box = *boxes[pick(2)];
        if (roll < 4) {
            box.push(make(true));
        } else if (roll < 12) {
            node_ptr before = live();
            auto n = make(true);
            if (pick(4) == 0) {
                n->push(make(false));
                if (node_ptr tail = live())
                    n->push(tail);
            }
            if (before)
                before->push(n);
            else
                box.push(n);
        } else if (roll < 20) {
            std::vector<int32_t> keys;
            for (int n = 1 + pick(2); n > 0; --n)
                keys.push_back(1 + pick(5));
            auto predicate = [keys](const driver::node_t& node) {
                const auto* k = dynamic_cast<const keyed*>(&node);
                return k && !node.finished &&
                       (k->always || std::any_of(keys.begin(), keys.end(), [k](int32_t key) {
                            return std::find(k->keys.begin(), k->keys.end(), key) != k->keys.end();
                        }));
            };
            const std::vector<driver::node_t*> expected = ends_by_full_walk(box, predicate);
            node_ptr waiter = box.join_if(predicate, keys);
            nodes.push_back(waiter);
            std::vector<driver::node_t*> ends;
            if (const auto* stopper = dynamic_cast<const driver::stopper_t*>(waiter.get()))
                for (const auto& blocker : stopper->blockers)
                    ends.push_back(blocker.lock().get());
            else
                EXPECT_NE(dynamic_cast<const driver::dummy_t*>(waiter.get()), nullptr);
            ASSERT_EQ(ends, expected) << "the join at step " << step;
            ++joins;
            found += !ends.empty();
        } else if (roll < 20 + c.links) {
            node_ptr before = live(), after = live();
            if (before && after)
                before->push(after);
        } else if (pick(3) != 0) {
            if (node_ptr n = live())
                n->finish();
        } else {
            box.drive(1.0 / 60.0);
        }
    }
    EXPECT_GT(found, joins / 4) << "too few joins found ends to tell";
}

INSTANTIATE_TEST_SUITE_P(
    Graphs, KeptWalk,
    ::testing::Values(walk_case{"Chains", 1, 400, 0, 0}, walk_case{"LongChains", 2, 1500, 0, 0},
                      walk_case{"Links", 3, 600, 6, 0}, walk_case{"ManyLinks", 4, 600, 20, 0},
                      walk_case{"Finishes", 5, 800, 0, 6}, walk_case{"Everything", 6, 1200, 5, 5},
                      walk_case{"EverythingOften", 7, 1200, 12, 12}),
    [](const ::testing::TestParamInfo<walk_case>& info) { return info.param.name; });

} // namespace

} // namespace driver_test
