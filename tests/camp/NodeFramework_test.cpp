// The camp's node framework: node commands over a four-deep path, close-all re-entry, a node closing itself
// inside its own widget callback, the input block after the last node, the cursor a paged list gets back
// after losing its last page, and the item sub-menus' command handling.
#include "camp/itemlike_menu.h"
#include "camp/itemlike_submenu.h"
#include "qlib/any.h"
#include "tests/support/camp/CampFixture.h"
#include "ui/widget/menu/menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace NodeFramework_test {

namespace {

using namespace quillon;
using camptest::plain_node_t;

struct command_node_t : plain_node_t {
    using plain_node_t::plain_node_t;
    bool is_command_menu() const override { return true; }
};

class NodeTest : public camptest::CampTest {
  protected:
    void SetUp() override {
        CampTest::SetUp();
        system = MakeSystem(std::make_shared<camptest::test_facility_t>());
    }
    void TearDown() override {
        system.reset();
        CampTest::TearDown();
    }
    template <class T = plain_node_t> std::shared_ptr<T> Make(const camp::node_t::path_t& path = {}) {
        return pre_shared::make_pre_shared<T>(system.get(), path);
    }
    // Lets the core's pending references go (as a drawn frame does).
    void Flush() { system->pending_release.clear(); }
    inputter::state_t Fresh() {
        inputter::state_t s;
        s.fresh_input = true;
        return s;
    }
    std::shared_ptr<camp::system_t> system;
};

TEST_F(NodeTest, APathHoldsTheCreatorsLiveEntriesThenTheNode) {
    auto root = Make();
    auto middle = Make(root->path);
    auto leaf = Make(middle->path);
    ASSERT_EQ(leaf->path.size(), 3u);
    EXPECT_EQ(leaf->path[0].lock(), root);
    EXPECT_EQ(leaf->path[2].lock(), leaf);
    middle->suicide();
    middle.reset();
    Flush();
    auto next = Make(leaf->path);
    EXPECT_EQ(next->path.size(), 3u);
    EXPECT_TRUE(leaf->adopted);
    EXPECT_TRUE(leaf->menu);
}

struct command_case_t {
    int32_t command;
    int from; // 1 = A (above the command menu) ... 3 = C
    bool executed;
    bool open[4]; // command menu, A, B, C still owned
};

class NodeCommandTest : public NodeTest, public ::testing::WithParamInterface<command_case_t> {};

TEST_P(NodeCommandTest, ClosesWhatTheCommandNames) {
    const command_case_t c = GetParam();
    auto command = Make<command_node_t>();
    auto a = Make(command->path);
    auto b = Make(a->path);
    auto leaf = Make(b->path);
    std::shared_ptr<camp::menu_node_t> nodes[4] = {command, a, b, leaf};
    const camp::menu_node_t::menu_ptr widget_before = leaf->menu;

    inputter::state_t state = Fresh();
    EXPECT_EQ(nodes[c.from]->execute(c.command, state), c.executed);
    EXPECT_EQ(state.fresh_input, !c.executed) << "only node commands use the trigger byte";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(nodes[i]->owner != nullptr, c.open[i]) << "node " << i;
    if (c.command == 1) {
        EXPECT_NE(leaf->menu, widget_before) << "refresh rebuilds the widget";
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, NodeCommandTest,
                         ::testing::Values(command_case_t{0, 3, true, {true, true, true, true}},
                                           command_case_t{1, 3, true, {true, true, true, true}},
                                           command_case_t{2, 3, true, {true, true, true, false}},
                                           command_case_t{3, 2, true, {true, true, false, true}},
                                           command_case_t{4, 3, true, {true, true, false, false}},
                                           command_case_t{4, 1, true, {true, false, true, true}},
                                           command_case_t{5, 3, true, {true, false, false, false}},
                                           command_case_t{6, 3, true, {false, false, false, false}},
                                           command_case_t{7, 3, false, {true, true, true, true}},
                                           command_case_t{8, 3, false, {true, true, true, true}},
                                           command_case_t{9, 3, false, {true, true, true, true}},
                                           command_case_t{-1, 3, false, {true, true, true, true}}));

TEST_F(NodeTest, CloseAllWhileClosingDoesNothing) {
    auto a = Make();
    auto b = Make(a->path);
    a->closing_depth = 1;
    a->close_all();
    EXPECT_NE(a->owner, nullptr);
    a->closing_depth = 0;
    b->close_all();
    EXPECT_EQ(a->owner, nullptr);
    EXPECT_EQ(b->owner, nullptr);
    EXPECT_EQ(b->closing_depth, 0);
}

TEST_F(NodeTest, ANodeClosingItselfInItsDecideCallbackLivesUntilTheCallbackReturns) {
    std::weak_ptr<plain_node_t> weak;
    camp::menu_node_t::menu_ptr widget;
    {
        auto node = Make();
        node->close_on_decide = true;
        weak = node;
        widget = node->menu;
    }
    Flush(); // only the owned list keeps the node
    ASSERT_FALSE(weak.expired());
    const any::CAny value = any::CAny::scalar(2, int32_t(2));
    inputter::state_t state = Fresh();
    EXPECT_TRUE(widget->onDecide(state, nullptr, &value, false));
    EXPECT_TRUE(weak.expired());
    // A later event of the orphaned widget finds no node and does nothing.
    EXPECT_FALSE(widget->onDecide(state, nullptr, &value, false));
}

TEST_F(NodeTest, TheLastNodeGoneBlocksInputForAQuarterSecond) {
    system->state->foreground = true;
    system->state->interrupted = false;
    system->state->input_block = 0;
    auto node = Make();
    const int32_t before = camp::node_t::live_count();
    node->suicide();
    node.reset();
    system->pending_release.clear();
    EXPECT_EQ(camp::node_t::live_count(), before - 1);
    ASSERT_EQ(camp::node_t::live_count(), 0);
    EXPECT_TRUE(system->state->interrupted);
    EXPECT_DOUBLE_EQ(system->state->input_block, 0.25);
}

TEST_F(NodeTest, CancelPlaysBackSoundClearsTheTriggerAndCloses) {
    auto node = Make();
    inputter::state_t state = Fresh();
    node->on_cancel(state, false);
    EXPECT_FALSE(state.fresh_input);
    EXPECT_EQ(node->owner, nullptr);
    EXPECT_EQ(scenetest::recorded().sounds, std::vector<std::u16string>{u"se002"});
}

TEST_F(NodeTest, ChildPositionIsRightOfTheNearestWidget) {
    auto root = Make();
    root->menu->currentWidth = 200.0f;
    float x = 0, y = 0;
    auto child = Make(root->path);
    child->menu.reset(); // as while it is being built
    child->child_position(x, y);
    EXPECT_FLOAT_EQ(x, root->menu->position().x + 193.0f);
    EXPECT_FLOAT_EQ(y, 133.0f);
    auto lonely = Make();
    lonely->menu.reset();
    lonely->child_position(x, y);
    EXPECT_EQ(x, float(camp::unset_value));
}

// ---- item lists ----

struct paged_plugin_t : camp::itemlike_plugin_t {
    using itemlike_plugin_t::itemlike_plugin_t;
    void caption(std::u16string& out) override { out = u"List"; }
    void add_rows(widget::menu::menu_t& widget, camp::itemlike_menu_t&) override {
        for (int32_t i = 0; i < rows; ++i)
            widget.add_text(u"row", any::CAny::scalar(2, int32_t(1000 + i)), 0xffffffff, 0);
    }
    bool is_paged() override { return true; }
    int32_t current_page() override { return page; }
    int32_t page_count() override { return pages; }
    int32_t cursor_row(camp::itemlike_menu_t&, bool after_new_page, int32_t row) override {
        asked.push_back({after_new_page, row});
        return after_new_page ? last_row : row + 100;
    }
    int32_t rows = 3, page = 0, pages = 1, last_row = 7;
    std::vector<std::pair<bool, int32_t>> asked;
};

TEST_F(NodeTest, APagedListThatLostItsLastPageGoesToTheNewLastChoosableRow) {
    auto owner = Make();
    auto plugin = std::make_unique<paged_plugin_t>(system.get());
    paged_plugin_t* p = plugin.get();
    auto list = camp::make_item_list(system.get(), owner->path, std::move(plugin));
    ASSERT_TRUE(list);
    p->pages = 2;
    p->page = 1;
    list->saved_cursor = {24.0f, 5, 2, 3};
    list->build();
    EXPECT_EQ(list->menu->pendingRow, 7);
    EXPECT_EQ(list->menu->pendingScroll, 0.0f);

    // The same page count: the remembered row, mapped by the plug-in.
    list->saved_cursor = {24.0f, 5, 1, 2};
    list->build();
    EXPECT_EQ(list->menu->pendingRow, 105);
    EXPECT_EQ(list->menu->pendingScroll, 24.0f);
}

TEST_F(NodeTest, AnEmptyListShowsTheGreyRowAndItsDecideCancels) {
    texts.texts[131] = {u"Nothing"};
    auto owner = Make();
    auto plugin = std::make_unique<paged_plugin_t>(system.get());
    plugin->rows = 0;
    auto list = camp::make_item_list(system.get(), owner->path, std::move(plugin));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->menu->row_count(), 1);
    int32_t v = 0;
    EXPECT_TRUE(camp::int_of(list->menu->row_value_at(0), v));
    EXPECT_EQ(v, 131);
    EXPECT_TRUE(list->menu->raw()->decideWithoutPosition);
    inputter::state_t state = Fresh();
    list->menu->onDecide(state, nullptr, nullptr, false);
    EXPECT_EQ(list->owner, nullptr);
    EXPECT_EQ(scenetest::recorded().sounds.back(), u"se002");
}

TEST_F(NodeTest, OpeningAnItemListSavesTheCursorAndSounds) {
    auto owner = Make();
    inputter::state_t state = Fresh();
    EXPECT_TRUE(owner->open_item_list(std::make_unique<paged_plugin_t>(system.get()), state));
    EXPECT_FALSE(state.fresh_input);
    EXPECT_EQ(owner->saved_cursor.row, 0);
    EXPECT_EQ(scenetest::recorded().sounds.back(), u"se001");

    inputter::state_t again = Fresh();
    EXPECT_FALSE(owner->open_item_list(nullptr, again));
    EXPECT_TRUE(again.fresh_input);
    EXPECT_EQ(scenetest::recorded().sounds.back(), u"se003");
}

// ---- sub-menus ----

struct row_t : camp::itemlike_data_t {
    using itemlike_data_t::itemlike_data_t;
    void key(std::pair<int32_t, int32_t>& out) const override { out = {1, 0}; }
    void label(std::u16string& out) const override { out = u"row"; }
    void right_text(std::u16string& out) const override { out.clear(); }
    bool is_enabled() const override { return true; }
    void describe(camp::parts_t&, int32_t) const override {}
    void on_cursor(camp::parts_t&) const override {}
    int32_t decide(camp::itemlike_menu_t&, menu2::CMenu2Item&, const inputter::state_t&,
                   bool) const override {
        return 0;
    }
    std::unique_ptr<itemlike_data_t> clone() const override { return std::make_unique<row_t>(*this); }
};

struct sub_menu_t : camp::itemlike_submenu_ex {
    sub_menu_t(const std::shared_ptr<sub_menu_t>& self, camp::system_t* system, const path_t& path,
               const camp::itemlike_data_t& row)
        : itemlike_submenu_ex(self, system, path, row) {
        build();
    }
    void build() override {
        make_default_menu([](widget::menu::menu_t& widget, store_t&) {
            widget.add_text(u"Use", any::CAny::scalar(2, int32_t(84)), 0xffffffff, 0);
        });
    }
    int32_t make_command(int32_t id, const inputter::state_t&, bool) override {
        asked.push_back(id);
        return answer;
    }
    int32_t answer = 0;
    std::vector<int32_t> asked;
};

struct submenu_case_t {
    int32_t value;  // the row's value
    int32_t answer; // make_command's answer
    bool saved, open;
    const char16_t* notice; // null: none
};

class SubMenuTest : public NodeTest, public ::testing::WithParamInterface<submenu_case_t> {};

TEST_P(SubMenuTest, RunsTheAnswerSavesAfterSuccessAndShowsTheFailureText) {
    const submenu_case_t c = GetParam();
    texts.texts[84] = {u"Equip", u"Wear it.", u"", u"Cannot equip that."};
    auto owner = Make();
    row_t chosen(system.get());
    auto menu = pre_shared::make_pre_shared<sub_menu_t>(system.get(), owner->path, chosen);
    menu->answer = c.answer;
    ASSERT_TRUE(menu->row);
    inputter::state_t state = Fresh();
    menu->on_decide(nullptr, any::CAny::scalar(2, c.value), state, false);
    EXPECT_EQ(menu->asked, std::vector<int32_t>{c.value});
    EXPECT_EQ(seams.saves.size(), c.saved ? 1u : 0u);
    if (c.saved) {
        EXPECT_EQ(seams.saves[0], (std::array<bool, 3>{true, false, false}));
    }
    EXPECT_EQ(menu->owner != nullptr, c.open);
    if (c.notice) {
        EXPECT_EQ(seams.notices, std::vector<std::u16string>{c.notice});
    } else {
        EXPECT_TRUE(seams.notices.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, SubMenuTest,
                         ::testing::Values(submenu_case_t{84, 2, true, false, nullptr},
                                           submenu_case_t{84, 9, true, true, u"Cannot equip that."},
                                           submenu_case_t{84, -1, false, true, u"Cannot equip that."},
                                           submenu_case_t{-84, -1, false, true, u"Cannot equip that."},
                                           submenu_case_t{77, -1, false, true, u""}));

} // namespace

} // namespace NodeFramework_test
