// The version text and dialog, the dialog after a failed display-mode switch and the DirectX check.
#include "app/DialogSupport.h"
#include "launcher/LauncherSettings.h"
#include "launcher/VersionDialogs.h"
#include "platform/win32/sysinfo.h"
#include "platform/win32/wstring.h"
#include "qlib/LocalText.h"
#include "qlib/VersionBlock.h"
#include "tests/launcher/LauncherFixture.h"

namespace VersionDialogs_test {

namespace {

using testsupport::ItemText;

class VersionDialogsTest : public testsupport::LauncherTest {
  protected:
    void SetUp() override {
        LauncherTest::SetUp();
        SetLanguages({{u"日本語", 0x0411}}, 0x0411);
    }
    void TearDown() override {
        SetConnectionAnswers(nullptr, 0);
        SetSystemLibraryMissingForTesting(u"D3DCompiler_43.dll", false);
        LauncherTest::TearDown();
    }
};

TEST(VersionText, NamesTheVersionWithTheRevisionLetter) {
    struct Case {
        WORD major, minor, third;
        const char16_t* text;
    } cases[] = {
        {1, 2, 3, u"Demo Ver.1.02c\r\n(c) Someone"},
        {1, 2, 0, u"Demo Ver.1.02\r\n(c) Someone"},
        {2, 15, 1, u"Demo Ver.2.15a\r\n(c) Someone"},
    };
    for (const Case& c : cases) {
        AboutInfo info;
        info.title = u"Demo";
        info.legal = u"(c) Someone";
        info.productMajor = c.major;
        info.productMinor = c.minor;
        info.productThird = c.third;
        EXPECT_EQ(FormatVersionText(info), c.text);
    }
}

TEST_F(VersionDialogsTest, VersionDialogShowsTheLoginOnlyForANickname) {
    struct Case {
        const char* nickname; // null: no such value
        bool line;
    } cases[] = {{nullptr, false}, {"", false}, {"Mi\xC3\xA9", true}};
    for (const Case& c : cases) {
        const char* pairs[] = {"nickname", c.nickname};
        SetConnectionAnswers(pairs, c.nickname ? 1 : 0);
        std::u16string text, caption;
        RECT iconAfter{};
        driver.onOpen = [&](HWND d, const std::string& name) {
            EXPECT_EQ(name, "version");
            text = ItemText(d, 1200);
            caption = testsupport::WindowText(d);
            GetWindowRect(GetDlgItem(d, 1201), &iconAfter);
            DialogPressKey(d, VK_ESCAPE);
        };
        launcher::ShowVersionDialog(nullptr);
        std::u16string expected = GetVersionText();
        if (c.line)
            expected += u"\r\n\u3000'Mi\u00e9' でログインしています。";
        EXPECT_EQ(text, expected);
        EXPECT_EQ(caption, std::u16string(GetAppTitle().c_str()) + u"について");
        // At a scale of 1.0 the icon keeps the template's 21 x 20 dialog units.
        EXPECT_EQ(iconAfter.right - iconAfter.left, 37);
        EXPECT_EQ(iconAfter.bottom - iconAfter.top, 38);
    }
}

TEST_F(VersionDialogsTest, ModeFailureShowsTheTextsOfTheFailedSwitch) {
    struct Case {
        bool windowFailed;
        std::vector<int> texts;
        int button;
        int result;
    } cases[] = {
        {true, {1311, 1391}, 1434, 1},
        {false, {1272, 1391, 1312}, 1435, 7},
        {false, {1272, 1391, 1312}, 2, 2},
    };
    for (const Case& c : cases) {
        std::vector<int> texts;
        driver.onOpen = [&](HWND d, const std::string&) {
            for (int id : {1311, 1272, 1391, 1312})
                if (GetDlgItem(d, id))
                    texts.push_back(id);
            EXPECT_EQ(testsupport::WindowText(d), std::u16string(GetAppTitle().c_str()));
            SendMessageW(d, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
        };
        EXPECT_EQ(launcher::ShowModeFailedDialog(nullptr, c.windowFailed), c.result);
        EXPECT_EQ(texts, c.texts);
    }
}

TEST_F(VersionDialogsTest, DirectXCheckAsksOnlyWhenTheCompilerIsMissing) {
    EXPECT_TRUE(launcher::CheckDirectXRuntime());
    EXPECT_TRUE(driver.opened.empty());

    SetSystemLibraryMissingForTesting(u"D3DCompiler_43.dll", true);
    struct Case {
        const char* what;
        std::function<void(HWND)> act;
        bool goOn;
    } cases[] = {
        {"play now", [](HWND d) { DialogClick(GetDlgItem(d, 1436)); }, true},
        {"download", [](HWND d) { DialogClick(GetDlgItem(d, 1437)); }, false},
        {"Escape acts as download", [](HWND d) { DialogPressKey(d, VK_ESCAPE); }, false},
        {"close box acts as download", [](HWND d) { DialogCloseBox(d); }, false},
    };
    size_t downloads = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        driver.onOpen = [&](HWND d, const std::string& name) {
            EXPECT_EQ(name, "directx");
            c.act(d);
        };
        EXPECT_EQ(launcher::CheckDirectXRuntime(), c.goOn);
        if (!c.goOn) {
            ++downloads;
            auto opened = Opened(downloads);
            ASSERT_EQ(opened.size(), downloads);
            EXPECT_EQ(opened.back(), Utf16ToUtf8(launcher::DirectXDownloadPage()));
        }
    }
}

} // namespace

} // namespace VersionDialogs_test
