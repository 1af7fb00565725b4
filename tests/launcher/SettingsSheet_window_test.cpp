// The settings sheet drawn with GTK under Xvfb: its pages as the player sees them.
#include "app/Settings.h"
#include "launcher/settings/SettingsSheet.h"
#include "tests/launcher/SheetFixture.h"
#include "tests/support/platform/GoldenPicture.h"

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

} // namespace
