// The main menu data of the four interface families, its fix-up, the full-screen copy and the state rules.
#include "app/MainMenu.h"
#include "qlib/LocalText.h"
#include "qlib/VersionBlock.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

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
        for (UINT gone : {41028u, 41024u, 41037u, 41023u})
            EXPECT_EQ(ids.count(gone), 0u) << family << " " << gone;
        for (UINT kept :
             {40200u, 40400u, 41000u, 41001u, 41002u, 41003u, 41004u, 41005u, 41006u, 41007u, 41008u,
              41009u, 41010u, 41011u, 41015u, 41016u, 41017u, 41018u, 41019u, 41020u, 41021u, 41022u,
              41025u, 41026u, 41027u, 41029u, 41036u, 41038u, 41039u, 41040u, 41050u, 41051u})
            EXPECT_EQ(ids.count(kept), 1u) << family << " " << kept;
        if (family == 0)
            first = ids;
        else
            EXPECT_EQ(ids, first) << family;
        DestroyMenu(m);
    }
}

TEST(MainMenu, FixUpNamesTheWebLinksAfterTheMakerAndTheProduct) {
    HMENU m = LoadMainMenu(1);
    ASSERT_NE(m, nullptr);
    std::u16string company(GetCompanyName().c_str()), product(GetProductName().c_str());
    EXPECT_NE(Text(m, 41021).find(company), std::u16string::npos);
    if (!*INTERNATIONAL::system_text.get(230)) {
        EXPECT_EQ(Text(m, 41021), company + u"へ移動(&O)") << "the built-in default";
    }
    EXPECT_NE(Text(m, 41021).find(u"(&O)"), std::u16string::npos);
    EXPECT_NE(Text(m, 41022).find(product), std::u16string::npos);
    EXPECT_NE(Text(m, 41022).find(u"(&P)"), std::u16string::npos);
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
    EXPECT_EQ(GetMenuItemID(context, n - 1), 41042u);
    EXPECT_NE(GetMenuState(context, n - 2, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    EXPECT_NE(Text(context, 41042).find(u"(&R)"), std::u16string::npos);
    std::set<UINT> ids;
    CollectIds(context, &ids);
    EXPECT_EQ(ids.count(41003), 1u);
    EXPECT_EQ(ids.count(40200), 1u);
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
          {41000, true},
          {41001, true},
          {41002, true},
          {41003, true},
          {41019, true},
          {41020, true},
          {41050, true},
          {41017, true},
          {41018, true},
          {41027, true},
          {41004, true},
          {41006, true}}},
        {"no quick save yet",
         With([](auto& i) { i.quickSaveExists = false; }),
         {{41000, false}, {kLoadSubMenuItem, true}}},
        {"load forbidden",
         With([](auto& i) { i.loadAllowed = false; }),
         {{41000, false}, {kLoadSubMenuItem, false}, {41001, true}}},
        {"save forbidden",
         With([](auto& i) { i.saveAllowed = false; }),
         {{41001, false}, {kSaveSubMenuItem, false}, {41000, true}}},
        {"system menu open",
         With([](auto& i) { i.systemMenuOpen = true; }),
         {{41000, false}, {41001, false}, {41019, false}, {41017, false}, {41018, false}, {41002, true}}},
        {"save-load busy",
         With([](auto& i) { i.saveLoadFree = false; }),
         {{kLoadSubMenuItem, false},
          {kSaveSubMenuItem, false},
          {41000, false},
          {41001, false},
          {41002, false},
          {41003, false},
          {41050, false},
          {41019, true}}},
        {"return to title forbidden",
         With([](auto& i) { i.returnToTitleAllowed = false; }),
         {{41002, false}}},
        {"quit confirmation open", With([](auto& i) { i.quitConfirmationOpen = true; }), {{41003, false}}},
        {"script not on top",
         With([](auto& i) { i.scriptOnTop = false; }),
         {{41019, false}, {41017, false}, {41018, false}}},
        {"script not on top but fast-forward on",
         With([](auto& i) {
             i.scriptOnTop = false;
             i.fastForwardOn = true;
         }),
         {{41017, true}, {41018, false}}},
        {"a frame-window menu shown",
         With([](auto& i) { i.menusAllHidden = false; }),
         {{41017, false}, {41018, false}, {41019, true}}},
        {"scenario forbids the modes, auto on",
         With([](auto& i) {
             i.scenarioAllowsModes = false;
             i.autoModeOn = true;
         }),
         {{41017, false}, {41018, true}}},
        {"backlog empty", With([](auto& i) { i.backlogCount = 0; }), {{41019, false}}},
        {"backlog blocked", With([](auto& i) { i.backlogBlocked = true; }), {{41019, false}}},
        {"system menu may not open", With([](auto& i) { i.canOpenSystemMenu = false; }), {{41020, false}}},
        {"full screen", With([](auto& i) { i.windowed = false; }), {{41004, false}}},
        {"no disguise to toggle", With([](auto& i) { i.canToggleDisguise = false; }), {{41027, false}}},
        {"posting not ready", With([](auto& i) { i.postingReady = false; }), {{41006, false}}},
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
        EXPECT_EQ(r.checked.at(41007), c.jpeg) << c.format;
        EXPECT_EQ(r.checked.at(41008), c.png) << c.format;
        EXPECT_EQ(r.checked.at(41009), c.bmp) << c.format;
    }
    MenuStateInput in = Base();
    in.fastForwardOn = true;
    MenuStateResult r = ComputeMenuState(in);
    EXPECT_TRUE(r.checked.at(41017));
    EXPECT_FALSE(r.checked.at(41018));
    EXPECT_FALSE(r.checked.at(41027));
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
    EXPECT_FALSE(Enabled(m, 41000));
    EXPECT_FALSE(Enabled(m, 41002));
    EXPECT_TRUE(Enabled(m, 41003));
    EXPECT_EQ(GetMenuState(file, 0, MF_BYPOSITION) & MF_GRAYED, (UINT)MF_GRAYED) << "the load sub-menu";
    ApplyMenuState(m, view, r);
    EXPECT_TRUE(Enabled(m, 41027));
    EXPECT_TRUE(Checked(m, 41027));
    EXPECT_FALSE(Enabled(m, 41016));

    // Without the disguise the pop-up opens enabled again, then the rules grey by command.
    in.disguiseActive = false;
    in.loadAllowed = false;
    ApplyMenuState(m, file, ComputeMenuState(in));
    EXPECT_EQ(GetMenuState(file, 0, MF_BYPOSITION) & MF_GRAYED, 0u + MF_GRAYED) << "load still forbidden";
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_GRAYED, 0u) << "the save sub-menu";
    EXPECT_TRUE(Enabled(m, 41001));
    EXPECT_FALSE(Enabled(m, 41000));
    EXPECT_TRUE(Enabled(m, 41002));
    EXPECT_EQ(Text(m, 41004), r.fullScreenText);
    DestroyMenu(m);
}

} // namespace
