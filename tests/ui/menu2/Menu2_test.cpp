// The grid menu's model, layout and cursor over a text engine of fixed advances (the menu's 20-pixel font:
// 10 pixels a character, lines of 24): items and revisions, columns and captions, automatic sizes, the cell
// grid, hit testing, cursor walks over unselectable items, the moves with and without wrapping, scrolling and
// the mouse placement point.
#include "ui/menu2/Menu2.h"

#include "tests/support/qlib/LogCapture.h"
#include "tests/support/ui/Menu2Fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace Menu2_test {

namespace {

using namespace menu2;
using uitest::Label;

// An engine that cannot make fonts.
class NoFontEngine : public uitest::FixedTextEngine {
  public:
    std::shared_ptr<D3DFont> CreateFont(const INTERNATIONAL::font_description&, int,
                                        const std::shared_ptr<D3DFont_UserIcon>&) override {
        return nullptr;
    }
};

using uitest::Menu2Test;

TEST_F(Menu2Test, ItemColoursRevisionsCopiesAndIntegerData) {
    CMenu2Item item(0, u"Sword", 0xFFFFFFFF);
    EXPECT_EQ(item.revision, 1u);
    EXPECT_EQ(item.disabledColor, 0xFF7F7F7Fu);
    item.SetColor(0xFFFFFFFF);
    EXPECT_EQ(item.revision, 1u) << "nothing changed";
    item.SetColor(0x80FFFFFF);
    EXPECT_EQ(item.revision, 4u) << "alpha only: all three colours change";
    EXPECT_EQ(item.disabledColor, 0x807F7F7Fu);
    item.SetChosenColor();
    EXPECT_EQ(item.selectedColor, 0xFF40FF80u);
    EXPECT_EQ(item.revision, 7u);

    item.revision = 0xFFFFFFFFu;
    item.drawCache = std::make_unique<STextLayoutCache>();
    CMenu2Item copy(0, u"Shield");
    item = copy;
    EXPECT_EQ(item.revision, 1u) << "the revision skips 0";
    EXPECT_FALSE(item.drawCache) << "an assignment frees the cache";
    EXPECT_EQ(item.text, u"Shield");

    copy.drawCache = std::make_unique<STextLayoutCache>();
    STextLayoutCache* cache = copy.drawCache.get();
    const uint32_t before = copy.revision;
    item = std::move(copy);
    EXPECT_EQ(item.drawCache.get(), cache) << "a move hands the cache over";
    EXPECT_EQ(copy.revision, before + 1);

    EXPECT_EQ(item.GetIntData(), 0);
    item.SetIntData(-7);
    EXPECT_EQ(item.data.type(), 3);
    EXPECT_EQ(item.GetIntData(), -7);
    item.data = any::CAny::scalar(2, int32_t(5));
    item.SetIntData(9);
    EXPECT_EQ(item.data.type(), 2) << "an integer kind is kept";
    EXPECT_EQ(item.GetIntData(), 9);
    item.data = any::CAny::string(u"x");
    EXPECT_EQ(item.GetIntData(), 0);
}

TEST_F(Menu2Test, ColumnsCaptionsAndLookups) {
    auto menu = std::make_shared<CMenu2>(std::pair{0.0f, 0.0f}, std::pair{200.0f, 100.0f});
    EXPECT_EQ(menu->GetColumnCount(), 1);
    EXPECT_EQ(menu->GetCursor(), (Grid{0, 0}));
    EXPECT_EQ(menu->previousCursorX, 0);
    EXPECT_EQ(menu->previousCursorY, -1);
    EXPECT_TRUE(menu->SetColumnCount(0));
    EXPECT_EQ(menu->GetColumnCount(), 1) << "0 counts as 1";
    ASSERT_TRUE(menu->SetColumnCount(3));
    menu->currentColumn = 2;
    EXPECT_FALSE(menu->SetColumnCount(2)) << "not greater than the current column";
    EXPECT_EQ(menu->GetColumnCount(), 3);
    EXPECT_TRUE(menu->SetColumnCount(3));
    menu->Items().emplace_back(0u, u"c2");
    menu->currentColumn = -1;
    menu->Items().emplace_back(0u, u"row 0");
    menu->currentColumn = 0;
    menu->Items().emplace_back(0u, u"a");
    menu->Items().emplace_back(0u, u"b");

    EXPECT_EQ(menu->GetRowCount(), 2);
    ASSERT_NE(menu->GetItemAt(Grid{-1, 0}), nullptr);
    EXPECT_EQ(menu->GetItemAt(Grid{-1, 0})->text, u"row 0");
    EXPECT_EQ(menu->GetItemAt(Grid{-2, 0}), nullptr);
    EXPECT_EQ(menu->GetItemAt(Grid{2, 1}), nullptr) << "a short column";
    EXPECT_EQ(menu->GetItemAt(Grid{3, 0}), nullptr);
    EXPECT_EQ(menu->GetItemAt(Grid{1, 0}), nullptr);
    {
        testsupport::LogCapture log;
        EXPECT_EQ(menu->GetItem(2), nullptr);
        EXPECT_TRUE(log.contains("item 2 outside column 0")) << log.text();
    }
    EXPECT_EQ(menu->GetItem(1)->text, u"b");

    EXPECT_FALSE(menu->HasColumnCaptions());
    EXPECT_FALSE(menu->SetColumnCaption(CMenu2Item(0, u"x"), 3));
    EXPECT_TRUE(menu->SetColumnCaption(CMenu2Item(0, u"Name"), 1));
    EXPECT_TRUE(menu->HasColumnCaptions());
    {
        CMenu2::ColumnRestorer restore(*menu);
        menu->currentColumn = 2;
    }
    EXPECT_EQ(menu->currentColumn, 0) << "the restorer puts the column back";
    menu->Clear();
    EXPECT_EQ(menu->GetRowCount(), 0);
    EXPECT_FALSE(menu->HasColumnCaptions()) << "fresh captions";
    EXPECT_EQ(menu->GetColumnCount(), 3);
}

TEST_F(Menu2Test, AutomaticSizesAndTheCellGrid) {
    // An automatic menu fits its widest text (items and captions of one column) and its rows.
    auto menu = std::make_shared<CMenu2>(std::pair{kAuto, kAuto}, std::pair{kAuto, kAuto});
    menu->Items().emplace_back(0u, u"abc");
    menu->Items().emplace_back(0u, u"abcdefgh");
    menu->ResolveAutoSizes();
    EXPECT_FLOAT_EQ(menu->width, 80);
    EXPECT_FLOAT_EQ(menu->height, 48);
    EXPECT_FLOAT_EQ(menu->x, 600) << "centred on the 1280 x 720 screen";
    EXPECT_FLOAT_EQ(menu->y, 336);
    EXPECT_FLOAT_EQ(menu->GetCellSize().first, 80);
    EXPECT_FLOAT_EQ(menu->GetCellSize().second, 24);
    menu->Items().emplace_back(0u, u"a much longer caption");
    menu->ResolveAutoSizes();
    EXPECT_FLOAT_EQ(menu->width, 80) << "resolved once, then fixed";

    auto three = std::make_shared<CMenu2>(std::pair{0.0f, 0.0f}, std::pair{kAuto, kAuto});
    three->Items().emplace_back(0u, u"abcdefghi");
    three->SetColumnCount(3);
    three->ResolveAutoSizes();
    EXPECT_FLOAT_EQ(three->width, 90) << "the width of one column";
    EXPECT_FLOAT_EQ(three->GetCellSize().first, 30);

    // Row captions: empty texts give no strip; one text a strip one cell wide.
    auto rows = Menu(2, 3);
    rows->currentColumn = -1;
    rows->Items().emplace_back(0u, u"");
    rows->currentColumn = 0;
    rows->Refresh();
    EXPECT_FLOAT_EQ(rows->rowCaptionCellWidth, 0);
    EXPECT_FLOAT_EQ(rows->cellWidth, 150);
    rows->GetItemAt(-1, 0)->text = u"Row";
    rows->changeFlags |= kChangeRelayout;
    rows->Refresh();
    EXPECT_FLOAT_EQ(rows->cellWidth, 100) << "the width split by the columns plus the strip";
    EXPECT_FLOAT_EQ(rows->rowCaptionCellWidth, 100);
    EXPECT_FLOAT_EQ(rows->body.left, 200);
}

TEST_F(Menu2Test, WithoutAFontCellsAre24HighAndCaptionsEmpty) {
    engine.reset();
    NoFontEngine none;
    auto menu = std::make_shared<CMenu2>(std::pair{0.0f, 0.0f}, std::pair{200.0f, 100.0f});
    menu->SetColumnCaption(CMenu2Item(0, u"Name"), 0);
    menu->ResolveAutoSizes();
    EXPECT_FLOAT_EQ(menu->rowCaptionWidthSetting, 0);
    EXPECT_FLOAT_EQ(menu->columnCaptionHeightSetting, 0);
    EXPECT_FLOAT_EQ(menu->GetCellSize().second, 24);
}

TEST_F(Menu2Test, HitTestingTheBodyItsEdgesAndShortColumns) {
    auto menu = Menu(2, 20);
    menu->currentColumn = 1;
    menu->Items().resize(3); // column 1 ends at row 2
    menu->currentColumn = 0;
    menu->Refresh();
    // Body (100, 50)-(400, 290), cells 150 x 24.
    EXPECT_EQ(menu->HitTest(100, 50, false), (Grid{0, 0})) << "the left boundary pixel hits";
    EXPECT_EQ(menu->HitTest(399.5f, 289.5f, false), (Grid{1, 9}));
    EXPECT_EQ(menu->HitTest(400, 60, false).x, kHitNothing) << "the right boundary is outside";
    EXPECT_EQ(menu->HitTest(400, 60, true).x, kHitOutside);
    EXPECT_EQ(menu->HitTest(300, 200, false), (Grid{1, 6})) << "a cell past the short column still hits";
    menu->onHitTest = [](CMenu2&, const Grid& cell, const SFloatRect&, POINT) { return cell.x == 0; };
    EXPECT_EQ(menu->HitTest(300, 60, false).x, kHitNothing) << "the hook rejects the cell";

    // Scrolled by half a cell without snapping, the first visible row rounds up.
    menu->snapVertical = false;
    menu->SetScroll(0, 12);
    menu->Refresh();
    EXPECT_EQ(menu->firstRow, 1);
    EXPECT_FLOAT_EQ(menu->firstY, 50 - 12 + 24);
    EXPECT_EQ(menu->HitTest(120, 50, false), (Grid{0, 1}))
        << "the half row above counts from the first visible";
    EXPECT_EQ(menu->HitTest(120, 86, false), (Grid{0, 2}));
}

struct MoveCase {
    const char* name;
    int columns, rows;
    std::vector<std::pair<int, int>> unselectable;
    bool wrapColumns, wrapRows;
    Grid start;
    std::function<bool(CMenu2&)> move;
    bool moved;
    Grid end;
};

TEST_F(Menu2Test, CursorMovesSkipUnselectableItemsAndWrapOnlyWhenAsked) {
    const std::vector<MoveCase> cases = {
        {"down over an unselectable middle",
         1,
         3,
         {{0, 1}},
         false,
         false,
         {0, 0},
         [](CMenu2& m) { return m.MoveDown(1, false, false, false); },
         true,
         {0, 2}},
        {"down from the last row without wrap",
         1,
         3,
         {{0, 1}},
         false,
         false,
         {0, 2},
         [](CMenu2& m) { return m.MoveVertical(1, false, true, false, false); },
         false,
         {0, 2}},
        {"down from the last row with wrap",
         1,
         3,
         {{0, 0}},
         false,
         true,
         {0, 2},
         [](CMenu2& m) { return m.MoveVertical(1, false, true, false, false); },
         true,
         {0, 1}},
        {"up from the top with wrap",
         1,
         3,
         {},
         false,
         true,
         {0, 0},
         [](CMenu2& m) { return m.MoveUpWrap(1, false, false, false); },
         true,
         {0, 2}},
        {"wrap columns need wrap rows",
         3,
         1,
         {},
         true,
         false,
         {2, 0},
         [](CMenu2& m) { return m.MoveHorizontal(1, false, true, false, false); },
         false,
         {2, 0}},
        {"wrap columns with wrap rows",
         3,
         1,
         {},
         true,
         true,
         {2, 0},
         [](CMenu2& m) { return m.MoveHorizontal(1, false, true, false, false); },
         true,
         {0, 0}},
        {"right by 5 over four columns",
         4,
         1,
         {},
         false,
         false,
         {0, 0},
         [](CMenu2& m) { return m.MoveRight(5, false, false, false); },
         true,
         {3, 0}},
        {"right by 5, the last column unselectable",
         4,
         1,
         {{3, 0}},
         false,
         false,
         {0, 0},
         [](CMenu2& m) { return m.MoveRight(5, false, false, false); },
         true,
         {2, 0}},
        {"right by 5, both ends unselectable",
         4,
         1,
         {{3, 0}, {2, 0}},
         false,
         false,
         {0, 0},
         [](CMenu2& m) { return m.MoveRight(5, false, false, false); },
         true,
         {1, 0}},
        {"a negative count moves the other way",
         4,
         1,
         {},
         false,
         false,
         {3, 0},
         [](CMenu2& m) { return m.MoveRight(-2, false, false, false); },
         true,
         {1, 0}},
        {"zero does nothing",
         4,
         1,
         {},
         false,
         false,
         {1, 0},
         [](CMenu2& m) { return m.MoveLeft(0, false, false, false); },
         false,
         {1, 0}},
        {"left never passes the cursor",
         4,
         1,
         {{0, 0}, {1, 0}},
         false,
         false,
         {2, 0},
         [](CMenu2& m) { return m.MoveLeft(2, false, false, false); },
         false,
         {2, 0}},
    };
    for (const MoveCase& c : cases) {
        auto menu = Menu(c.columns, c.rows);
        menu->SetWrap(c.wrapColumns, c.wrapRows);
        ASSERT_TRUE(menu->SetCursor(c.start, false) || (c.start == Grid{0, 0})) << c.name;
        for (auto [x, y] : c.unselectable)
            Unselectable(*menu, x, y);
        EXPECT_EQ(c.move(*menu), c.moved) << c.name;
        EXPECT_EQ(menu->GetCursor(), c.end) << c.name;
    }
}

TEST_F(Menu2Test, SetCursorWalksPastUnselectableItemsOrRefuses) {
    auto menu = Menu(3, 3);
    Unselectable(*menu, 1, 0);
    EXPECT_TRUE(menu->SetCursor(Grid{1, 0}, false)) << "a request to the right walks on to the right";
    EXPECT_EQ(menu->GetCursor(), (Grid{2, 0}));
    Unselectable(*menu, 2, 1);
    EXPECT_TRUE(menu->SetCursor(Grid{2, 1}, false)) << "a vertical request walks down";
    EXPECT_EQ(menu->GetCursor(), (Grid{2, 2}));
    Unselectable(*menu, 1, 2);
    EXPECT_TRUE(menu->SetCursor(Grid{1, 2}, false)) << "to the left: walks left";
    EXPECT_EQ(menu->GetCursor(), (Grid{0, 2}));
    auto all = Menu(1, 3);
    for (int r = 0; r < 3; ++r)
        Unselectable(*all, 0, r);
    EXPECT_FALSE(all->SetCursor(Grid{0, 1}, false));
    EXPECT_EQ(all->GetCursor(), (Grid{0, 0})) << "nothing changes";

    auto moves = Menu(1, 4);
    std::vector<Grid> seen;
    moves->onCursorMove = [&](CMenu2&, const Grid& g) { seen.push_back(g); };
    EXPECT_TRUE(moves->SetCursor(Grid{0, 9}, false));
    EXPECT_EQ(moves->GetCursor(), (Grid{0, 3})) << "clamped";
    EXPECT_EQ(moves->previousCursorY, 0);
    EXPECT_FALSE(moves->SetCursor(Grid{0, 3}, false));
    ASSERT_EQ(seen.size(), 1u);
    Unselectable(*moves, 0, 3);
    moves->changeFlags |= kChangeCursor;
    EXPECT_EQ(moves->GetCursor(), (Grid{0, 2})) << "a cursor on an item made unselectable walks on";
}

TEST_F(Menu2Test, ScrollingClampsSnapsAndFollowsTheCursor) {
    auto menu = Menu(1, 20); // 20 rows of 24 in a 240-high view: 240 pixels of scroll
    std::vector<std::pair<float, float>> snaps;
    menu->onScroll = [&](CMenu2&, std::pair<float, float>, std::pair<float, float> snapped) {
        snaps.push_back(snapped);
    };
    EXPECT_TRUE(menu->SetScroll(0, -5) == false) << "clamped to 0: unchanged";
    EXPECT_TRUE(menu->SetScroll(0, 1000));
    EXPECT_FLOAT_EQ(menu->GetScroll().second, 240);
    EXPECT_TRUE(menu->SetScroll(0, 36));
    EXPECT_FLOAT_EQ(menu->snappedY, 48) << "1.5 cells show 2 (half away from zero)";
    EXPECT_FLOAT_EQ(menu->GetScroll().first, 0) << "no horizontal scroll needed";
    EXPECT_EQ(snaps.back().second, 48);

    // A cell one pixel past the view stays; two pixels scroll it in.
    menu->SetScroll(0, 0);
    menu->snapVertical = false;
    menu->cellHeightSetting = 0;
    menu->SetScroll(0, 1);
    menu->ScrollIntoView(Grid{0, 0});
    EXPECT_FLOAT_EQ(menu->GetScroll().second, 1) << "one pixel of tolerance";
    menu->SetScroll(0, 2);
    menu->ScrollIntoView(Grid{0, 0});
    EXPECT_FLOAT_EQ(menu->GetScroll().second, 0);

    // Moving down past the view scrolls it along.
    menu->snapVertical = true;
    menu->SetCursor(Grid{0, 12}, true);
    EXPECT_FLOAT_EQ(menu->GetScroll().second, 13 * 24 - 240);
    EXPECT_EQ(menu->firstRow, 3);

    auto small = Menu(1, 3);
    EXPECT_FALSE(small->SetScroll(0, 50)) << "nothing to scroll: stays 0";
}

TEST_F(Menu2Test, ThePointerGoesSixPixelsInsideTheRightEdgeAndThreeAboveTheBottom) {
    auto menu = Menu(2, 4);
    menu->SetCursor(Grid{1, 2}, false);
    const POINT target = menu->MouseTarget();
    // Cell (1, 2): (250, 98)-(400, 122).
    EXPECT_EQ(target.x, 394);
    EXPECT_EQ(target.y, 119);
    g_settings.cursorAutoMove = 1;
    menu->mousePlacement = 1;
    EXPECT_TRUE(menu->PlaceMouse(false, false));
    EXPECT_EQ(g_cursor.target.x, 394) << "with auto-move the pointer glides there";
    EXPECT_EQ(g_cursor.target.y, 119);
    EXPECT_EQ(menu->mousePlacement, 0);
    EXPECT_EQ(menu->HitTest(300, 100, false).x, kHitNothing) << "no hits while the glide is pending";
    EXPECT_TRUE(CWidgets::GetInstance().resendPointer);
    g_cursor.target = POINT{-1, -1};
}

} // namespace

} // namespace Menu2_test
