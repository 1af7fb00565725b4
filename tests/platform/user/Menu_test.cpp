// The menu model: items, states, sub-menus, resources and the pop-up chooser (message-only windows).
#include "platform/windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Menu_test {

namespace {

// File(&F) > [Load > 40200, 40201], 41000, separator, 41003 ; View > 41004 (checked), 41016 (greyed)
HMENU BuildSample() {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    HMENU load = CreatePopupMenu();
    AppendMenuW(load, MF_STRING, 40200, u"Slot 1");
    AppendMenuW(load, MF_STRING, 40201, u"Slot 2");
    AppendMenuW(file, MF_POPUP, (UINT_PTR)load, u"Load");
    AppendMenuW(file, MF_STRING, 41000, u"Quick load");
    AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(file, MF_STRING, 41003, "Exit");
    HMENU view = CreatePopupMenu();
    AppendMenuW(view, MF_STRING | MF_CHECKED, 41004, u"Full screen");
    AppendMenuW(view, MF_STRING | MF_GRAYED, 41016, u"Frame rate");
    AppendMenuW(bar, MF_POPUP, (UINT_PTR)file, u"&File");
    AppendMenuW(bar, MF_POPUP, (UINT_PTR)view, u"&View");
    return bar;
}

std::u16string Text(HMENU m, UINT item, UINT flags = MF_BYCOMMAND) {
    char16_t buf[64];
    GetMenuStringW(m, item, buf, 64, flags);
    return buf;
}

std::vector<UINT> Ids(HMENU m) {
    std::vector<UINT> ids;
    for (int i = 0; i < GetMenuItemCount(m); ++i)
        ids.push_back(GetMenuItemID(m, i));
    return ids;
}

TEST(MenuModel, BuildsItemsSubMenusAndTextsInOrder) {
    HMENU bar = BuildSample();
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(GetMenuItemID(bar, 0), (UINT)-1);
    EXPECT_EQ(Ids(file), (std::vector<UINT>{(UINT)-1, 41000, 0, 41003}));
    EXPECT_EQ(Ids(GetSubMenu(file, 0)), (std::vector<UINT>{40200, 40201}));
    EXPECT_EQ(Text(bar, 41003), u"Exit");
    EXPECT_EQ(Text(bar, 1, MF_BYPOSITION), u"&View");
    EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION) & MF_SEPARATOR, (UINT)MF_SEPARATOR);
    EXPECT_EQ(GetMenuState(file, 0, MF_BYPOSITION), (UINT)(MF_POPUP | (2 << 8)));
    EXPECT_EQ(GetMenuItemCount(nullptr), -1);
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(file)) << "destroying a menu destroys its sub-menus";
}

TEST(MenuModel, CommandIdsAreFoundThroughSubMenus) {
    HMENU bar = BuildSample();
    struct Case {
        UINT id;
        UINT flags;
        DWORD checkPrevious;
        UINT stateAfter;
    } cases[] = {
        {40201, MF_CHECKED, MF_UNCHECKED, MF_CHECKED},
        {41004, MF_UNCHECKED, MF_CHECKED, 0},
        {41016, MF_CHECKED, MF_UNCHECKED, MF_CHECKED | MF_GRAYED},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckMenuItem(bar, c.id, MF_BYCOMMAND | c.flags), c.checkPrevious) << c.id;
        EXPECT_EQ(GetMenuState(bar, c.id, MF_BYCOMMAND), c.stateAfter) << c.id;
    }
    EXPECT_EQ(CheckMenuItem(bar, 12345, MF_CHECKED), (DWORD)-1);
    EXPECT_EQ(GetMenuState(bar, 12345, MF_BYCOMMAND), (UINT)-1);
    DestroyMenu(bar);
}

TEST(MenuModel, EnableMenuItemReturnsThePreviousStateAndWorksByPosition) {
    HMENU bar = BuildSample();
    HMENU view = GetSubMenu(bar, 1);
    EXPECT_EQ(EnableMenuItem(bar, 41016, MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(bar, 41016, MF_GRAYED | MF_DISABLED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(view, 1, MF_BYPOSITION), (UINT)(MF_GRAYED | MF_DISABLED));
    EXPECT_EQ(EnableMenuItem(view, 0, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(bar, 41004, 0) & MF_GRAYED, (UINT)MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(view, 7, MF_BYPOSITION | MF_GRAYED), -1);
    // A sub-menu item named by its handle.
    HMENU file = GetSubMenu(bar, 0);
    HMENU load = GetSubMenu(file, 0);
    EXPECT_EQ(EnableMenuItem(file, (UINT)(UINT_PTR)load, MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(file, 0, MF_BYPOSITION) & MF_GRAYED, (UINT)MF_GRAYED);
    DestroyMenu(bar);
}

TEST(MenuModel, DeleteDestroysTheSubMenuAndRemoveKeepsIt) {
    HMENU bar = BuildSample();
    HMENU file = GetSubMenu(bar, 0);
    HMENU load = GetSubMenu(file, 0);
    EXPECT_TRUE(DeleteMenu(bar, 41000, MF_BYCOMMAND));
    EXPECT_EQ(Ids(file), (std::vector<UINT>{(UINT)-1, 0, 41003}));
    EXPECT_FALSE(DeleteMenu(bar, 41000, MF_BYCOMMAND)) << "already gone";
    EXPECT_TRUE(RemoveMenu(file, 0, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(load));
    EXPECT_EQ(GetMenuItemCount(file), 2);
    HMENU view = GetSubMenu(bar, 1);
    EXPECT_TRUE(DeleteMenu(bar, 1, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(view));
    DestroyMenu(load);
    DestroyMenu(bar);
}

TEST(MenuModel, InsertByPositionAndModifyReplaceItems) {
    HMENU m = CreatePopupMenu();
    AppendMenuW(m, MF_STRING, 1, u"one");
    AppendMenuW(m, MF_STRING, 3, u"three");
    EXPECT_TRUE(InsertMenuA(m, 1, MF_BYPOSITION | MF_STRING, 2, "two \xE3\x81\x82"));
    EXPECT_TRUE(InsertMenuA(m, 99, MF_BYPOSITION | MF_STRING, 4, "four")) << "past the end appends";
    EXPECT_TRUE(InsertMenuW(m, 1, MF_BYCOMMAND | MF_STRING, 0, u"zero"));
    EXPECT_EQ(Ids(m), (std::vector<UINT>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Text(m, 2), u"two \u3042");
    EXPECT_TRUE(ModifyMenuW(m, 3, MF_BYCOMMAND | MF_STRING | MF_GRAYED, 33, u"thirty-three"));
    EXPECT_EQ(Text(m, 33), u"thirty-three");
    EXPECT_EQ(GetMenuState(m, 33, 0), (UINT)MF_GRAYED);
    EXPECT_FALSE(ModifyMenuW(m, 3, MF_BYCOMMAND, 3, u"x"));
    EXPECT_FALSE(AppendMenuW(m, MF_POPUP, 12345, u"not a menu"));
    DestroyMenu(m);
}

TEST(MenuModel, SetMenuItemInfoChangesStateTextAndBitmap) {
    HMENU bar = BuildSample();
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE | MIIM_STRING | MIIM_BITMAP;
    info.fState = MFS_DEFAULT | MFS_GRAYED;
    char16_t text[] = u"Close";
    info.dwTypeData = text;
    info.hbmpItem = HBMMENU_POPUP_CLOSE;
    EXPECT_TRUE(SetMenuItemInfoW(bar, 41003, FALSE, &info));
    EXPECT_EQ(Text(bar, 41003), u"Close");
    EXPECT_EQ(GetMenuState(bar, 41003, 0), (UINT)(MF_DEFAULT | MF_GRAYED | MF_DISABLED));

    MENUITEMINFOA a{};
    a.cbSize = sizeof a;
    a.fMask = MIIM_STRING;
    char narrow[] = "Quit \xE7\xB5\x82";
    a.dwTypeData = narrow;
    EXPECT_TRUE(SetMenuItemInfoA(bar, 41003, FALSE, &a));

    MENUITEMINFOW got{};
    got.cbSize = sizeof got;
    got.fMask = MIIM_STATE | MIIM_STRING | MIIM_BITMAP | MIIM_ID;
    char16_t buf[32];
    got.dwTypeData = buf;
    got.cch = 32;
    EXPECT_TRUE(GetMenuItemInfoW(bar, 41003, FALSE, &got));
    EXPECT_EQ(std::u16string(buf), u"Quit \u7D42");
    EXPECT_EQ(got.cch, 6u);
    EXPECT_EQ(got.wID, 41003u);
    EXPECT_EQ(got.hbmpItem, HBMMENU_POPUP_CLOSE);
    EXPECT_FALSE(SetMenuItemInfoW(bar, 999, FALSE, &info));
    EXPECT_FALSE(SetMenuItemInfoW(bar, 41003, FALSE, nullptr));
    DestroyMenu(bar);
}

TEST(MenuModel, LoadMenuBuildsAFreshCopyOfARegisteredResource) {
    RegisterMenuResource(7001, [] { return BuildSample(); });
    HMENU a = LoadMenuA(nullptr, MAKEINTRESOURCEA(7001));
    HMENU b = LoadMenuW(nullptr, MAKEINTRESOURCEW(7001));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    DeleteMenu(a, 41003, MF_BYCOMMAND);
    EXPECT_NE(GetMenuState(b, 41003, 0), (UINT)-1) << "copies are independent";
    EXPECT_EQ(LoadMenuA(nullptr, MAKEINTRESOURCEA(7002)), nullptr);
    EXPECT_EQ(LoadMenuA(nullptr, "Named"), nullptr);
    DestroyMenu(a);
    DestroyMenu(b);
}

std::vector<UINT> g_procSeen;
LRESULT CALLBACK MenuOwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITMENUPOPUP || msg == WM_COMMAND)
        g_procSeen.push_back(msg == WM_COMMAND ? (UINT)wParam : msg);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND MakeOwner() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = MenuOwnerProc;
        wc.lpszClassName = "MenuOwnerTest";
        RegisterClassExA(&wc);
        registered = true;
    }
    return CreateWindowExA(0, "MenuOwnerTest", "m", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

void Drain() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
}

TEST(MenuModel, TrackPopupMenuReturnsTheChooserAnswerOrPostsIt) {
    HWND owner = MakeOwner();
    ASSERT_NE(owner, nullptr);
    HMENU bar = BuildSample();
    HMENU file = GetSubMenu(bar, 0);
    Drain();
    g_procSeen.clear();

    HMENU shown = nullptr;
    SetMenuChooser([&](HMENU m, int, int, HWND) {
        shown = m;
        return 41003u;
    });
    EXPECT_EQ(TrackPopupMenuEx(file, TPM_RETURNCMD, 10, 20, owner, nullptr), 41003);
    EXPECT_EQ(shown, file);
    EXPECT_EQ(g_procSeen, (std::vector<UINT>{WM_INITMENUPOPUP})) << "a returned command is not posted";

    g_procSeen.clear();
    EXPECT_EQ(TrackPopupMenuEx(file, TPM_CENTERALIGN, 0, 0, owner, nullptr), TRUE);
    Drain();
    EXPECT_EQ(g_procSeen, (std::vector<UINT>{WM_INITMENUPOPUP, 41003}));

    g_procSeen.clear();
    SetMenuChooser([](HMENU, int, int, HWND) { return 0u; });
    EXPECT_EQ(TrackPopupMenuEx(file, TPM_RETURNCMD | TPM_NONOTIFY, 0, 0, owner, nullptr), 0);
    EXPECT_TRUE(g_procSeen.empty());
    SetMenuChooser(nullptr);
    EXPECT_EQ(TrackPopupMenuEx(file, TPM_RETURNCMD, 0, 0, owner, nullptr), 0) << "no chooser, no choice";
    EXPECT_EQ(TrackPopupMenuEx(nullptr, TPM_RETURNCMD, 0, 0, owner, nullptr), 0);

    EXPECT_TRUE(SetMenu(owner, bar));
    EXPECT_EQ(GetMenu(owner), bar);
    EXPECT_FALSE(SetMenu(owner, (HMENU)0x1234));
    EXPECT_TRUE(SetMenu(owner, nullptr));
    EXPECT_EQ(GetMenu(owner), nullptr);
    DestroyMenu(bar);
    DestroyWindow(owner);
    Drain();
}

TEST(MenuModel, ItemViewsDescribeWhatTheMenuListDraws) {
    HMENU bar = BuildSample();
    HMENU file = GetSubMenu(bar, 0);
    MenuItemView v;
    ASSERT_TRUE(GetMenuItemView(file, 0, &v));
    EXPECT_EQ(v.flags & MF_POPUP, (UINT)MF_POPUP);
    EXPECT_EQ(v.subMenu, GetSubMenu(file, 0));
    EXPECT_EQ(v.text, u"Load");
    ASSERT_TRUE(GetMenuItemView(GetSubMenu(bar, 1), 1, &v));
    EXPECT_EQ(v.id, 41016u);
    EXPECT_EQ(v.flags, (UINT)MF_GRAYED);
    ASSERT_TRUE(GetMenuItemView(file, 2, &v));
    EXPECT_EQ(v.flags, (UINT)MF_SEPARATOR);
    EXPECT_FALSE(GetMenuItemView(file, 4, &v));
    DestroyMenu(bar);
}

} // namespace

} // namespace Menu_test
