// Volume levels from the settings and the fade table.
#include "app/Volume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace Volume_test {

namespace {

class VolumeFades : public ::testing::Test {
  protected:
    void SetUp() override { ResetVolumeFadesForTesting(); }
    void TearDown() override {
        ResetVolumeFadesForTesting();
        quillon::sound::g_music_level = 10000;
    }
};

TEST(VolumeLevels, LinearGainsOnTheLoudnessCurve) {
    struct Case {
        double gain;
        int level;
    } cases[] = {{0.5, 9001}, {0.25, 8002}, {0.0001, 0}, {0.0, 0}, {1.0, 10000}, {0.95, 9927}};
    for (const Case& c : cases)
        EXPECT_EQ(LinearToLevel(c.gain), c.level) << c.gain;
}

TEST(VolumeLevels, SettingsBecomeLevels) {
    VolumeSettings s;
    s.master = 100;
    s.sound = 95;
    s.music = 50;
    s.voice = 100;
    s.back = 25;
    ApplyVolumeSettings(s);
    EXPECT_EQ(quillon::sound::g_sound_level, 9927);
    EXPECT_EQ(quillon::sound::g_music_level, 5000);
    EXPECT_EQ(quillon::sound::g_voice_level, 10000);
    EXPECT_EQ(quillon::sound::g_back_voice_level, 8002);
    s.master = 50;
    ApplyVolumeSettings(s);
    EXPECT_EQ(quillon::sound::g_music_level, 2500);
    EXPECT_EQ(quillon::sound::g_voice_level, 9001);
    s.voiceMute = true;
    s.musicMute = true;
    ApplyVolumeSettings(s);
    EXPECT_EQ(quillon::sound::g_voice_level, 0);
    EXPECT_EQ(quillon::sound::g_music_level, 0);
    EXPECT_NE(quillon::sound::g_sound_level, 0);
    s.masterMute = true;
    ApplyVolumeSettings(s);
    EXPECT_EQ(quillon::sound::g_sound_level, 0);
    EXPECT_EQ(quillon::sound::g_back_voice_level, 0);
    ApplyVolumeSettings(VolumeSettings{});
}

TEST_F(VolumeFades, EffectLevelsForAPercentageAreSilentWhileSoundIsOff) {
    VolumeSettings s;
    s.sound = 40;
    ApplyVolumeSettings(s);
    for (int32_t percent : {-5, 0, 50, 100, 150})
        EXPECT_EQ(level_for_percent(percent), std::clamp(percent, 0, 100))
            << "the configured level is applied when the sound plays";
    const int32_t silence = AddVolumeFade(0.0, 0, 1);
    EXPECT_EQ(level_for_percent(50), 0) << "sounds faded out";
    RemoveVolumeFade(&silence);
    s.soundMute = true;
    ApplyVolumeSettings(s);
    EXPECT_EQ(level_for_percent(50), 0) << "sound effects muted";
    ApplyVolumeSettings(VolumeSettings{});
}

TEST_F(VolumeFades, SmallestFactorWinsPerKind) {
    int32_t a = AddVolumeFade(0.5, 1, 0);
    int32_t b = AddVolumeFade(0.25, 1, 1);
    EXPECT_NE(a, 0);
    EXPECT_EQ(b, a + 1);
    VolumeFadeState s = GetVolumeFadeState();
    EXPECT_TRUE(s.musicFaded);
    EXPECT_TRUE(s.soundsFaded);
    EXPECT_EQ(GetMusicFadeFactor(), 0.25);
    EXPECT_EQ(GetSoundFadeFactor(), 0.25);
    RemoveVolumeFade(&b);
    s = GetVolumeFadeState();
    EXPECT_TRUE(s.musicFaded);
    EXPECT_FALSE(s.soundsFaded);
    EXPECT_EQ(GetMusicFadeFactor(), 0.5);
    RemoveVolumeFade(&a);
    EXPECT_FALSE(GetVolumeFadeState().musicFaded);
}

TEST_F(VolumeFades, FactorsAreClampedAndNaNIsRefused) {
    int32_t big = AddVolumeFade(1.5, 1, 1);
    EXPECT_NE(big, 0);
    EXPECT_FALSE(GetVolumeFadeState().soundsFaded);
    EXPECT_EQ(AddVolumeFade(std::nan(""), 1, 1), 0);
    int32_t neg = AddVolumeFade(-3.0, 0, 1);
    EXPECT_EQ(GetSoundFadeFactor(), 0.0);
    RemoveVolumeFade(&neg);
    int32_t zero = 0;
    RemoveVolumeFade(&zero);
    RemoveVolumeFade(nullptr);
    EXPECT_FALSE(GetVolumeFadeState().soundsFaded);
}

TEST_F(VolumeFades, LevelsFollowTheFades) {
    quillon::sound::g_music_level = 8000;
    EXPECT_EQ(quillon::sound::music_level(), 8000);
    EXPECT_EQ(quillon::sound::se_level(10000), 10000);
    int32_t id = AddVolumeFade(0.5, 1, 1);
    EXPECT_EQ(quillon::sound::music_level(), 4000);
    EXPECT_EQ(quillon::sound::se_level(10000), 9001);
    EXPECT_EQ(quillon::sound::se_level(0), 0);
    EXPECT_NEAR(quillon::sound::se_level(9001), 8002, 1);
    RemoveVolumeFade(&id);
    EXPECT_EQ(quillon::sound::se_level(9001), 9001);
}

} // namespace

TEST_F(VolumeFades, AnEntryChangesItsFactorClampedAndIgnoresNaN) {
    const int32_t music = AddVolumeFade(1.0, 1, 0);
    EXPECT_FALSE(GetVolumeFadeState().musicFaded);
    SetVolumeFade(music, 0.4);
    EXPECT_EQ(GetMusicFadeFactor(), 0.4);
    SetVolumeFade(music, std::nan(""));
    EXPECT_EQ(GetMusicFadeFactor(), 0.4) << "NaN changes nothing";
    SetVolumeFade(music, -2.0);
    EXPECT_EQ(GetMusicFadeFactor(), 0.0);
    SetVolumeFade(music, 7.0);
    EXPECT_EQ(GetMusicFadeFactor(), 1.0);
    EXPECT_FALSE(GetVolumeFadeState().musicFaded);
    SetVolumeFade(music + 100, 0.1); // no such entry
    SetVolumeFade(0, 0.1);
    EXPECT_EQ(GetMusicFadeFactor(), 1.0);
    RemoveVolumeFade(&music);
}

} // namespace Volume_test
