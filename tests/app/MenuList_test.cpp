// The in-game menu list: keys, mouse, sub-menus, greyed items and the chosen command (no device needed).
#include "app/MenuList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MenuList_test {

namespace {

// 0 Load >  [40200 Slot 1, 40201 Slot 2 (greyed)]
// 1 ----
// 2 41000 Quick load (greyed)
// 3 41001 Quick save
// 4 41003 E&xit\tAlt+F4
HMENU Build() {
    HMENU m = CreatePopupMenu();
    HMENU load = CreatePopupMenu();
    AppendMenuW(load, MF_STRING, 40200, u"Slot 1");
    AppendMenuW(load, MF_STRING | MF_GRAYED, 40201, u"Slot 2");
    AppendMenuW(m, MF_POPUP, (UINT_PTR)load, u"&Load");
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m, MF_STRING | MF_GRAYED, 41000, u"Quick load");
    AppendMenuW(m, MF_STRING, 41001, u"Quick save");
    AppendMenuW(m, MF_STRING, 41003, u"E&xit\tAlt+F4");
    return m;
}

const RECT kBounds{0, 0, 640, 480};

struct ListTest : ::testing::Test {
    void SetUp() override {
        menu = Build();
        list.Open(menu, 100, 50, kBounds, nullptr);
        ASSERT_TRUE(list.IsOpen());
    }
    void TearDown() override { DestroyMenu(menu); }
    void Keys(std::initializer_list<int> keys) {
        for (int k : keys)
            list.Key(k);
    }
    POINT Centre(size_t level, size_t item) const {
        const RECT& r = list.Levels()[level].items[item];
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    HMENU menu = nullptr;
    MenuList list;
};

TEST_F(ListTest, KeysChooseTheCommandsTheyReach) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        bool open;
        UINT result;
    } cases[] = {
        {"down passes the separator; greyed items are selectable",
         {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN},
         false,
         41001},
        {"enter on a greyed item does nothing", {VK_DOWN, VK_DOWN, VK_RETURN}, true, 0},
        {"up wraps to the last item", {VK_UP, VK_SPACE}, false, 41003},
        {"end then home", {VK_END, VK_HOME, VK_DOWN, VK_DOWN, VK_RETURN}, false, 41001},
        {"right opens the sub-menu on its first item", {VK_DOWN, VK_RIGHT, VK_RETURN}, false, 40200},
        {"enter opens the sub-menu too", {VK_DOWN, VK_RETURN, VK_RETURN}, false, 40200},
        {"left closes the sub-menu only", {VK_DOWN, VK_RIGHT, VK_LEFT, VK_UP, VK_RETURN}, false, 41003},
        {"escape in a sub-menu goes back one level", {VK_DOWN, VK_RIGHT, VK_ESCAPE}, true, 0},
        {"escape at the top cancels", {VK_DOWN, VK_ESCAPE}, false, 0},
        {"the menu key cancels", {VK_DOWN, VK_F10}, false, 0},
        {"other keys are swallowed", {'A', VK_F5}, true, 0},
    };
    for (const Case& c : cases) {
        list.Open(menu, 100, 50, kBounds, nullptr);
        for (int k : c.keys)
            EXPECT_TRUE(list.Key(k)) << c.name;
        EXPECT_EQ(list.IsOpen(), c.open) << c.name;
        EXPECT_EQ(list.Result(), c.result) << c.name;
    }
}

TEST_F(ListTest, SeparatorsAreNeverSelected) {
    Keys({VK_DOWN, VK_DOWN});
    EXPECT_EQ(list.Levels().back().selected, 2) << "from the sub-menu item past the separator";
    Keys({VK_UP});
    EXPECT_EQ(list.Levels().back().selected, 0);
}

TEST_F(ListTest, MouseHoverOpensSubMenusAndClicksChoose) {
    POINT load = Centre(0, 0);
    list.MouseMove(load.x, load.y);
    ASSERT_EQ(list.Levels().size(), 2u) << "hovering the sub-menu item opens it";
    POINT slot2 = Centre(1, 1);
    list.Click(slot2.x, slot2.y);
    EXPECT_TRUE(list.IsOpen()) << "a greyed slot is not chosen";
    POINT slot1 = Centre(1, 0);
    list.Click(slot1.x, slot1.y);
    EXPECT_FALSE(list.IsOpen());
    EXPECT_EQ(list.Result(), 40200u);
}

TEST_F(ListTest, HoveringAnotherTopItemClosesTheSubMenuAndAClickOutsideCancels) {
    POINT load = Centre(0, 0);
    list.MouseMove(load.x, load.y);
    ASSERT_EQ(list.Levels().size(), 2u);
    POINT save = Centre(0, 3);
    list.MouseMove(save.x, save.y);
    EXPECT_EQ(list.Levels().size(), 1u);
    EXPECT_EQ(list.Levels()[0].selected, 3);
    list.Click(kBounds.right - 1, kBounds.bottom - 1);
    EXPECT_FALSE(list.IsOpen());
    EXPECT_EQ(list.Result(), 0u);
}

TEST_F(ListTest, MessagesOfTheOwnerDriveTheList) {
    EXPECT_TRUE(list.HandleMessage(WM_KEYDOWN, VK_UP, 0));
    EXPECT_TRUE(list.HandleMessage(WM_CHAR, 'x', 0));
    EXPECT_FALSE(list.HandleMessage(WM_TIMER, 1, 0));
    POINT exit = Centre(0, 4);
    LPARAM at = MAKELPARAM(exit.x, exit.y);
    EXPECT_TRUE(list.HandleMessage(WM_LBUTTONDOWN, MK_LBUTTON, at));
    EXPECT_TRUE(list.IsOpen());
    EXPECT_TRUE(list.HandleMessage(WM_LBUTTONUP, 0, at));
    EXPECT_EQ(list.Result(), 41003u);
}

TEST_F(ListTest, ListsStayInsideThePicture) {
    list.Open(menu, 630, 470, kBounds, nullptr);
    const RECT& r = list.Levels()[0].rect;
    EXPECT_LE(r.right, kBounds.right);
    EXPECT_LE(r.bottom, kBounds.bottom);
    EXPECT_GE(r.left, 0);
    list.Key(VK_DOWN);
    list.Key(VK_RIGHT);
    ASSERT_EQ(list.Levels().size(), 2u);
    EXPECT_LE(list.Levels()[1].rect.right, list.Levels()[0].rect.left)
        << "a sub-menu without room on the right opens on the left";
}

TEST(MenuListText, MnemonicsAreDroppedAndTheKeyIsKeptApart) {
    struct Case {
        std::u16string text, label, key;
    } cases[] = {
        {u"E&xit\tAlt+F4", u"Exit", u"Alt+F4"},
        {u"ロード(&L)", u"ロード(L)", u""},
        {u"Fish && chips", u"Fish & chips", u""},
        {u"trailing&", u"trailing", u""},
    };
    for (const Case& c : cases) {
        std::u16string label, key;
        MenuList::SplitText(c.text, &label, &key);
        EXPECT_EQ(label, c.label);
        EXPECT_EQ(key, c.key);
    }
}

struct RecordingPainter : MenuList::Painter {
    std::vector<std::pair<std::u16string, D3DCOLOR>> texts;
    int fills = 0;
    void Fill(const RECT&, D3DCOLOR) override { ++fills; }
    void Text(int, int, const std::u16string& text, D3DCOLOR colour) override {
        texts.push_back({text, colour});
    }
};

TEST_F(ListTest, DrawingGreysDisabledItemsAndShowsKeysAndSubMenuArrows) {
    RecordingPainter p;
    list.Draw(p);
    ASSERT_GE(p.texts.size(), 5u);
    EXPECT_EQ(p.texts[0].first, u"Load");
    EXPECT_EQ(p.texts[1].first, u">");
    EXPECT_EQ(p.texts[2].first, u"Quick load");
    EXPECT_NE(p.texts[2].second, p.texts[3].second) << "greyed text has its own colour";
    EXPECT_EQ(p.texts.back().first, u"Alt+F4");
    EXPECT_GE(p.fills, 3);
}

} // namespace

namespace {

LRESULT CALLBACK QuietProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST(MenuListChooser, TrackPopupMenuRunsTheListOnTheOwnersKeys) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = QuietProc;
    wc.lpszClassName = "MenuListOwner";
    RegisterClassExA(&wc);
    HWND owner =
        CreateWindowExA(0, "MenuListOwner", "o", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    HMENU menu = Build();
    InstallMenuListChooser();
    struct Case {
        std::vector<int> keys;
        UINT result;
    } cases[] = {
        {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 41001},
        {{VK_DOWN, VK_RIGHT, VK_RETURN}, 40200},
        {{VK_DOWN, VK_ESCAPE}, 0},
    };
    for (const Case& c : cases) {
        for (int k : c.keys)
            PostMessageA(owner, WM_KEYDOWN, (WPARAM)k, 0);
        EXPECT_EQ((UINT)TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY, 0, 0, owner, nullptr), c.result);
    }
    SetMenuChooser(nullptr);
    DestroyMenu(menu);
    DestroyWindow(owner);
}

} // namespace

} // namespace MenuList_test
