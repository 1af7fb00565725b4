// The main menu data of the four interface families, its fix-up, the full-screen copy and the state rules.
#include "app/CommandIds.h"
#include "app/MainMenu.h"
#include "app/MenuList.h"
#include "qlib/LocalText.h"
#include "qlib/VersionBlock.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace MainMenu_test {

namespace {

void CollectIds(HMENU m, std::set<UINT>* ids) {
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
        if (HMENU sub = GetSubMenu(m, i))
            CollectIds(sub, ids);
        else if (GetMenuItemID(m, i) != 0)
            ids->insert(GetMenuItemID(m, i));
    }
}

std::u16string Text(HMENU m, UINT id) {
    char16_t buf[256] = {};
    GetMenuStringW(m, id, buf, 256, MF_BYCOMMAND);
    return buf;
}

bool Enabled(HMENU m, UINT id) {
    return (GetMenuState(m, id, MF_BYCOMMAND) & MF_GRAYED) == 0;
}

bool Checked(HMENU m, UINT id) {
    return (GetMenuState(m, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

TEST(MainMenu, EveryFamilyOffersTheSameCommandsAfterTheFixUp) {
    std::set<UINT> first;
    for (int family = 0; family < 4; ++family) {
        HMENU m = LoadMainMenu(family);
        ASSERT_NE(m, nullptr) << family;
        std::set<UINT> ids;
        CollectIds(m, &ids);
        for (UINT gone : {CMD_UPDATES, CMD_MANUAL, CMD_COMMUNITY, CMD_APPEND})
            EXPECT_EQ(ids.count(gone), 0u) << family << " " << gone;
        for (UINT kept : {CMD_LOAD_SLOT_FIRST,   CMD_SAVE_SLOT_FIRST, CMD_QUICK_LOAD,
                          CMD_QUICK_SAVE,        CMD_RETURN_TO_TITLE, CMD_EXIT,
                          CMD_DISPLAY_MODE,      CMD_SCREENSHOT,      CMD_SCREENSHOT_POST,
                          CMD_CAPTURE_JPEG,      CMD_CAPTURE_PNG,     CMD_CAPTURE_BMP,
                          CMD_SCREENSHOT_FOLDER, CMD_SETTINGS_SYSTEM, CMD_SETTINGS_OTHER,
                          CMD_FRAME_RATE,        CMD_FAST_FORWARD,    CMD_AUTO_MODE,
                          CMD_BACKLOG,           CMD_SYSTEM_MENU,     CMD_HOME_PAGE,
                          CMD_PRODUCT_PAGE,      CMD_STORE_PAGE,      CMD_SUPPORT_MAIL,
                          CMD_DISGUISE,          CMD_VERSION,         CMD_RESTART,
                          CMD_SETTINGS,          CMD_SETTINGS_VOICE,  CMD_SETTINGS_MESSAGE})
            EXPECT_EQ(ids.count(kept), 1u) << family << " " << kept;
        if (family == 0)
            first = ids;
        else
            EXPECT_EQ(ids, first) << family;
        DestroyMenu(m);
    }
}

// The F7 to F11 items name the settings page their key opens (the sheet's tab texts, English and the
// built-in Japanese ones).
TEST(MainMenu, EachSettingsPageItemNamesThePageItsKeyOpens) {
    const struct {
        UINT command;
        const char16_t* english;
        uint32_t tab;
        const char16_t* key;
    } rows[] = {
        {CMD_SETTINGS_SYSTEM, u"System", INTERNATIONAL::SYSTEM_TAB_ENVIRONMENT, u"\tF7"},
        {CMD_SETTINGS_SOUND, u"Sound", INTERNATIONAL::SYSTEM_TAB_SOUND, u"\tF8"},
        {CMD_SETTINGS_MESSAGE, u"Message", INTERNATIONAL::SYSTEM_TAB_MESSAGE, u"\tF9"},
        {CMD_SETTINGS_OTHER, u"Other", INTERNATIONAL::SYSTEM_TAB_OTHER, u"\tF10"},
        {CMD_SETTINGS_VOICE, u"Voice", INTERNATIONAL::SYSTEM_TAB_VOICE, u"\tF11"},
    };
    HMENU english = LoadMainMenu(0), japanese = LoadMainMenu(1);
    ASSERT_NE(english, nullptr);
    ASSERT_NE(japanese, nullptr);
    for (const auto& row : rows) {
        std::u16string label, key;
        MenuList::SplitText(Text(english, row.command), &label, &key);
        EXPECT_NE(label.find(row.english), std::u16string::npos) << row.command;
        EXPECT_NE(Text(english, row.command).find(row.key), std::u16string::npos) << row.command;
        const std::u16string tab = INTERNATIONAL::default_system.texts[row.tab];
        EXPECT_NE(Text(japanese, row.command).find(tab), std::u16string::npos) << row.command;
    }
    std::set<UINT> ids;
    CollectIds(english, &ids);
    EXPECT_EQ(ids.count(CMD_SETTINGS_SHEET), 0u) << "no item that opens another page than it names";
    DestroyMenu(english);
    DestroyMenu(japanese);
}

TEST(MainMenu, EveryPopupNamesEachOfItsItemsOnce) {
    for (int family = 0; family < 4; ++family) {
        HMENU m = LoadMainMenu(family);
        ASSERT_NE(m, nullptr) << family;
        for (int i = 0; i < GetMenuItemCount(m); ++i) {
            HMENU popup = GetSubMenu(m, i);
            std::set<std::u16string> names;
            for (int k = 0; popup && k < GetMenuItemCount(popup); ++k) {
                char16_t buf[256] = {};
                if (GetMenuStringW(popup, (UINT)k, buf, 256, MF_BYPOSITION) <= 0)
                    continue; // a separator
                EXPECT_TRUE(names.insert(buf).second) << family << " popup " << i << " repeats an item";
            }
        }
        DestroyMenu(m);
    }
}

TEST(MainMenu, FixUpNamesTheWebLinksAfterTheMakerAndTheProduct) {
    HMENU m = LoadMainMenu(1);
    ASSERT_NE(m, nullptr);
    std::u16string company(GetCompanyName().c_str()), product(GetProductName().c_str());
    EXPECT_NE(Text(m, CMD_HOME_PAGE).find(company), std::u16string::npos);
    if (!*INTERNATIONAL::system_text.get(INTERNATIONAL::SYSTEM_ITEM_COMPANY_PAGE)) {
        EXPECT_EQ(Text(m, CMD_HOME_PAGE), company + u"へ移動(&O)") << "the built-in default";
    }
    EXPECT_NE(Text(m, CMD_HOME_PAGE).find(u"(&O)"), std::u16string::npos);
    EXPECT_NE(Text(m, CMD_PRODUCT_PAGE).find(product), std::u16string::npos);
    EXPECT_NE(Text(m, CMD_PRODUCT_PAGE).find(u"(&P)"), std::u16string::npos);
    DestroyMenu(m);
    HMENU fallback = LoadMainMenu(9);
    EXPECT_NE(fallback, nullptr) << "an unknown family falls back to family 0";
    DestroyMenu(fallback);
}

TEST(MainMenu, FullScreenMenuIsTheMainMenuWithABackItem) {
    ReleaseMainMenus();
    EXPECT_EQ(FullScreenMenu(), nullptr);
    EnsureFullScreenMenu();
    HMENU context = FullScreenMenu();
    ASSERT_NE(context, nullptr);
    EnsureFullScreenMenu();
    EXPECT_EQ(FullScreenMenu(), context) << "made once";
    int n = GetMenuItemCount(context);
    ASSERT_GE(n, 3);
    EXPECT_EQ(GetMenuItemID(context, n - 1), CMD_MENU_BACK);
    EXPECT_NE(GetMenuState(context, n - 2, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    EXPECT_NE(Text(context, CMD_MENU_BACK).find(u"(&R)"), std::u16string::npos);
    std::set<UINT> ids;
    CollectIds(context, &ids);
    EXPECT_EQ(ids.count(CMD_EXIT), 1u);
    EXPECT_EQ(ids.count(CMD_LOAD_SLOT_FIRST), 1u);
    ReleaseMainMenus();
    EXPECT_EQ(FullScreenMenu(), nullptr);
}

struct RuleCase {
    const char* name;
    MenuStateInput in;
    std::map<UINT, bool> enabled; // expectations; kLoadSubMenuItem/kSaveSubMenuItem for the sub-menus
};

MenuStateInput Base() {
    MenuStateInput in;
    in.scriptOnTop = true;
    in.quickSaveExists = true;
    in.backlogCount = 3;
    in.canOpenSystemMenu = true;
    in.canToggleDisguise = true;
    in.postingReady = true;
    return in;
}

template <typename F> MenuStateInput With(F change) {
    MenuStateInput in = Base();
    change(in);
    return in;
}

TEST(MainMenu, StateRulesEnableAndGreyByTheGameState) {
    const RuleCase cases[] = {
        {"everything allowed",
         Base(),
         {{kLoadSubMenuItem, true},
          {kSaveSubMenuItem, true},
          {CMD_QUICK_LOAD, true},
          {CMD_QUICK_SAVE, true},
          {CMD_RETURN_TO_TITLE, true},
          {CMD_EXIT, true},
          {CMD_BACKLOG, true},
          {CMD_SYSTEM_MENU, true},
          {CMD_SETTINGS, true},
          {CMD_FAST_FORWARD, true},
          {CMD_AUTO_MODE, true},
          {CMD_DISGUISE, true},
          {CMD_DISPLAY_MODE, true},
          {CMD_SCREENSHOT_POST, true}}},
        {"no quick save yet",
         With([](auto& i) { i.quickSaveExists = false; }),
         {{CMD_QUICK_LOAD, false}, {kLoadSubMenuItem, true}}},
        {"load forbidden",
         With([](auto& i) { i.loadAllowed = false; }),
         {{CMD_QUICK_LOAD, false}, {kLoadSubMenuItem, false}, {CMD_QUICK_SAVE, true}}},
        {"save forbidden",
         With([](auto& i) { i.saveAllowed = false; }),
         {{CMD_QUICK_SAVE, false}, {kSaveSubMenuItem, false}, {CMD_QUICK_LOAD, true}}},
        {"system menu open",
         With([](auto& i) { i.systemMenuOpen = true; }),
         {{CMD_QUICK_LOAD, false},
          {CMD_QUICK_SAVE, false},
          {CMD_BACKLOG, false},
          {CMD_FAST_FORWARD, false},
          {CMD_AUTO_MODE, false},
          {CMD_RETURN_TO_TITLE, true}}},
        {"save-load busy",
         With([](auto& i) { i.saveLoadFree = false; }),
         {{kLoadSubMenuItem, false},
          {kSaveSubMenuItem, false},
          {CMD_QUICK_LOAD, false},
          {CMD_QUICK_SAVE, false},
          {CMD_RETURN_TO_TITLE, false},
          {CMD_EXIT, false},
          {CMD_SETTINGS, false},
          {CMD_BACKLOG, true}}},
        {"return to title forbidden",
         With([](auto& i) { i.returnToTitleAllowed = false; }),
         {{CMD_RETURN_TO_TITLE, false}}},
        {"quit confirmation open", With([](auto& i) { i.quitConfirmationOpen = true; }), {{CMD_EXIT, false}}},
        {"script not on top",
         With([](auto& i) { i.scriptOnTop = false; }),
         {{CMD_BACKLOG, false}, {CMD_FAST_FORWARD, false}, {CMD_AUTO_MODE, false}}},
        {"script not on top but fast-forward on",
         With([](auto& i) {
             i.scriptOnTop = false;
             i.fastForwardOn = true;
         }),
         {{CMD_FAST_FORWARD, true}, {CMD_AUTO_MODE, false}}},
        {"a frame-window menu shown",
         With([](auto& i) { i.menusAllHidden = false; }),
         {{CMD_FAST_FORWARD, false}, {CMD_AUTO_MODE, false}, {CMD_BACKLOG, true}}},
        {"scenario forbids the modes, auto on",
         With([](auto& i) {
             i.scenarioAllowsModes = false;
             i.autoModeOn = true;
         }),
         {{CMD_FAST_FORWARD, false}, {CMD_AUTO_MODE, true}}},
        {"backlog empty", With([](auto& i) { i.backlogCount = 0; }), {{CMD_BACKLOG, false}}},
        {"backlog blocked", With([](auto& i) { i.backlogBlocked = true; }), {{CMD_BACKLOG, false}}},
        {"system menu may not open",
         With([](auto& i) { i.canOpenSystemMenu = false; }),
         {{CMD_SYSTEM_MENU, false}}},
        {"full screen", With([](auto& i) { i.windowed = false; }), {{CMD_DISPLAY_MODE, false}}},
        {"no disguise to toggle",
         With([](auto& i) { i.canToggleDisguise = false; }),
         {{CMD_DISGUISE, false}}},
        {"posting not ready", With([](auto& i) { i.postingReady = false; }), {{CMD_SCREENSHOT_POST, false}}},
    };
    for (const RuleCase& c : cases) {
        MenuStateResult r = ComputeMenuState(c.in);
        EXPECT_TRUE(r.enableAllFirst) << c.name;
        for (const auto& [id, on] : c.enabled) {
            ASSERT_EQ(r.enabled.count(id), 1u) << c.name << " " << id;
            EXPECT_EQ(r.enabled.at(id), on) << c.name << " " << id;
        }
    }
}

TEST(MainMenu, StateRulesCheckModesDisguiseAndCaptureFormat) {
    struct Case {
        DWORD format;
        bool jpeg, png, bmp;
    } formats[] = {
        {1, true, false, false}, {3, false, true, false}, {0, false, false, true}, {7, false, false, false}};
    for (const Case& c : formats) {
        MenuStateInput in = Base();
        in.captureFormat = c.format;
        MenuStateResult r = ComputeMenuState(in);
        EXPECT_EQ(r.checked.at(CMD_CAPTURE_JPEG), c.jpeg) << c.format;
        EXPECT_EQ(r.checked.at(CMD_CAPTURE_PNG), c.png) << c.format;
        EXPECT_EQ(r.checked.at(CMD_CAPTURE_BMP), c.bmp) << c.format;
    }
    MenuStateInput in = Base();
    in.fastForwardOn = true;
    MenuStateResult r = ComputeMenuState(in);
    EXPECT_TRUE(r.checked.at(CMD_FAST_FORWARD));
    EXPECT_FALSE(r.checked.at(CMD_AUTO_MODE));
    EXPECT_FALSE(r.checked.at(CMD_DISGUISE));
    EXPECT_NE(r.fullScreenText.find(u"\tAlt+Enter"), std::u16string::npos);
    in.windowed = false;
    EXPECT_NE(ComputeMenuState(in).fullScreenText, r.fullScreenText) << "the other mode's text";
}

TEST(MainMenu, DisguiseGreysThePopupButLeavesExitAndTheDisguiseToggle) {
    HMENU m = LoadMainMenu(0);
    ASSERT_NE(m, nullptr);
    HMENU file = GetSubMenu(m, 0);
    HMENU view = GetSubMenu(m, 1);
    MenuStateInput in = Base();
    in.disguiseActive = true;
    MenuStateResult r = ComputeMenuState(in);
    EXPECT_FALSE(r.enableAllFirst);
    ApplyMenuState(m, file, r);
    EXPECT_FALSE(Enabled(m, CMD_QUICK_LOAD));
    EXPECT_FALSE(Enabled(m, CMD_RETURN_TO_TITLE));
    EXPECT_TRUE(Enabled(m, CMD_EXIT));
    EXPECT_EQ(GetMenuState(file, 0, MF_BYPOSITION) & MF_GRAYED, (UINT)MF_GRAYED) << "the load sub-menu";
    ApplyMenuState(m, view, r);
    EXPECT_TRUE(Enabled(m, CMD_DISGUISE));
    EXPECT_TRUE(Checked(m, CMD_DISGUISE));
    EXPECT_FALSE(Enabled(m, CMD_FRAME_RATE));

    // Without the disguise the pop-up opens enabled again, then the rules grey by command.
    in.disguiseActive = false;
    in.loadAllowed = false;
    ApplyMenuState(m, file, ComputeMenuState(in));
    EXPECT_EQ(GetMenuState(file, 0, MF_BYPOSITION) & MF_GRAYED, 0u + MF_GRAYED) << "load still forbidden";
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_GRAYED, 0u) << "the save sub-menu";
    EXPECT_TRUE(Enabled(m, CMD_QUICK_SAVE));
    EXPECT_FALSE(Enabled(m, CMD_QUICK_LOAD));
    EXPECT_TRUE(Enabled(m, CMD_RETURN_TO_TITLE));
    EXPECT_EQ(Text(m, CMD_DISPLAY_MODE), r.fullScreenText);
    DestroyMenu(m);
}

} // namespace

} // namespace MainMenu_test
