// The sound tab: the channel levels and the music window's level as rows change, muting, typed values, the
// sample while a slider is dragged, the reset and what the page writes, and the layout without background
// voices.
#include "app/DirectSound.h"
#include "app/Music.h"
#include "app/Settings.h"
#include "app/Volume.h"
#include "launcher/settings/SoundPage.h"
#include "qlib/RegistrySettings.h"
#include "tests/launcher/SheetFixture.h"

namespace SoundPage_test {

namespace {

using testsupport::SheetTest;
namespace snd = quillon::sound;

class SoundPageTest : public SheetTest {
  protected:
    void SetUp() override {
        SheetTest::SetUp();
        WriteSample("voice/Sy20040.wav");
        WriteSample("sound/se076.wav");
        home.write("game/backvoice.pak", "pack");
    }
    void OnPage(std::function<void(HWND page)> act) {
        RunSheet(41012, [&](HWND, HWND page) { act(page); });
    }
    // The playing sounds of a kind and their volumes.
    static std::vector<int> Playing(int kind) {
        std::vector<int> volumes;
        if (g_pDirectSound)
            for (DSSound* s : g_pDirectSound->sounds)
                if (s->kind == kind)
                    volumes.push_back(s->volume);
        return volumes;
    }
    static const char16_t* const kNames[11];
};

const char16_t* const SoundPageTest::kNames[11] = {
    u"MasterVolume", u"SoundVolume", u"MusicVolume", u"VoiceVolume", u"BackVolume", u"MasterMute",
    u"SoundMute",    u"MusicMute",   u"VoiceMute",   u"BackMute",    u"VoicePower"};

TEST_F(SoundPageTest, RowsSetTheLevelsAndTellTheMusicWindow) {
    g_settings.musicVolume = 50;
    g_settings.soundVolume = 40;
    OnPage([](HWND page) {
        EXPECT_TRUE(DialogType(GetDlgItem(page, 1237), u"35"));
        EXPECT_TRUE(DialogSlide(GetDlgItem(page, 1240), 95));
    });
    EXPECT_EQ(g_settings.musicVolume, 35);
    EXPECT_EQ(snd::g_music_level, 3500);
    EXPECT_EQ(musicMessages, (std::vector<std::pair<UINT, WPARAM>>{{WM_MUSIC_VOLUME, 3500}}));
    EXPECT_EQ(snd::g_sound_level, LinearToLevel(0.95));
    EXPECT_EQ(snd::g_sound_level, 9927);
    // Values at their defaults that were never stored stay unwritten.
    EXPECT_FALSE(RegValueExists(u"main", u"MusicVolume"));
    EXPECT_FALSE(RegValueExists(u"main", u"SoundVolume"));
}

TEST_F(SoundPageTest, MasterMuteGreysTheOtherRowsAndSilencesThem) {
    OnPage([](HWND page) {
        const int rows[][3] = {
            {1236, 1237, 1238}, {1240, 1241, 1242}, {1244, 1245, 1246}, {1252, 1254, 1256}};
        ASSERT_TRUE(DialogClick(GetDlgItem(page, 1231)));
        for (const auto& row : rows)
            for (int id : row)
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, id))) << id;
        // The master row greys its own slider too; its mute box stays usable.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1232)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1231)));
        EXPECT_EQ(snd::g_music_level, 0);
        EXPECT_EQ(snd::g_sound_level, 0);
        EXPECT_EQ(snd::g_voice_level, 0);
        EXPECT_EQ(snd::g_back_voice_level, 0);
        ASSERT_TRUE(DialogClick(GetDlgItem(page, 1231)));
        for (const auto& row : rows)
            for (int id : row)
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, id))) << id;
        EXPECT_EQ(snd::g_music_level, 3500);
        EXPECT_EQ(snd::g_voice_level, 10000);
        // A channel's own mute greys only its row.
        ASSERT_TRUE(DialogClick(GetDlgItem(page, 1243)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1244)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1240)));
        EXPECT_EQ(snd::g_voice_level, 0);
    });
    EXPECT_EQ(Setting(u"VoiceMute"), 1u);
    EXPECT_FALSE(RegValueExists(u"main", u"MasterMute"));
}

TEST_F(SoundPageTest, TypedPercentagesAreBoundedAndOnlyNumbersCount) {
    struct Case {
        const char16_t* typed;
        int value;
    } cases[] = {{u"250", 100}, {u"0", 0}, {u"abc", 60}, {u"7", 7}};
    for (const Case& c : cases) {
        g_settings.voiceVolume = 60;
        std::u16string shown;
        OnPage([&](HWND page) {
            DialogType(GetDlgItem(page, 1245), c.typed);
            shown = testsupport::ItemText(page, 1245);
            EXPECT_EQ(SendDlgItemMessageW(page, 1244, TBM_GETPOS, 0, 0), c.value);
        });
        const std::string digits = std::to_string(c.value);
        EXPECT_EQ(g_settings.voiceVolume, c.value);
        EXPECT_EQ(shown, std::u16string(digits.begin(), digits.end()));
    }
}

TEST_F(SoundPageTest, DraggingTheVoiceSliderLoopsTheSampleAtTheChangingVolume) {
    OnPage([](HWND page) {
        HWND slider = GetDlgItem(page, 1244);
        auto drag = [&](int position, int code) {
            SendMessageW(slider, TBM_SETPOS, TRUE, position);
            SendMessageW(page, WM_HSCROLL, MAKEWPARAM(code, position), (LPARAM)slider);
        };
        drag(80, TB_THUMBTRACK);
        ASSERT_EQ(Playing(2).size(), 1u);
        EXPECT_EQ(Playing(2)[0], LinearToLevel(0.8) - 10000);
        DSSound* sample = g_pDirectSound->sounds.back();
        EXPECT_TRUE(sample->GetStatus() & DSBSTATUS_LOOPING);
        drag(30, TB_THUMBTRACK);
        ASSERT_EQ(Playing(2).size(), 1u);
        EXPECT_EQ(Playing(2)[0], LinearToLevel(0.3) - 10000);
        drag(30, TB_THUMBPOSITION);
        EXPECT_TRUE(Playing(2).empty());
        // The sound-effect row plays its own sample; the background voice has none.
        drag(30, TB_THUMBTRACK);
        drag(30, TB_THUMBPOSITION);
        HWND back = GetDlgItem(page, 1252);
        SendMessageW(page, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 50), (LPARAM)back);
        EXPECT_TRUE(Playing(2).empty());
        HWND effects = GetDlgItem(page, 1240);
        SendMessageW(page, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 95), (LPARAM)effects);
        EXPECT_EQ(Playing(1).size(), 1u);
    });
    // Closing the page stops every sample.
    EXPECT_TRUE(Playing(1).empty());
    EXPECT_EQ(g_settings.voiceVolume, 30);
    EXPECT_EQ(Setting(u"VoiceVolume"), 30u);
}

TEST_F(SoundPageTest, ResetAndCloseLeavesNoValueAndAnUntouchedPageWritesNothing) {
    OnPage([](HWND) {});
    for (const char16_t* name : kNames)
        EXPECT_FALSE(RegValueExists(u"main", name));
    for (const char16_t* name : kNames)
        RegWriteDword(1, u"main", name);
    g_settings.masterVolume = 20;
    g_settings.musicMute = 1;
    g_settings.voicePower = 1;
    snd::g_voice_power_gain = 3.0f;
    for (int answer : {IDNO, IDYES}) {
        boxAnswer = answer;
        OnPage([](HWND page) { EXPECT_TRUE(DialogClick(GetDlgItem(page, 1248))); });
        if (answer == IDNO) {
            EXPECT_EQ(g_settings.masterVolume, 20);
        }
    }
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].substr(0, 9), "Question|");
    for (const char16_t* name : kNames)
        EXPECT_FALSE(RegValueExists(u"main", name));
    EXPECT_EQ(g_settings.masterVolume, 100);
    EXPECT_EQ(g_settings.musicVolume, 35);
    EXPECT_EQ(g_settings.soundVolume, 95);
    EXPECT_EQ(g_settings.musicMute, 0u);
    EXPECT_EQ(g_settings.voicePower, 0u);
    EXPECT_EQ(snd::g_voice_power_gain, 2.0f);
}

TEST_F(SoundPageTest, WithoutBackgroundVoicesTheirRowGoesAndTheRowsSpreadDown) {
    auto positions = [this](bool archive) {
        if (!archive)
            std::filesystem::remove(home.path() / "game" / "backvoice.pak");
        launcher::ForgetBackVoiceArchiveForTesting();
        std::vector<int> tops;
        bool backShown = false;
        OnPage([&](HWND page) {
            for (int id : {1232, 1386, 1236, 1240, 1244}) {
                RECT r{};
                GetWindowRect(GetDlgItem(page, id), &r);
                tops.push_back(r.top);
            }
            backShown = IsWindowVisible(GetDlgItem(page, 1252));
        });
        return std::make_pair(tops, backShown);
    };
    const auto with = positions(true);
    const auto without = positions(false);
    EXPECT_TRUE(with.second);
    EXPECT_FALSE(without.second);
    const int moved[] = {0, 8, 16, 32, 48};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(without.first[i] - with.first[i], moved[i]) << i;
}

TEST_F(SoundPageTest, BoostIsStoredAndPlaysTheSampleOnce) {
    OnPage([](HWND page) {
        ASSERT_TRUE(DialogClick(GetDlgItem(page, 1247)));
        EXPECT_TRUE(snd::g_voice_power);
        // Played once, not kept by the page.
        EXPECT_EQ(g_pDirectSound->sounds.size(), 1u);
    });
    EXPECT_EQ(g_settings.voicePower, 1u);
    EXPECT_EQ(Setting(u"VoicePower"), 1u);
}

} // namespace

} // namespace SoundPage_test
