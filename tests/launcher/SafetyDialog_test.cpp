// The safety dialog after a run that did not end in order, and the support mail's link.
#include "launcher/SafetyDialog.h"
#include "platform/win32/wstring.h"
#include "qlib/LocalText.h"
#include "qlib/RegistrySettings.h"
#include "qlib/VersionBlock.h"
#include "tests/launcher/LauncherFixture.h"

namespace SafetyDialog_test {

namespace {

using testsupport::ItemText;

class SafetyDialogTest : public testsupport::LauncherTest {
  protected:
    void SetUp() override {
        LauncherTest::SetUp();
        SetLanguages({{u"English", 0x0409}}, 0x0409);
        // The notes as the demo writes them: UTF-16 with a byte-order mark.
        std::u16string notes = u"\uFEFFIf the game stopped last time, try this first.";
        home.write("game/doc/emergency.txt", std::string((const char*)notes.data(), notes.size() * 2));
        RegWriteDword(1, u"main", u"SafetyQuit");
    }
};

TEST_F(SafetyDialogTest, StartClearsTheGuardAndLeavingKeepsIt) {
    struct Case {
        int button;
        int result;
        DWORD guard;
    } cases[] = {{1430, 1, 0}, {1431, 2, 1}, {IDCANCEL, 2, 1}, {IDOK, 1, 0}};
    for (const Case& c : cases) {
        RegWriteDword(1, u"main", u"SafetyQuit");
        std::u16string notes;
        bool manualShown = true;
        driver.onOpen = [&](HWND d, const std::string& name) {
            EXPECT_EQ(name, "safety");
            notes = ItemText(d, 1267);
            manualShown = IsWindowVisible(GetDlgItem(d, 41028));
            EXPECT_EQ(testsupport::WindowText(d), std::u16string(GetAppTitle().c_str()));
            SendMessageW(d, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
        };
        EXPECT_EQ(launcher::ShowSafetyDialog(), c.result) << c.button;
        EXPECT_EQ(Setting(u"SafetyQuit"), c.guard) << c.button;
        EXPECT_EQ(notes, u"\uFEFFIf the game stopped last time, try this first.");
        EXPECT_FALSE(manualShown);
    }
}

TEST_F(SafetyDialogTest, MissingNotesLeaveTheTextEmpty) {
    std::filesystem::remove(home.path() / "game" / "doc" / "emergency.txt");
    std::u16string notes = u"?";
    driver.onOpen = [&](HWND d, const std::string&) {
        notes = ItemText(d, 1267);
        DialogClick(GetDlgItem(d, 1430));
    };
    EXPECT_EQ(launcher::ShowSafetyDialog(), 1);
    EXPECT_EQ(notes, u"");
}

TEST_F(SafetyDialogTest, SupportMailOpensAValidLinkWithTheTitleAndTheRequestAsSubject) {
    RegWriteValue(u"main", u"SupportMailAddress", REG_SZ, u"help desk@example.org", 44);
    driver.onOpen = [&](HWND d, const std::string&) {
        DialogClick(GetDlgItem(d, 1266));
        DialogClick(GetDlgItem(d, 1431));
    };
    EXPECT_EQ(launcher::ShowSafetyDialog(), 2);
    const auto opened = Opened();
    ASSERT_EQ(opened.size(), 1u);
    const std::string& link = opened[0];
    // Nothing a URI cannot hold is left in it.
    for (unsigned char c : link)
        EXPECT_TRUE(c > 0x20 && c < 0x7F) << link;
    ASSERT_EQ(link.rfind("mailto:help%20desk@example.org?subject=", 0), 0u) << link;
    const size_t subject = link.find("subject=") + 8, body = link.find("&body=");
    ASSERT_NE(body, std::string::npos);
    std::u16string expected = GetAppTitle().c_str();
    expected += INTERNATIONAL::system_text.get(159);
    EXPECT_EQ(testsupport::PercentDecode(link.substr(subject, body - subject)), Utf16ToUtf8(expected));
    // The body reads as the stored text does once its own escapes are undone.
    EXPECT_EQ(testsupport::PercentDecode(link.substr(body + 6)),
              testsupport::PercentDecode(Utf16ToUtf8(INTERNATIONAL::system_text.get(149))));
}

} // namespace

} // namespace SafetyDialog_test
