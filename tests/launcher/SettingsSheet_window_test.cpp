// The settings sheet drawn with GTK under Xvfb: its pages as the player sees them.
#include "app/Settings.h"
#include "launcher/settings/SettingsSheet.h"
#include "tests/launcher/SheetFixture.h"
#include "platform/win32/paths.h"
#include "platform/win32/wstring.h"
#include "qlib/log.h"
#include "tests/support/platform/GoldenPicture.h"

#include <SDL.h>

namespace SettingsSheet_window_test {

namespace {

class SheetWindowTest : public testsupport::SheetTest {
  protected:
    SheetWindowTest() : SheetTest(true) {}

    // The sheet on the tab of a command, once drawn, against its reference picture.
    void ExpectPicture(int command, const std::string& golden) {
        const std::string file = (home.path() / "sheet.png").string();
        bool saved = false;
        driver.onIdle = [&](HWND d, int turn) {
            if (turn == 3 && DialogName(d) == std::string("sheet")) {
                saved = SaveDialogPicture(d, file.c_str());
                DialogCloseBox(d);
            }
        };
        launcher::OpenSettingsSheet(command);
        ASSERT_TRUE(saved);
        std::vector<uint32_t> argb;
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(testsupport::ReadPng(file, &argb, &w, &h));
        testsupport::ExpectGolden("launcher", golden, argb, w, h);
    }
};

TEST_F(SheetWindowTest, SoundPagePicture) {
    SetLanguages({{u"日本語", 0x0411}}, 0x0411);
    home.write("game/backvoice.pak", "pack");
    ExpectPicture(41012, "sheet_sound.png");
}

TEST_F(SheetWindowTest, MessagePagePicture) {
    SetLanguages({{u"日本語", 0x0411}}, 0x0411);
    // The sample at its fastest shows whole, so the picture does not depend on timing.
    g_settings.textSpeed = 12;
    ExpectPicture(41013, "sheet_message.png");
}

TEST_F(SheetWindowTest, VoicePagePicture) {
    SetLanguages({{u"日本語", 0x0411}}, 0x0411);
    ExpectPicture(41015, "sheet_voice.png");
}

TEST_F(SheetWindowTest, OtherPagePicture) {
    SetLanguages({{u"日本語", 0x0411}}, 0x0411);
    ExpectPicture(41014, "sheet_other.png");
}

// The system tab shows this machine's facts, so it is checked by what it copies rather than by a picture.
TEST_F(SheetWindowTest, CopyPutsTheLogOnTheClipboardAsTheDetailViewShowsIt) {
    const std::u16string log = u"\uFEFF[Information]\r\nline\r\n";
    const auto file = home.write("log/velmorra_2.log", std::string((const char*)log.data(), log.size() * 2));
    const std::u16string logPath = GamePathFromHostPath(file.string());
    quillon::LOG::SetLogFileNameForTesting(logPath.c_str());
    std::u16string detail;
    driver.onIdle = [&](HWND d, int turn) {
        if (turn != 3 || DialogName(d) != std::string("sheet"))
            return;
        HWND page = launcher::CurrentSettingsPage();
        DialogClick(GetDlgItem(page, 1229));
        detail = testsupport::ItemText(page, 1230);
        DialogCloseBox(d);
    };
    launcher::OpenSettingsSheet(41011);
    quillon::LOG::SetLogFileNameForTesting(nullptr);
    char* text = SDL_GetClipboardText();
    ASSERT_NE(text, nullptr);
    const std::string copied = text;
    SDL_free(text);
    // The copy reads the log again: it holds at least what the view showed when the page was made.
    EXPECT_EQ(copied.rfind(Utf16ToUtf8(detail), 0), 0u);
    EXPECT_EQ(copied.rfind("[Information]\r\nline\r\n", 0), 0u);
}

} // namespace

} // namespace SettingsSheet_window_test
