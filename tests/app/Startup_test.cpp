// Start-up pieces with fixed inputs: the game picture placement, the log's time line and the settings reads.
#include "app/Settings.h"
#include "app/Startup.h"
#include "platform/win32/registry.h"
#include "qlib/RegistrySettings.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace Startup_test {

namespace {

TEST(StartupTest, PicturePlacementLetterboxesTheScaledPicture) {
    struct Case {
        int w, h;
        RECT expect;
    } cases[] = {{1280, 720, {0, 0, 1280, 720}},
                 {1920, 1080, {0, 0, 1920, 1080}},
                 {1920, 1200, {0, 60, 1920, 1140}},
                 {1000, 1000, {0, 219, 1000, 781}}};
    for (const Case& c : cases) {
        PicturePlacement p = ComputePicturePlacement(c.w, c.h);
        EXPECT_EQ(p.rect.left, c.expect.left) << c.w << "x" << c.h;
        EXPECT_EQ(p.rect.top, c.expect.top) << c.w << "x" << c.h;
        EXPECT_EQ(p.rect.right, c.expect.right) << c.w << "x" << c.h;
        EXPECT_EQ(p.rect.bottom, c.expect.bottom) << c.w << "x" << c.h;
    }
}

TEST(StartupTest, TimeLineCarriesTheLocalOffsetOrUtc) {
    SYSTEMTIME t{2026, 12, 0, 13, 9, 5, 7, 0};
    EXPECT_EQ(FormatLogTime(t, 330, true, t), "Time:            2026-12-13T09:05:07+05:30");
    EXPECT_EQ(FormatLogTime(t, 540, true, t), "Time:            2026-12-13T09:05:07+09:00");
    EXPECT_EQ(FormatLogTime(t, -210, true, t), "Time:            2026-12-13T09:05:07-03:30");
    EXPECT_EQ(FormatLogTime(t, 0, false, t), "Time:            2026-12-13T09:05:07Z");
}

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
        platform::ResetRegistryForTesting();
    }
    void TearDown() override { platform::ResetRegistryForTesting(); }
    testsupport::TempDir dir;
};

TEST_F(SettingsTest, VolumesAboveOneHundredFallBackAndNegativesStay) {
    RegWriteDword(150, u"main", u"SoundVolume");
    RegWriteDword(150, u"main", u"MusicVolume");
    RegWriteDword(150, u"main", u"VoiceVolume");
    RegWriteDword((DWORD)-5, u"main", u"BackVolume");
    GameSettings s;
    ReadGameSettings(s);
    EXPECT_EQ(s.soundVolume, 95);
    EXPECT_EQ(s.musicVolume, 35);
    EXPECT_EQ(s.voiceVolume, 100);
    EXPECT_EQ(s.backVolume, -5);
}

TEST_F(SettingsTest, MessageColourComesFromA16ByteHsvValueElseFromTheArgbColour) {
    GameSettings s;
    ReadGameSettings(s);
    EXPECT_EQ(s.wndHsv[0], 0);
    EXPECT_EQ(s.wndHsv[1], 0);
    EXPECT_EQ(s.wndHsv[2], 255);
    EXPECT_EQ(s.wndHsv[3], 153);
    int32_t twelve[3] = {10, 20, 30};
    RegWriteValue(u"main", u"WndColorHSV", 3, twelve, sizeof twelve);
    RegWriteDword(0x80FF0000, u"main", u"WndColor");
    GameSettings t;
    ReadGameSettings(t);
    EXPECT_FALSE(t.wndHsvStored);
    EXPECT_EQ(t.wndHsv[0], 0);
    EXPECT_EQ(t.wndHsv[1], 255);
    EXPECT_EQ(t.wndHsv[3], 128);
    int32_t hsv[4] = {200, 10, 20, 30};
    RegWriteValue(u"main", u"WndColorHSV", 3, hsv, sizeof hsv);
    GameSettings u;
    ReadGameSettings(u);
    EXPECT_TRUE(u.wndHsvStored);
    EXPECT_EQ(u.wndHsv[0], 200);
}

} // namespace

} // namespace Startup_test
