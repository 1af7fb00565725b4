// The language dialog in its two modes, and what it stores.
#include "launcher/settings/LanguageDialog.h"
#include "qlib/LocalText.h"
#include "qlib/RegistrySettings.h"
#include "qlib/VersionBlock.h"
#include "tests/launcher/LauncherFixture.h"

#include "platform/win32/registry.h"

namespace LanguageDialog_test {

namespace {

using testsupport::ItemText;

const std::vector<std::pair<std::u16string, LANGID>> kFour = {
    {u"English", 0x0409}, {u"日本語", 0x0411}, {u"简体中文", 0x0804}, {u"繁體中文", 0x0404}};

class LanguageDialogTest : public testsupport::LauncherTest {
  protected:
    // The stored type of "Language": the test stores it as bytes, which only a write makes a DWORD again.
    static DWORD LanguageType() {
        HKEY key = nullptr;
        DWORD type = 0;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Orvendale\\velmorra_2_trial\\main", 0, KEY_READ,
                          &key) == ERROR_SUCCESS) {
            RegQueryValueExW(key, u"Language", nullptr, &type, nullptr, nullptr);
            RegCloseKey(key);
        }
        return type;
    }
    // Runs the dialog choosing item `index` (or cancelling with -1), and tells what it showed.
    int Choose(int mode, int index) {
        driver.onOpen = [&](HWND d, const std::string&) {
            HWND list = GetDlgItem(d, 1439);
            captions.clear();
            for (int i = 0, n = (int)SendMessageW(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
                char16_t text[64] = {};
                SendMessageW(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
                captions.emplace_back(text, (LANGID)SendMessageW(list, LB_GETITEMDATA, (WPARAM)i, 0));
            }
            selected = (int)SendMessageW(list, LB_GETCURSEL, 0, 0);
            title = testsupport::WindowText(d);
            buttons = ItemText(d, IDOK) + u"/" + ItemText(d, IDCANCEL);
            if (index >= 0) {
                DialogSelect(list, index);
                DialogClick(GetDlgItem(d, IDOK));
            } else {
                DialogClick(GetDlgItem(d, IDCANCEL));
            }
        };
        return launcher::ShowLanguageDialog(nullptr, mode);
    }
    std::vector<std::pair<std::u16string, LANGID>> captions;
    int selected = -2;
    std::u16string title, buttons;
};

TEST_F(LanguageDialogTest, ListFollowsTheLocalisationInformation) {
    SetLanguages(kFour, 0x0411);
    EXPECT_EQ(Choose(1, 3), 1);
    EXPECT_EQ(captions, kFour);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(Setting(u"Language"), 0x0404u);
    // At the first start the dialog is titled with the program; in settings mode its buttons read OK and
    // Cancel.
    EXPECT_EQ(title, std::u16string(GetAppTitle().c_str()));
    EXPECT_EQ(buttons, u"次へ/終了");
    EXPECT_EQ(Choose(0, 1), 1);
    EXPECT_EQ(buttons, std::u16string(INTERNATIONAL::system_text.get(130)) + u"/" +
                           INTERNATIONAL::system_text.get(129));
}

TEST_F(LanguageDialogTest, SettingsModeLeavesTheStoredLanguageAlone) {
    SetLanguages(kFour, 0x0409);
    const BYTE japanese[4] = {0x11, 0x04, 0, 0};
    RegWriteValue(u"main", u"Language", REG_BINARY, japanese, 4);
    EXPECT_EQ(Choose(0, 1), 2);
    EXPECT_EQ(LanguageType(), (DWORD)REG_BINARY);
    // At the first start the same choice is written again.
    EXPECT_EQ(Choose(1, 1), 1);
    EXPECT_EQ(LanguageType(), (DWORD)REG_DWORD);
    EXPECT_EQ(Setting(u"Language"), 0x0411u);
}

TEST_F(LanguageDialogTest, CancelAnswersTwo) {
    SetLanguages(kFour, 0x0409);
    EXPECT_EQ(Choose(1, -1), 2);
    EXPECT_FALSE(RegValueExists(u"main", u"Language"));
}

TEST_F(LanguageDialogTest, UnusableChoicesAnswerMinusTwo) {
    // An identifier whose low word is 0.
    SetLanguages({{u"Nowhere", 0x0000}, {u"English", 0x0409}}, 0x0409);
    EXPECT_EQ(Choose(1, 0), -2);
    EXPECT_FALSE(RegValueExists(u"main", u"Language"));
    // Nothing to list: the dialog ends before anyone sees it.
    SetLanguages({}, 0x0409);
    driver.opened.clear();
    EXPECT_EQ(Choose(1, 0), -2);
    EXPECT_TRUE(driver.opened.empty());
}

TEST_F(LanguageDialogTest, StoreLanguageRules) {
    struct Case {
        DWORD stored; // 0: none
        DWORD id;
        int mode;
        int result;
        DWORD after;
    } cases[] = {
        {0, 0x10000, 1, 0, 0},          {0, 0x0411, 0, 1, 0x0411},      {0x0411, 0x0411, 0, 2, 0x0411},
        {0x0409, 0x0411, 0, 1, 0x0411}, {0x0411, 0x0411, 1, 1, 0x0411}, {0, 0x20411, 1, 1, 0x0411},
    };
    for (const Case& c : cases) {
        RegEraseValue(u"main", u"Language");
        if (c.stored)
            RegWriteDword(c.stored, u"main", u"Language");
        EXPECT_EQ(launcher::StoreLanguage(c.id, c.mode), c.result) << std::hex << c.id << " mode " << c.mode;
        EXPECT_EQ(Setting(u"Language", 0), c.after);
    }
}

} // namespace

} // namespace LanguageDialog_test
