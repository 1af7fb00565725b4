// The settings sheet: the first tab a command opens, pages made afresh per tab, the ways it closes with the
// dialog-box bracket and the main window's notice, and the templates of the language.
#include "app/WndProc.h"
#include "launcher/settings/SettingsSheet.h"
#include "tests/launcher/SheetFixture.h"

namespace SettingsSheet_test {

namespace {

using testsupport::SheetTest;

TEST_F(SheetTest, CommandPicksTheFirstTab) {
    struct Case {
        int command;
        int tab;
        const char* page;
    } cases[] = {
        {41012, 0, "sound"},       {41013, 1, "message"}, {41015, 2, "voice"}, {41014, 3, "other"},
        {41011, 4, "environment"}, {41050, 0, "sound"},   {41051, 0, "sound"}, {99, 0, "sound"},
    };
    for (const Case& c : cases) {
        int tab = -1;
        std::string page;
        RunSheet(c.command, [&](HWND sheet, HWND shown) {
            tab = (int)SendDlgItemMessageW(sheet, 1270, TCM_GETCURSEL, 0, 0);
            page = DialogName(shown);
        });
        EXPECT_EQ(tab, c.tab) << c.command;
        EXPECT_EQ(page, c.page) << c.command;
    }
}

TEST_F(SheetTest, EveryTabChangeLeavesOnePage) {
    std::vector<HWND> pages;
    driver.onOpen = [&](HWND d, const std::string& name) {
        if (name != "sheet")
            pages.push_back(d);
    };
    int alive = 0;
    RunSheet(41012, [&](HWND sheet, HWND) {
        for (int tab : {1, 2, 3, 4, 0})
            EXPECT_TRUE(DialogSelect(GetDlgItem(sheet, 1270), tab));
        for (HWND p : pages)
            alive += IsWindow(p) ? 1 : 0;
        EXPECT_EQ(std::string(DialogName(Page())), "sound");
    });
    EXPECT_EQ(pages.size(), 6u);
    EXPECT_EQ(alive, 1);
    for (HWND p : pages)
        EXPECT_FALSE(IsWindow(p));
}

TEST_F(SheetTest, EveryWayOfClosingEndsWithZeroAndTellsTheMainWindow) {
    const std::function<void(HWND)> closers[] = {
        [](HWND sheet) { DialogPressKey(sheet, VK_RETURN); },
        [](HWND sheet) { DialogPressKey(sheet, VK_ESCAPE); },
        [](HWND sheet) { DialogCloseBox(sheet); },
        [](HWND sheet) { DialogClick(GetDlgItem(sheet, 1432)); },
    };
    int i = 0;
    for (const auto& close : closers) {
        dialogModes.clear();
        mainMessages.clear();
        EXPECT_EQ(RunSheet(41013, [&](HWND sheet, HWND) { close(sheet); }), 0) << i;
        EXPECT_EQ(dialogModes, (std::vector<bool>{true, false})) << i;
        ASSERT_EQ(mainMessages.size(), 1u) << i;
        EXPECT_EQ(mainMessages[0].first, (UINT)WM_APP_SETTINGS_CHANGED);
        ++i;
    }
}

TEST_F(SheetTest, TemplatesFollowTheLanguage) {
    struct Case {
        LANGID language;
        int sheet, page;
    } cases[] = {{0x0409, 158, 170}, {0x0411, 131, 143}};
    for (const Case& c : cases) {
        SetLanguages({{u"English", 0x0409}, {u"日本語", 0x0411}}, c.language);
        int sheetId = 0, pageId = 0;
        RunSheet(41012, [&](HWND sheet, HWND page) {
            sheetId = DialogTemplateId(sheet);
            pageId = DialogTemplateId(page);
        });
        EXPECT_EQ(sheetId, c.sheet);
        EXPECT_EQ(pageId, c.page);
    }
}

} // namespace

} // namespace SettingsSheet_test
