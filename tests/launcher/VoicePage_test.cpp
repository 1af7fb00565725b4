// The voice tab: the gender switches, a character's box and volume (set in the volume dialog), the reset,
// the option that stops voices, and the line the volume dialog previews.
#include "app/DirectSound.h"
#include "app/Settings.h"
#include "launcher/settings/VoicePage.h"
#include "qlib/RegistrySettings.h"
#include "script/scenario/VoiceTable.h"
#include "tests/launcher/SheetFixture.h"
#include "tests/support/qlib/LogCapture.h"

namespace VoicePage_test {

namespace {

using testsupport::SheetTest;

class VoicePageTest : public SheetTest {
  protected:
    void SetUp() override {
        SheetTest::SetUp();
        scenario::ResetVoiceSettingsForTesting();
        WriteSample("voice/Sy20040.wav");
        WriteSample("voice/Sy10001.wav");
    }
    void TearDown() override {
        scenario::ResetVoiceSettingsForTesting();
        SheetTest::TearDown();
    }
    void OnPage(std::function<void(HWND page)> act) {
        RunSheet(41015, [&](HWND, HWND page) { act(page); });
    }
    static DWORD Voice(const char16_t* name, DWORD fallback = 0xFFFFFFFF) {
        DWORD v = fallback;
        RegReadValue(u"voice", name, &v, sizeof v);
        return v;
    }
    // Drags the volume dialog's slider of a row and reports how many sounds played meanwhile.
    size_t PreviewSounds(int row) {
        size_t playing = 0;
        onOtherIdle = [&](HWND dialog, int turn) {
            if (turn != 0 || DialogName(dialog) != std::string("voicevolume"))
                return;
            HWND slider = GetDlgItem(dialog, 1244);
            SendMessageW(slider, TBM_SETPOS, TRUE, 50);
            SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 50), (LPARAM)slider);
            playing = g_pDirectSound->sounds.size();
            SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 50), (LPARAM)slider);
            EXPECT_TRUE(g_pDirectSound->sounds.empty());
            DialogClick(GetDlgItem(dialog, IDCANCEL));
        };
        OnPage([&](HWND page) { EXPECT_TRUE(DialogClick(GetDlgItem(page, 1100 + row))); });
        onOtherIdle = nullptr;
        return playing;
    }
};

TEST_F(VoicePageTest, MaleSwitchGreysMaleRowsAndMarksTheirStoredValuesOnly) {
    RegWriteDword(90, u"voice", u"MENS");
    RegWriteDword(80, u"voice", u"SAYANE");
    bool maleBox = true, maleButton = true, femaleBox = false;
    OnPage([&](HWND page) {
        ASSERT_TRUE(DialogClick(GetDlgItem(page, 1307)));
        maleBox = IsWindowEnabled(GetDlgItem(page, 1191));
        maleButton = IsWindowEnabled(GetDlgItem(page, 1100));
        femaleBox = IsWindowEnabled(GetDlgItem(page, 1038));
    });
    EXPECT_FALSE(maleBox);
    EXPECT_FALSE(maleButton);
    EXPECT_TRUE(femaleBox);
    EXPECT_EQ(Voice(u"male"), 0u);
    EXPECT_EQ(Voice(u"MENS"), 90u | 0x20000u);
    EXPECT_EQ(Voice(u"SAYANE"), 80u);
    EXPECT_EQ(Voice(u"LADIES"), 0xFFFFFFFFu);
    EXPECT_EQ(Voice(u"female"), 0xFFFFFFFFu);
    // On again: the stored switch follows, the mark goes.
    OnPage([](HWND page) { ASSERT_TRUE(DialogClick(GetDlgItem(page, 1307))); });
    EXPECT_EQ(Voice(u"male"), 1u);
    EXPECT_EQ(Voice(u"MENS"), 90u);
}

TEST_F(VoicePageTest, VolumeDialogSetsACharactersVolume) {
    std::u16string title, button, boxText;
    onOtherIdle = [&](HWND dialog, int turn) {
        if (turn != 0 || DialogName(dialog) != std::string("voicevolume"))
            return;
        title = testsupport::WindowText(dialog);
        EXPECT_EQ(testsupport::ItemText(dialog, 1245), u"100");
        EXPECT_TRUE(DialogType(GetDlgItem(dialog, 1245), u"40"));
        EXPECT_EQ(SendDlgItemMessageW(dialog, 1244, TBM_GETPOS, 0, 0), 40);
        DialogClick(GetDlgItem(dialog, IDOK));
    };
    OnPage([&](HWND page) {
        boxText = testsupport::ItemText(page, 1038);
        ASSERT_TRUE(DialogClick(GetDlgItem(page, 1101)));
        button = testsupport::ItemText(page, 1101);
    });
    EXPECT_EQ(title, boxText);
    EXPECT_EQ(button, u"40 %");
    EXPECT_EQ(Voice(u"SAYANE"), 40u);
    // A character switched off keeps its volume; its button goes grey.
    bool buttonEnabled = true;
    OnPage([&](HWND page) {
        ASSERT_TRUE(DialogClick(GetDlgItem(page, 1038)));
        buttonEnabled = IsWindowEnabled(GetDlgItem(page, 1101));
    });
    EXPECT_FALSE(buttonEnabled);
    EXPECT_EQ(Voice(u"SAYANE"), 40u | 0x10000u);
}

TEST_F(VoicePageTest, ResetPutsEveryRowBackAndDeletesTheSwitches) {
    RegWriteDword(0, u"voice", u"male");
    RegWriteDword(0, u"voice", u"female");
    RegWriteDword(1, u"main", u"VoiceSkip");
    RegWriteDword(30 | 0x30000, u"voice", u"SAYANE");
    g_settings.voiceSkip = 1;
    OnPage([](HWND page) { ASSERT_TRUE(DialogClick(GetDlgItem(page, 1310))); });
    EXPECT_EQ(Voice(u"SAYANE"), 100u);
    EXPECT_EQ(Voice(u"MENS"), 0xFFFFFFFFu);
    EXPECT_FALSE(RegValueExists(u"voice", u"male"));
    EXPECT_FALSE(RegValueExists(u"voice", u"female"));
    EXPECT_FALSE(RegValueExists(u"main", u"VoiceSkip"));
    EXPECT_EQ(g_settings.voiceSkip, 0u);
}

TEST_F(VoicePageTest, StopVoiceOptionIsWrittenWhenThePageGoes) {
    OnPage([](HWND page) { ASSERT_TRUE(DialogClick(GetDlgItem(page, 1309))); });
    EXPECT_EQ(g_settings.voiceSkip, 1u);
    EXPECT_EQ(Setting(u"VoiceSkip"), 1u);
}

TEST_F(VoicePageTest, PreviewPlaysTheRememberedLineElseTheSampleAndNothingOutsideTheVoiceFolder) {
    // Nothing remembered: the heroine's row plays the sample voice, the rows for everyone else nothing.
    EXPECT_EQ(PreviewSounds(1), 1u);
    EXPECT_EQ(PreviewSounds(0), 0u);
    EXPECT_EQ(PreviewSounds(2), 0u);
    // A remembered line plays, on any row.
    scenario::RememberedSpeakers()[0] = u"Sy10001";
    EXPECT_EQ(PreviewSounds(0), 1u);
    // A remembered name that leaves the voice folder plays nothing and is logged.
    testsupport::LogCapture log;
    scenario::RememberedSpeakers()[1] = u"..\\..\\x";
    EXPECT_EQ(PreviewSounds(1), 0u);
    EXPECT_TRUE(log.contains("is not a voice of the voice folder")) << log.text();
}

} // namespace

} // namespace VoicePage_test
