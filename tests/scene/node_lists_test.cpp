// Node lists: push order and re-sorting, walking while nodes come and go, nested walks, owner lists.
#include "scene/graphic_scopes.h"
#include "scene/nodes.h"
#include "scene/suicider.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace node_lists_test {

namespace {

using namespace quillon;

std::vector<std::string> g_trace;

struct advance_node : advancer::node_t {
    advance_node(std::string name, int32_t priority) : advancer::node_t(priority), name(std::move(name)) {}
    ~advance_node() { g_trace.push_back("~" + name); }
    void advance(const inputter::state_t& state) override {
        g_trace.push_back(name);
        if (action)
            action(state);
    }
    std::string name;
    std::function<void(const inputter::state_t&)> action;
};

struct draw_node : draw::node_t {
    draw_node(std::string name, int32_t priority, float depth)
        : draw::node_t(draw::priority_id(priority), depth), name(std::move(name)) {}
    void draw(const graphic::draw_context_t&) override { g_trace.push_back(name); }
    std::string name;
};

class NodeLists : public ::testing::Test {
  protected:
    void SetUp() override { g_trace.clear(); }
    // Sorts when stale and walks, as the core's advance pass does.
    void pass() {
        list.sort_if_stale();
        list.for_each(state);
    }
    advancer::container_t list;
    inputter::state_t state;
};

TEST_F(NodeLists, EqualPrioritiesKeepPushOrderAcrossASortForcedByALaterPush) {
    auto a = list.weak_list_push_pruned(std::make_shared<advance_node>("a", 5));
    auto b = list.weak_list_push_pruned(std::make_shared<advance_node>("b", 5));
    auto c = list.weak_list_push_pruned(std::make_shared<advance_node>("c", 1));
    pass();
    auto d = list.weak_list_push_pruned(std::make_shared<advance_node>("d", 5));
    pass();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"c", "a", "b", "c", "a", "b", "d"}));
}

TEST_F(NodeLists, ANodeThatDropsItsLastOwnerInItsAdvanceLivesUntilTheCallReturns) {
    auto a = std::make_shared<advance_node>("a", 0);
    auto b = list.weak_list_push_pruned(std::make_shared<advance_node>("b", 1));
    list.weak_list_push_pruned(a);
    a->action = [&](const inputter::state_t&) {
        a.reset();
        g_trace.push_back("after reset");
    };
    list.for_each(state);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"b", "a", "after reset", "~a"}));
    // The walk had passed the entry: it stays until the next outermost walk or an end-pruning push.
    g_trace.clear();
    EXPECT_EQ(list.size(), 2u);
    auto c = list.weak_list_push_pruned(std::make_shared<advance_node>("c", 2));
    EXPECT_EQ(list.size(), 2u) << "the push pruned the expired entry at the end first";
    list.for_each(state);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"b", "c"}));
}

TEST_F(NodeLists, ANodeThatEndsInItsAdvanceIsGoneWhenTheWalkReturnsAndItsEntryLeavesAtTheNextWalk) {
    auto a = std::make_shared<advance_node>("a", 0);
    list.weak_list_push_pruned(a);
    auto b = list.weak_list_push_pruned(std::make_shared<advance_node>("b", 1));
    std::weak_ptr<advance_node> watch = a;
    a->action = [&](const inputter::state_t&) { a.reset(); };
    list.for_each(state);
    EXPECT_TRUE(watch.expired());
    ASSERT_GE(g_trace.size(), 3u);
    EXPECT_EQ(g_trace.front(), "a");
    EXPECT_NE(std::find(g_trace.begin(), g_trace.end(), "b"), g_trace.end()) << "the next node is still called";
    EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "~a"), 1);
    EXPECT_EQ(list.size(), 2u);
    g_trace.clear();
    list.for_each(state);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"b"}));
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(NodeLists, OnlyTheOutermostWalkErasesAndNestedWalksDoNotSort) {
    auto a = list.weak_list_push_pruned(std::make_shared<advance_node>("a", 3));
    auto b = list.weak_list_push_pruned(std::make_shared<advance_node>("b", 2));
    auto gone = list.weak_list_push_pruned(std::make_shared<advance_node>("gone", 9));
    gone.reset();
    g_trace.clear();
    bool nested = false;
    a->action = [&](const inputter::state_t&) {
        if (nested)
            return;
        nested = true;
        list.sort_if_stale(); // a walk is running: the list stays as it is
        list.for_each(state);
        g_trace.push_back("nested size " + std::to_string(list.size()));
    };
    list.for_each(state); // unsorted: a, b
    EXPECT_EQ(g_trace, (std::vector<std::string>{"a", "a", "b", "nested size 3", "b"}));
    EXPECT_EQ(list.size(), 2u);
    g_trace.clear();
    pass();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"b", "a"}));
}

TEST_F(NodeLists, NodesPushedDuringAWalkAreVisitedUnlessPushedDuringTheLastEntry) {
    auto a = list.weak_list_push_pruned(std::make_shared<advance_node>("a", 0));
    auto b = list.weak_list_push_pruned(std::make_shared<advance_node>("b", 0));
    std::vector<std::shared_ptr<advance_node>> made;
    auto pushes = [&](const char* name) {
        return [&, name](const inputter::state_t&) {
            made.push_back(list.weak_list_push_pruned(std::make_shared<advance_node>(name, 0)));
        };
    };
    b->action = pushes("x"); // b is the last entry: x is not visited by this walk
    list.for_each(state);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"a", "b"}));
    b->action = nullptr;
    a->action = pushes("y"); // a is followed by b: y is visited later in the same walk
    g_trace.clear();
    list.for_each(state);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"a", "b", "x", "y"}));
}

TEST_F(NodeLists, NullPushesAndUnchangedPrioritiesRaiseNoCounter) {
    const int32_t advance_before = advancer::container_t::push_counter;
    EXPECT_EQ(list.weak_list_push_pruned(std::shared_ptr<advance_node>()), nullptr);
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(advancer::container_t::push_counter, advance_before);

    draw::container_t drawers;
    auto n = drawers.weak_list_push_pruned(std::make_shared<draw_node>("n", 4, 0.5f));
    const int32_t draw_before = draw::detail::container_t::push_counter;
    n->set_priority(draw::priority_id(4), 0.5f);
    EXPECT_EQ(draw::detail::container_t::push_counter, draw_before);
    n->set_priority(draw::priority_id(4), 0.25f);
    EXPECT_EQ(draw::detail::container_t::push_counter, draw_before + 1);
}

TEST_F(NodeLists, DrawListsSortByPriorityThenLargerDepthFirst) {
    draw::container_t drawers;
    auto a = drawers.weak_list_push_pruned(std::make_shared<draw_node>("a p2", 2, 0.0f));
    auto b = drawers.weak_list_push_pruned(std::make_shared<draw_node>("b p1 d0", 1, 0.0f));
    auto c = drawers.weak_list_push_pruned(std::make_shared<draw_node>("c p1 d1", 1, 1.0f));
    auto d = drawers.weak_list_push_pruned(std::make_shared<draw_node>("d p-1", -1, 0.0f));
    drawers.draw_all(graphic::draw_context_t(graphic::identity_matrix()));
    EXPECT_EQ(g_trace, (std::vector<std::string>{"d p-1", "c p1 d1", "b p1 d0", "a p2"}));
    g_trace.clear();
    a->set_priority(draw::priority_id(-5), 0.0f);
    drawers.draw_all(graphic::draw_context_t(graphic::identity_matrix()));
    EXPECT_EQ(g_trace.front(), "a p2");
}

// ---- input dispatch ----

struct input_node : inputter::node_t {
    input_node(std::string name, int32_t priority) : inputter::node_t(priority), name(std::move(name)) {}
    void input(const inputter::state_t& state) override {
        g_trace.push_back(name);
        if (take_focus)
            state.inputters->focus = *state.focus;
    }
    std::string name;
    bool take_focus = false;
};

TEST_F(NodeLists, InputNodesGetInputInPushOrderWithTheFocusFirstAndOnlyOnce) {
    inputter::container_t inputters;
    auto a = inputters.weak_list_push_pruned(std::make_shared<input_node>("A", 5));
    auto b = inputters.weak_list_push_pruned(std::make_shared<input_node>("B", 1));
    state.inputters = &inputters;
    inputters.dispatch(state);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"A", "B"}));
    b->take_focus = true;
    inputters.dispatch(state);
    b->take_focus = false;
    g_trace.clear();
    inputters.dispatch(state);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(state.focus, nullptr) << "the receiver is cleared after the dispatch";
}

// ---- owner lists ----

struct owned_node : suicider::node_t, suicider::has_on_suicide {
    explicit owned_node(std::string name) : name(std::move(name)) {}
    ~owned_node() override { g_trace.push_back("~" + name); }
    void on_suicide(bool by_owner) override {
        g_trace.push_back(name + (by_owner ? " released" : " left"));
        if (hook)
            hook();
    }
    std::string name;
    std::function<void()> hook;
};

TEST_F(NodeLists, SuicideLeavesTheOwnerTellsTheHookAndDropsTheReference) {
    suicider::owner_list_t owned;
    std::weak_ptr<owned_node> weak = owned.adopt(std::make_shared<owned_node>("n"));
    owned.adopt(weak.lock()); // the same list again: still one entry
    EXPECT_EQ(owned.size(), 1u);
    EXPECT_TRUE(weak.lock()->suicide());
    EXPECT_EQ(g_trace, (std::vector<std::string>{"n left", "~n"}));
    EXPECT_TRUE(owned.empty());

    auto loose = std::make_shared<owned_node>("loose");
    g_trace.clear();
    EXPECT_FALSE(loose->suicide());
    EXPECT_TRUE(g_trace.empty());
}

TEST_F(NodeLists, AdoptingMovesANodeBetweenOwners) {
    suicider::owner_list_t first, second;
    auto n = first.adopt(std::make_shared<owned_node>("n"));
    second.adopt(n);
    EXPECT_TRUE(first.empty());
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(n->owner, &second);
}

TEST_F(NodeLists, ReleaseAllReleasesNodesAdoptedByAHookDuringTheCall) {
    suicider::owner_list_t owned;
    owned.adopt(std::make_shared<owned_node>("first"));
    auto second = owned.adopt(std::make_shared<owned_node>("second"));
    second->hook = [&] { owned.adopt(std::make_shared<owned_node>("late")); };
    second.reset();
    owned.release_all();
    EXPECT_TRUE(owned.empty());
    EXPECT_EQ(g_trace, (std::vector<std::string>{"second released", "~second", "late released", "~late",
                                                 "first released", "~first"}));
}

TEST_F(NodeLists, DetachOfANodeMissingFromItsOwnerListClearsTheOwnerAndGivesNull) {
    testsupport::LogCapture log;
    suicider::owner_list_t owned;
    auto n = std::make_shared<owned_node>("n");
    n->owner = &owned; // broken invariant: the list does not hold it
    EXPECT_EQ(n->detach(), nullptr);
    EXPECT_EQ(n->owner, nullptr);
    EXPECT_TRUE(log.contains("missing from its owner list"));
}

} // namespace

} // namespace node_lists_test
