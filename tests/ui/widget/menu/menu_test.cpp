// The text menu over the recording fake device and the fixed-advance text engine (a 20-unit font: 10 pixels a
// character, a line pitch of 24): placement, the row adders' ids and values, backquote pieces, the pending
// cursor row, visible rows, icon names, the open token, and the deferred input with its callbacks.
#include "ui/widget/menu/menu.h"

#include "tests/support/ui/Menu2Fixture.h"
#include "ui/widget/menu/aux_button.h"
#include "ui/widget/menu/icon_sheets.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace menu_test {

namespace {

using namespace quillon::widget::menu;
using menu2::Grid;
using uitest::NaN;

any::CAny V(int v) {
    return any::CAny::scalar(2, int32_t(v));
}

class TextMenuTest : public uitest::Menu2Test {
  protected:
    std::shared_ptr<menu_t> Make(bool twoColumn = false, D3DXVECTOR2 position = {400, 300}, float width = 200,
                                 int rows = 3, int alignX = -1, int alignY = -1) {
        return std::make_shared<menu_t>(0, 20, twoColumn, position, width, rows, alignX, alignY);
    }
    static void Prepare(menu_t& menu) { menu.prepare(uitest::context()); }
    // The frame's input state, fresh unless told otherwise.
    quillon::inputter::state_t State(bool fresh = true) {
        quillon::inputter::state_t st;
        st.fresh_input = fresh;
        return st;
    }
    static void Key(menu_t& menu, int32_t code) {
        menu.raw()->Input(menu2::SInputEvent{code, menu2::kKindPress, 0, 0}, 0);
    }
    // Records the owner's decide and cancel callbacks.
    struct call_t {
        bool decided;
        const menu2::CMenu2Item* item;
        int value; // -1: no value
    };
    void Watch(menu_t& menu) {
        auto record = [this](bool decided) {
            return [this, decided](const quillon::inputter::state_t&, menu2::CMenu2Item* item,
                                   const any::CAny* v, bool) {
                calls.push_back({decided, item, v ? int(v->scalar_value<int32_t>()) : -1});
                return true;
            };
        };
        menu.onDecide = record(true);
        menu.onCancel = record(false);
    }
    static void Rows(menu_t& menu, int n) {
        for (int i = 0; i < n; ++i)
            menu.add_text(std::u16string(1, char16_t(u'a' + i)).c_str(), V(100 + i), 0xFFFFFFFF, 0);
    }
    std::vector<call_t> calls;
};

TEST_F(TextMenuTest, PlacesTheMenuAroundItsAnchorByAlignment) {
    auto centred = Make(false, {NaN, NaN}, 200, 3, 0, 0);
    Rows(*centred, 3);
    Prepare(*centred);
    EXPECT_TRUE(std::isnan(centred->requestedPosition.x)) << "the request keeps NaN";
    EXPECT_FLOAT_EQ(centred->raw()->x, 640 - 100);
    EXPECT_FLOAT_EQ(centred->raw()->y, 360 - 36) << "three rows of 24";
    EXPECT_FLOAT_EQ(centred->current_width(), 200);

    struct {
        int ax, ay;
        float x, y;
    } cases[] = {{-1, -1, 400, 300}, {1, 1, 200, 228}, {1, 2, 200, 228}, {0, 3, 300, 300}};
    for (auto c : cases) {
        auto menu = Make(false, {400, 300}, 200, 3, c.ax, c.ay);
        Prepare(*menu);
        EXPECT_FLOAT_EQ(menu->raw()->x, c.x) << c.ax << "," << c.ay;
        EXPECT_FLOAT_EQ(menu->raw()->y, c.y) << c.ax << "," << c.ay;
    }

    // Under a transform of scale 2 the width and the font follow.
    auto scaled = Make();
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, 2, 2, 1);
    scaled->prepare(uitest::context(&m));
    EXPECT_EQ(scaled->built_font_pixel_size(), 40);
    EXPECT_FLOAT_EQ(scaled->raw()->width, 400);
    EXPECT_FLOAT_EQ(scaled->raw()->x, 800);
}

TEST_F(TextMenuTest, AddersGiveTheirItemsIdsTextsAndRowValues) {
    auto menu = Make(true);
    menu->add_text(u"t", V(1), 0xFF102030, 5);
    menu->add_item(0, u"k0", V(2), 0xFFFFFFFF, 7);
    menu->add_item(1, u"k1", V(3), 0xFFFFFFFF, 7);
    menu->add_item(2, u"k2", V(4), 0xFFFFFFFF, 7);
    menu->add_pair(u"second", u"first", V(5), 0xFFFFFFFF, 9, 11);
    menu->add_counted_text(u"n", V(6));
    menu->add_line(u"line", 0xFF808080);
    menu->set_title(u"Title", 0xFFFFFFFF);

    struct {
        uint32_t firstId;
        const char16_t* firstText;
        uint32_t secondId;
        const char16_t* secondText;
    } rows[] = {{0x10005, u"  t  ", 5, u""},
                {0x10000, u"  k0  ", 0, u""},
                {0x20007, u"  k1", 7, u""},
                {7, u"  k2", 7, u""},
                {9, u"  first", 0x20000 | 11, u"second  "},
                {0, u"  n", 0x20000, u"-1  "},
                {menu2::kItemUnselectable, u"  line", menu2::kItemUnselectable, u""}};
    menu2::CMenu2& grid = *menu->raw();
    ASSERT_EQ(menu->row_count(), 7);
    for (int r = 0; r < 7; ++r) {
        const menu2::CMenu2Item* a = grid.GetItemAt(Grid{0, r});
        const menu2::CMenu2Item* b = grid.GetItemAt(Grid{1, r});
        ASSERT_TRUE(a && b) << r;
        EXPECT_EQ(a->flags, rows[r].firstId) << r;
        EXPECT_EQ(a->text, rows[r].firstText) << r;
        EXPECT_EQ(b->flags, rows[r].secondId) << r;
        EXPECT_EQ(b->text, rows[r].secondText) << r;
        EXPECT_EQ(a->GetIntData(), r + 1) << "row numbers count from 1";
        EXPECT_EQ(b->GetIntData(), r + 1);
    }
    EXPECT_EQ(grid.GetItemAt(Grid{0, 0})->normalColor, 0xFF102030u);
    EXPECT_EQ(menu->row_value_at(4)->scalar_value<int32_t>(), 5);
    EXPECT_EQ(menu->row_value_at(6)->type(), any::CAny::EMPTY) << "a line has no value of its own";
    EXPECT_EQ(menu->row_value_at(7), nullptr);
    EXPECT_EQ(menu->row_value_of(nullptr), nullptr);
    ASSERT_NE(grid.GetColumnCaption(0), nullptr);
    EXPECT_EQ(grid.GetColumnCaption(0)->flags, 0x1001Au);
    EXPECT_EQ(grid.GetColumnCaption(0)->text, u"  Title  ");
}

TEST_F(TextMenuTest, OneColumnRowsKeepTheirValuesInStep) {
    auto menu = Make(false);
    menu->add_pair(u"dropped", u"a", V(10), 0xFFFFFFFF, 1, 2);
    menu->add_text(u"b", V(20), 0xFFFFFFFF, 0);
    menu->add_text(u"c", V(30), 0xFFFFFFFF, 0);
    EXPECT_EQ(menu->raw()->GetColumnCount(), 1);
    EXPECT_EQ(menu->row_values().size(), 3u);
    std::vector<int> seen;
    menu->for_each_row([&](const any::CAny& v, menu2::CMenu2Item& first, menu2::CMenu2Item* second) {
        EXPECT_EQ(second, nullptr);
        EXPECT_EQ(first.GetIntData(), int(seen.size()) + 1);
        seen.push_back(int(v.scalar_value<int32_t>()));
        return seen.size() < 2;
    });
    EXPECT_EQ(seen, (std::vector<int>{10, 20})) << "stops at the first false";
    // An item whose row number lies outside the values gives no value.
    menu2::CMenu2Item stray(0, u"x");
    stray.SetIntData(9);
    EXPECT_EQ(menu->row_value_of(&stray), nullptr);
}

TEST_F(TextMenuTest, BackquotesDrawPiecesAtOneCellWithTheMargin) {
    auto menu = Make(false);
    menu->add_item(2, u"X`Y`Z", V(1), 0xFFFFFFFF, 0);
    menu->add_item(2, u"P`", V(2), 0xFFFFFFFF, 0);
    EXPECT_TRUE(menu->raw()->GetItemAt(Grid{0, 0})->flags & 0x40000000u);
    Prepare(*menu);
    engine->draws.clear();
    menu->draw(uitest::context());
    std::vector<std::u16string> texts;
    std::vector<std::pair<int, int>> at;
    for (const auto& d : engine->draws) {
        texts.push_back(d.text);
        at.push_back({d.x, d.y});
    }
    ASSERT_EQ(texts, (std::vector<std::u16string>{u"  X", u"  Y", u"  Z", u"  P"}))
        << "the first piece keeps the prefix, every later one gets the margin, an empty last piece is "
           "skipped";
    EXPECT_EQ(at[0], at[1]);
    EXPECT_EQ(at[1], at[2]);
    EXPECT_NE(at[2], at[3]);
}

TEST_F(TextMenuTest, APendingNegativeRowLandsOnTheLastRow) {
    auto menu = Make(false, {400, 300}, 200, -1);
    Rows(*menu, 5);
    menu->pendingRow = -1;
    Prepare(*menu);
    EXPECT_EQ(menu->raw()->GetCursor(), (Grid{0, 4}));
    EXPECT_EQ(menu->pendingRow, menu_t::no_row);

    std::vector<Grid> placed;
    menu->onCursorPlacement = [&](menu2::CMenu2&, int c, int r) { placed.push_back({c, r}); };
    menu->pendingRow = -1;
    Prepare(*menu);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0], (Grid{0, 4})) << "the callback gets the row SetCursor would pick";

    auto empty = Make(false);
    empty->onCursorPlacement = [&](menu2::CMenu2&, int c, int r) { placed.push_back({c, r}); };
    empty->pendingRow = -3;
    Prepare(*empty);
    EXPECT_EQ(placed.back(), (Grid{0, 0}));
}

TEST_F(TextMenuTest, VisibleRowsSetTheHeightAndOneRowDropsTheScrollBars) {
    auto all = Make(false, {0, 0}, 200, -1);
    Rows(*all, 7);
    Prepare(*all);
    EXPECT_FLOAT_EQ(all->raw()->height, 7 * 24);
    EXPECT_TRUE(all->raw()->scrollBarsEnabled);
    auto one = Make(false, {0, 0}, 200, 1);
    Rows(*one, 7);
    Prepare(*one);
    EXPECT_FLOAT_EQ(one->raw()->height, 24);
    EXPECT_FALSE(one->raw()->scrollBarsEnabled);
    // A title adds one pitch above the rows.
    one->set_title(u"T", 0xFFFFFFFF);
    Prepare(*one);
    EXPECT_FLOAT_EQ(one->raw()->height, 48);
}

TEST_F(TextMenuTest, TheSameIconNameTwiceDoesNotRelayout) {
    auto menu = Make();
    Prepare(*menu);
    menu->set_icon_image(u"icons");
    const int32_t after = menu->counter(quillon::widget::geometry);
    EXPECT_EQ(menu->built_font_pixel_size(), 0) << "the fonts are rebuilt";
    EXPECT_EQ(menu->icon_cells(), 20);
    menu->set_icon_image(u"icons");
    EXPECT_EQ(menu->counter(quillon::widget::geometry), after);
    Prepare(*menu);
    const int made = int(engine->made.size());
    menu->set_icon_image(u"icons");
    Prepare(*menu);
    EXPECT_EQ(int(engine->made.size()), made) << "no font made again";
}

TEST_F(TextMenuTest, ANodeDrawsItsMenuOnlyWhileNoOpenedMenuLives) {
    auto quiet = Make();
    Rows(*quiet, 1);
    Prepare(*quiet);
    auto drawn = [&] {
        engine->draws.clear();
        quiet->draw(uitest::context());
        return !engine->draws.empty();
    };
    EXPECT_TRUE(drawn());
    EXPECT_FALSE(quiet->raw()->visible) << "hidden again for the registry";
    {
        auto opened = Make();
        opened->open();
        EXPECT_TRUE(menu_t::open_token_alive());
        EXPECT_FALSE(drawn());
        EXPECT_TRUE(quiet->raw()->visible) << "the registry draws it";
    }
    EXPECT_FALSE(menu_t::open_token_alive());
    EXPECT_TRUE(drawn());
}

TEST_F(TextMenuTest, QueuedInputReplaysInTheInputPassAndDecidesWithTheRowValue) {
    auto menu = Make(false, {400, 300}, 200, -1);
    Rows(*menu, 3);
    Watch(*menu);
    Prepare(*menu);
    Key(*menu, menu2::kCodeDown);
    EXPECT_EQ(menu->raw()->GetCursor(), (Grid{0, 0})) << "nothing happens at once";
    ASSERT_EQ(menu->input_queue().size(), 1u);
    auto st = State();
    menu->input(st);
    EXPECT_EQ(menu->raw()->GetCursor(), (Grid{0, 1}));
    EXPECT_FALSE(st.fresh_input) << "a moved cursor takes the input";

    Key(*menu, menu2::kCodeDecide);
    st = State();
    menu->input(st);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].decided);
    EXPECT_EQ(calls[0].item, menu->raw()->GetItemAt(Grid{0, 1}));
    EXPECT_EQ(calls[0].value, 101);

    Key(*menu, menu2::kCodeCancel);
    menu->input(State());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[1].decided);
    EXPECT_EQ(calls[1].item, nullptr) << "a cancel carries no cell";
    EXPECT_EQ(calls[1].value, -1);
}

TEST_F(TextMenuTest, InputTakenEarlierDiscardsTheQueues) {
    auto menu = Make(false, {400, 300}, 200, -1);
    Rows(*menu, 3);
    Watch(*menu);
    Prepare(*menu);
    Key(*menu, menu2::kCodeDown);
    Key(*menu, menu2::kCodeDecide);
    menu->input(State(false));
    EXPECT_TRUE(menu->input_queue().empty());
    menu->input(State());
    EXPECT_EQ(menu->raw()->GetCursor(), (Grid{0, 0})) << "discarded, not delayed";
    EXPECT_TRUE(calls.empty());
}

TEST_F(TextMenuTest, TheFilterChangesDropsOrPassesCommands) {
    auto menu = Make(false, {400, 300}, 200, -1);
    Rows(*menu, 5);
    Prepare(*menu);
    struct {
        menu2::Input_ID replace;
        bool answer;
        int row; // the cursor after one Down
        bool taken;
    } cases[] = {{menu2::kInputNone, true, 1, true},      // unchanged and handled: still executes
                 {menu2::Bottom, false, 4, true},         // replaced; the move itself takes the input
                 {menu2::Input_ID(-1), false, 0, false}}; // dropped
    for (auto c : cases) {
        menu->raw()->SetCursor(Grid{0, 0}, true);
        menu->onInputFilter = [&](const quillon::inputter::state_t&, menu2::CMenu2&, menu2::Input_ID& id,
                                  bool&, bool&) {
            id = c.replace;
            return c.answer;
        };
        Key(*menu, menu2::kCodeDown);
        auto st = State();
        menu->input(st);
        EXPECT_EQ(menu->raw()->GetCursor().y, c.row) << int(c.replace);
        EXPECT_EQ(!st.fresh_input, c.taken) << int(c.replace);
    }
}

TEST_F(TextMenuTest, APadButtonHeldDropsItsKeyboardTwin) {
    auto menu = Make(false, {400, 300}, 200, -1);
    Rows(*menu, 3);
    Prepare(*menu);
    in->pad_ = reinterpret_cast<IDirectInputDevice8A*>(this); // present, never called here
    in->pad_state_.js.rgbButtons[0] = 0x80;
    Key(*menu, menu2::kCodeDecide);
    EXPECT_TRUE(menu->input_queue().empty());
    in->pad_state_.js.rgbButtons[0] = 0;
    Key(*menu, menu2::kCodeDecide);
    EXPECT_EQ(menu->input_queue().size(), 1u);
    in->pad_ = nullptr;
}

TEST_F(TextMenuTest, TwoColumnsPageSidewaysAndKeepTheCursorInTheSecondColumn) {
    auto menu = Make(true, {400, 300}, 200, 3);
    Rows(*menu, 9);
    Prepare(*menu);
    EXPECT_EQ(menu->raw()->GetCursor(), (Grid{1, 0})) << "activation moves the cursor to the last column";
    Key(*menu, menu2::kCodeRight);
    menu->input(State());
    EXPECT_EQ(menu->raw()->GetCursor(), (Grid{1, 3})) << "right pages down";
    Key(*menu, menu2::kCodeLeft);
    menu->input(State());
    EXPECT_EQ(menu->raw()->GetCursor(), (Grid{1, 0}));
    menu->raw()->SetCursor(Grid{0, 2}, true);
    menu->renotify_cursor();
    EXPECT_EQ(menu->raw()->GetCursor(), (Grid{1, 2}));
}

TEST_F(TextMenuTest, AnInjectedDecideWaitsForItsRowAndLandsOnTheThirdPass) {
    auto menu = Make(false, {400, 300}, 200, -1);
    Rows(*menu, 4);
    Watch(*menu);
    Prepare(*menu);
    menu->raw()->SetCursor(Grid{0, 3}, true);
    menu->queue_decide_on_first_row();
    menu->input(State());
    EXPECT_EQ(menu->pendingRow, 0);
    menu->input(State());
    EXPECT_TRUE(menu->input_queue().empty()) << "waits while the row is pending";
    Prepare(*menu);
    EXPECT_EQ(menu->raw()->GetCursor(), (Grid{0, 0}));
    menu->input(State());
    EXPECT_TRUE(calls.empty());
    menu->input(State());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].decided);
    EXPECT_EQ(calls[0].value, 100);

    menu->queue_cancel();
    menu->input(State());
    menu->input(State());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[1].decided);
}

TEST_F(TextMenuTest, EventsWithoutCallbacksAreDroppedAndTheMenuCountsItsLife) {
    const int32_t before = live_menu_count();
    {
        auto menu = Make();
        EXPECT_EQ(live_menu_count(), before + 1);
        Rows(*menu, 2);
        Prepare(*menu);
        Key(*menu, menu2::kCodeDecide);
        menu->input(State());
        EXPECT_TRUE(menu->event_queue().empty());
    }
    EXPECT_EQ(live_menu_count(), before);
}

TEST_F(TextMenuTest, BlackenShadowsReachesItemsRowCaptionsAndColumnCaptions) {
    auto grid = Menu(2, 2);
    grid->currentColumn = -1;
    grid->Items().emplace_back(0u, u"r");
    grid->currentColumn = 1;
    grid->SetColumnCaption(menu2::CMenu2Item(0, u"cap"), 1);
    menu_t::blacken_shadows(*grid);
    EXPECT_EQ(grid->currentColumn, 1) << "the current column is put back";
    for (int c = -1; c < 2; ++c)
        EXPECT_EQ(grid->GetItemAt(Grid{c, 0})->shadowColor, 0xFF000000u) << c;
    EXPECT_EQ(grid->GetColumnCaption(1)->shadowColor, 0xFF000000u);
}

} // namespace

namespace {

TEST(TextMenuIconSheets, DefaultSheetsAreSharedByCellCountAndGoWithTheFonts) {
    using namespace quillon::widget::menu;
    clear_default_icon_sheets();
    auto a = default_icon_sheet(20);
    EXPECT_EQ(default_icon_sheet(20), a);
    EXPECT_NE(default_icon_sheet(16), a);
    EXPECT_EQ(a->div_x, 20);
    EXPECT_EQ(a->size, 16);
    EXPECT_EQ(a->texture, nullptr);
    EXPECT_EQ(default_icon_sheet_count(), 2u);
    D3DFont::AddReleaseListener(&clear_default_icon_sheets);
    D3DFont::ReleaseAll();
    EXPECT_EQ(default_icon_sheet_count(), 0u);
}

} // namespace

TEST_F(TextMenuTest, TheSecondColumnKeepsItsAlignmentInItsOwnFont) {
    // A wide list whose counts sit right in the second column: each count ends at the menu's right edge moved
    // by the column's offset, however long the label or the count, also when drawn again from the layout
    // cache.
    auto menu = Make(true, {400, 300}, 400, 3);
    menu->add_pair(u"7", u"Blade", V(1), 0xFFFFFFFF, 0, 0);
    menu->add_pair(u"1234", u"Long shield of the marsh", V(2), 0xFFFFFFFF, 0, 0);
    Prepare(*menu);
    ASSERT_NE(menu->second_column(), nullptr);
    ASSERT_TRUE(menu->second_column()->font) << "the second column has its own font";
    menu->second_column()->offset = {-3, 2};
    for (int pass = 0; pass < 2; ++pass) {
        engine->draws.clear();
        menu->draw(uitest::context());
        int labelLeft = 0;
        std::vector<int> countRight;
        for (const auto& d : engine->draws) {
            if (!d.offsets.empty())
                continue; // shadow rings
            if (d.text.find(u"Blade") != std::u16string::npos)
                labelLeft = d.x;
            if (d.text.starts_with(u"7") || d.text.starts_with(u"1234")) // the count and the margin
                countRight.push_back(d.x + int(d.text.size()) * uitest::FixedTextEngine::Advance(d.height));
        }
        ASSERT_EQ(countRight.size(), 2u) << "pass " << pass;
        EXPECT_EQ(countRight[0], labelLeft + 400 - 3) << "pass " << pass;
        EXPECT_EQ(countRight[1], labelLeft + 400 - 3) << "pass " << pass;
    }
}

TEST_F(TextMenuTest, ALoneFirstColumnTextTooWideForItsCellTakesTheRowAndStaysInTheBox) {
    // An automatic two-column list: each column gets half the widest row, so a centred title or a lone line
    // as wide as the whole row would stand half outside its cell and lose its left part at the box's edge.
    auto menu = Make(true, {400, 300}, NaN, -1);
    menu->set_title(u"Shortcuts", 0xFFFFFFFF);
    menu->add_pair(u"", u"1 Tonic", V(1), 0xFFFFFFFF, 0, 0);
    menu->add_text(u"Carried 4/15  Stored 0/10", V(2), 0xFFFFFFFF, 0);
    menu->add_pair(u"x3", u"Herb", V(3), 0xFFFFFFFF, 0, 0);
    menu->add_text(u"Hi", V(4), 0xFFFFFFFF, 0);
    Prepare(*menu);
    engine->draws.clear();
    menu->draw(uitest::context());
    const menu2::CMenu2& grid = *menu->raw();
    const float cell = grid.cellWidth;
    struct seen_t {
        int left, right;
    };
    std::map<std::u16string, seen_t> drawn;
    for (const auto& d : engine->draws) {
        if (!d.offsets.empty())
            continue; // shadow rings
        const int right = d.x + int(d.text.size()) * uitest::FixedTextEngine::Advance(d.height);
        drawn[d.text] = {d.x, right};
        EXPECT_GE(float(d.x), grid.body.left) << std::string(d.text.begin(), d.text.end());
        EXPECT_LE(float(right), grid.body.right) << std::string(d.text.begin(), d.text.end());
    }
    ASSERT_TRUE(drawn.count(u"  Carried 4/15  Stored 0/10  "));
    ASSERT_TRUE(drawn.count(u"  Shortcuts  "));
    // A text that fits its cell keeps its place: "Hi" stays centred in the first cell.
    ASSERT_TRUE(drawn.count(u"  Hi  "));
    const seen_t hi = drawn[u"  Hi  "];
    EXPECT_NEAR(float(hi.left + hi.right) / 2, grid.body.left + cell / 2, 1.0f);
    // The places the widget reports are the places it draws its words (the blanks around them left out).
    const int advance = uitest::FixedTextEngine::Advance(engine->draws.front().height);
    for (const menu_t::placed_text_t& placed : menu->placed_texts()) {
        ASSERT_TRUE(drawn.count(placed.text)) << std::string(placed.text.begin(), placed.text.end());
        const int lead = int(placed.text.find_first_not_of(u' '));
        const int trail = int(placed.text.size() - 1 - placed.text.find_last_not_of(u' '));
        EXPECT_EQ(int(placed.left), drawn[placed.text].left + lead * advance);
        EXPECT_EQ(int(placed.right), drawn[placed.text].right - trail * advance);
    }
}

} // namespace menu_test
