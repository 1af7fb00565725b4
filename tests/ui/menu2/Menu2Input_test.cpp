// The grid menu's input as event scripts with a fake clock: paging through one column with left and right,
// a held decide, the wheel's wrap after a pause, mouse presses and releases (decide on release, a drag that
// moved, the right button's cancel, unselectable items), decide-keys-only, the input hooks and a thumb drag.
#include "ui/menu2/Menu2.h"

#include "app/DIApplication.h"
#include "tests/support/ui/Menu2Fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <vector>

namespace Menu2Input_test {

namespace {

using namespace menu2;
using scenetest::recorded;

struct selection_t {
    bool decided;
    std::optional<Grid> pos;
    bool fromPointer;
};

class Menu2InputTest : public uitest::Menu2Test {
  protected:
    std::shared_ptr<CMenu2> Watched(int columns, int rows) {
        auto menu = Menu(columns, rows);
        menu->onSelect = [this](CMenu2&, bool decided, const Grid* pos, bool fromPointer) {
            selections.push_back({decided, pos ? std::optional<Grid>(*pos) : std::nullopt, fromPointer});
        };
        return menu;
    }
    static uint32_t Send(CMenu2& menu, int32_t code, uint32_t kind, int32_t x = 0, int32_t y = 0,
                         uint32_t in = 0) {
        return menu.Input(SInputEvent{code, kind, x, y}, in);
    }
    static uint32_t Click(CMenu2& menu, int32_t button, int32_t x, int32_t y) {
        Send(menu, kCodePointer, 0, x, y);
        Send(menu, button, kKindPress, x, y);
        return Send(menu, button, kKindRelease, x, y);
    }
    std::vector<selection_t> selections;
};

TEST_F(Menu2InputTest, LeftAndRightPageThroughOneColumnAndMoveBetweenColumns) {
    auto one = Watched(1, 30); // ten rows a page
    Send(*one, kCodeRight, kKindPress);
    EXPECT_EQ(one->GetCursor(), (Grid{0, 10}));
    Send(*one, kCodeLeft, kKindPress);
    EXPECT_EQ(one->GetCursor(), (Grid{0, 0}));
    auto two = Watched(2, 30);
    Send(*two, kCodeRight, kKindPress);
    EXPECT_EQ(two->GetCursor(), (Grid{1, 0}));
    Send(*two, kCodeBottom, kKindPress);
    EXPECT_EQ(two->GetCursor(), (Grid{1, 29}));
    EXPECT_FLOAT_EQ(two->GetScroll().second, 30 * 24 - 240) << "the view follows";
}

TEST_F(Menu2InputTest, AHeldDecideDecidesOnceAndRepeatedMovesStopAtTheEnd) {
    auto menu = Watched(1, 3);
    menu->SetWrap(false, true);
    Send(*menu, kCodeDecide, kKindPress);
    for (int i = 0; i < 5; ++i)
        Send(*menu, kCodeDecide, kKindRepeat);
    ASSERT_EQ(selections.size(), 1u) << "decide is above the repeat limit";
    EXPECT_TRUE(selections[0].decided);
    EXPECT_EQ(selections[0].pos, (Grid{0, 0}));
    EXPECT_FALSE(selections[0].fromPointer);

    menu->SetCursor(Grid{0, 2}, false);
    Send(*menu, kCodeDown, kKindRepeat);
    EXPECT_EQ(menu->GetCursor(), (Grid{0, 2})) << "a repeat does not wrap";
    Send(*menu, kCodeDown, kKindPress);
    EXPECT_EQ(menu->GetCursor(), (Grid{0, 0})) << "a press wraps";

    Send(*menu, kCodeCancel, kKindPress);
    ASSERT_EQ(selections.size(), 2u);
    EXPECT_FALSE(selections[1].decided);
    EXPECT_FALSE(selections[1].pos) << "cancel comes without a position by default";
}

TEST_F(Menu2InputTest, TheWheelWrapsOnlyAfterAPause) {
    auto menu = Watched(1, 20);
    menu->SetWrap(false, true);
    menu->SetCursor(Grid{0, 18}, false);
    recorded().now = 10.0;
    Send(*menu, kCodeWheelNegative, kKindPress);
    EXPECT_EQ(menu->GetCursor(), (Grid{0, 19}));
    recorded().now = 10.1;
    Send(*menu, kCodeWheelNegative, kKindPress);
    EXPECT_EQ(menu->GetCursor(), (Grid{0, 19})) << "a flick stops at the end";
    recorded().now = 10.3;
    Send(*menu, kCodeWheelNegative, kKindPress);
    EXPECT_EQ(menu->GetCursor(), (Grid{0, 19})) << "each step renews the time";
    recorded().now = 10.7;
    Send(*menu, kCodeWheelNegative, kKindPress);
    EXPECT_EQ(menu->GetCursor(), (Grid{0, 0})) << "after a pause it wraps";
    EXPECT_GT(menu->wheelTime, 0);
    Send(*menu, kCodeWheelPositive, kKindPress);
    EXPECT_EQ(menu->GetCursor(), (Grid{0, 19})) << "the other way wraps at once";
    EXPECT_LT(menu->wheelTime, 0);
}

TEST_F(Menu2InputTest, APressConsumesTheEventAndTheReleaseDecides) {
    auto menu = Watched(2, 5); // cells 150 x 24 from (100, 50)
    const uint32_t hover = Send(*menu, kCodePointer, 0, 120, 80);
    EXPECT_EQ(menu->GetCursor(), (Grid{0, 1})) << "the cursor follows the pointer";
    EXPECT_EQ(hover & kInputOver, kInputOver);
    const uint32_t pressed = Send(*menu, kCodeMouseLeft, kKindPress, 120, 80);
    EXPECT_EQ(pressed & 0x3u, 0x3u);
    EXPECT_TRUE(selections.empty()) << "nothing decided on the press";
    ASSERT_TRUE(menu->press);
    EXPECT_TRUE(menu->press->onCell);
    Send(*menu, kCodeMouseLeft, kKindRelease, 121, 81);
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_TRUE(selections[0].decided);
    EXPECT_EQ(selections[0].pos, (Grid{0, 1}));
    EXPECT_TRUE(selections[0].fromPointer);
    EXPECT_FALSE(menu->press);
    EXPECT_EQ(CWidgets::GetInstance().lastX, INT_MIN) << "every release resends the pointer";

    // Released over another cell: nothing.
    Send(*menu, kCodeMouseLeft, kKindPress, 120, 80);
    Send(*menu, kCodeMouseLeft, kKindRelease, 300, 130);
    EXPECT_EQ(selections.size(), 1u);

    // Decide without position: a press that moved beyond the drag distance decides nothing.
    menu->decideWithoutPosition = true;
    Send(*menu, kCodeMouseLeft, kKindPress, 120, 80);
    Send(*menu, kCodeMouseLeft, kKindRelease, 130, 80);
    EXPECT_EQ(selections.size(), 1u);
    Send(*menu, kCodeMouseLeft, kKindPress, 120, 80);
    Send(*menu, kCodeMouseLeft, kKindRelease, 122, 81);
    ASSERT_EQ(selections.size(), 2u) << "within the drag distance";
    EXPECT_FALSE(selections[1].pos);
}

TEST_F(Menu2InputTest, TheRightButtonCancelsAnywhereAndUnselectableItemsIgnoreThePointer) {
    auto menu = Watched(1, 5);
    Click(*menu, kCodeMouseRight, 900, 600);
    ASSERT_EQ(selections.size(), 1u) << "outside the menu too";
    EXPECT_FALSE(selections[0].decided);
    EXPECT_FALSE(selections[0].pos);

    Unselectable(*menu, 0, 2);
    const uint32_t over = Send(*menu, kCodePointer, 0, 120, 110);
    EXPECT_EQ(menu->GetCursor(), (Grid{0, 0})) << "the pointer over an unselectable item moves nothing";
    EXPECT_EQ(over & kInputOver, 0u);
    Click(*menu, kCodeMouseLeft, 120, 110);
    EXPECT_EQ(selections.size(), 1u) << "and a click there decides nothing";

    Click(*menu, kCodeMouseRight, 120, 60);
    Send(*menu, kCodeMouseRight, kKindPress, 120, 60);
    Send(*menu, kCodeMouseRight, kKindRelease, 160, 60);
    EXPECT_EQ(selections.size(), 2u) << "a right press that moved does not cancel";
}

TEST_F(Menu2InputTest, DecideKeysOnlyAndTheInputHooks) {
    auto menu = Watched(1, 5);
    menu->decideKeysOnly = true;
    DIApplication* in = DIApplication::Get();
    in->keys_['A'] = 0x80;
    Send(*menu, kCodeDecide, kKindPress);
    EXPECT_TRUE(selections.empty()) << "a decide from another key";
    in->keys_['A'] = 0;
    in->keys_[0x0D] = 0x80;
    Send(*menu, kCodeDecide, kKindPress);
    EXPECT_EQ(selections.size(), 1u) << "Enter is down";
    in->keys_[0x0D] = 0;

    std::vector<int> seen;
    menu->onInputFilter = [&](CMenu2&, int id, bool, bool, bool) {
        seen.push_back(id);
        return id == Up ? int(Down) : 0;
    };
    menu->onInput = [&](CMenu2&, int id, bool, bool, bool) {
        seen.push_back(100 + id);
        return 0;
    };
    Send(*menu, kCodeUp, kKindPress);
    EXPECT_EQ(seen, (std::vector<int>{Up, 100 + Down}));
    EXPECT_EQ(menu->GetCursor(), (Grid{0, 1})) << "the filter turned up into down";
    seen.clear();
    Send(*menu, kCodeRight, kKindPress);
    EXPECT_EQ(seen, (std::vector<int>{Right, 100 + PageDown})) << "one column: right pages down";
}

TEST_F(Menu2InputTest, ADragOnTheThumbScrollsAndStrayingFarPutsItBack) {
    auto menu = Watched(1, 40); // 960 pixels of content in a 240-pixel view
    menu->PrepareDraw();
    ASSERT_TRUE(menu->verticalBarShown);
    // Pretend a press on the thumb at the middle of the bar's track.
    const SRect track = menu->bars[0].appearance->GetTrackRect(&menu->bars[0].transform);
    const int cx = int((track.left + track.right) / 2), cy = int((track.top + track.bottom) / 2);
    menu->press = std::make_unique<CMenu2::SPress>();
    menu->press->hit = Grid{kHitThumb, 0};
    menu->press->button = kCodeMouseLeft;
    menu->press->pressX = cx;
    menu->press->pressY = cy;
    const uint32_t out = Send(*menu, kCodePointer, 0, cx, cy + 40);
    EXPECT_EQ(out & 0xBu, 0xBu);
    EXPECT_GT(menu->GetScroll().second, 0) << "the view follows the thumb";
    EXPECT_GT(menu->GetCursor().y, 0);
    Send(*menu, kCodePointer, 0, cx + 200, cy + 40);
    EXPECT_FLOAT_EQ(menu->GetScroll().second, 0) << "strayed: back to the press";
    EXPECT_EQ(menu->GetCursor(), (Grid{0, 0}));

    // With an input hook a drag worth less than a cell moves nothing.
    menu->onInput = [](CMenu2&, int, bool, bool, bool) { return 0; };
    Send(*menu, kCodePointer, 0, cx, cy + 1);
    EXPECT_FLOAT_EQ(menu->GetScroll().second, 0);
    EXPECT_EQ(menu->GetCursor(), (Grid{0, 0}));
    menu->press.reset();
}

} // namespace

} // namespace Menu2Input_test
