// Field render target sizes from the back buffer and the settings.
#include "graphics/field/FieldTargets.h"

#include "qlib/RegistrySettings.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace FieldTargets_test {

namespace {

TEST(FieldTargetsTest, SizesFollowTheBackBufferAndTheSettings) {
    const struct {
        UINT w, h;
        int32_t reflectLevel, fieldReduce;
        FieldTargetSizes want;
    } cases[] = {
        {1280, 720, 1, 0, {1024, 1, 256, 512, 128, 1024}},
        {1280, 720, 1, 1, {1024, 2, 128, 256, 64, 512}},
        {1280, 720, 2, 0, {1024, 1, 512, 1024, 128, 1024}},
        {1280, 720, 0, 0, {1024, 1, 0, 0, 128, 1024}},
        {200, 150, 1, 0, {256, 1, 64, 128, 32, 256}},
        {1024, 1024, 1, 0, {1024, 1, 256, 512, 128, 1024}},
        {1920, 1080, 1, -1, {2048, 1, 512, 1024, 256, 2048}},
        {1280, 720, 40, 40, {1024, 65536, 256, 512, 0, 0}},
    };
    for (const auto& c : cases) {
        const FieldTargetSizes s = ComputeFieldTargetSizes(c.w, c.h, c.reflectLevel, c.fieldReduce);
        const std::string label = std::to_string(c.w) + "x" + std::to_string(c.h) + " level " +
                                  std::to_string(c.reflectLevel) + " reduce " + std::to_string(c.fieldReduce);
        EXPECT_EQ(s.base, c.want.base) << label;
        EXPECT_EQ(s.divisor, c.want.divisor) << label;
        EXPECT_EQ(s.reflect, c.want.reflect) << label;
        EXPECT_EQ(s.under, c.want.under) << label;
        EXPECT_EQ(s.glare, c.want.glare) << label;
        EXPECT_EQ(s.shadow, c.want.shadow) << label;
    }
}

// The settings are read each frame and kept between reads: each change is seen by the next read.
TEST(FieldTargetsTest, SettingsReadsFollowEveryChangeOfTheStoredValues) {
    const char* was = std::getenv("XDG_CONFIG_HOME");
    const std::string kept = was ? was : "";
    testsupport::TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    platform::ResetRegistryForTesting();
    EXPECT_TRUE(ReadFieldSettings().shadow) << "nothing stored";
    EXPECT_EQ(ReadFieldSettings().fieldReduce, 0);
    const struct {
        const char16_t* name;
        int32_t value; // stored, or erased when -1
        bool shadow;
        int32_t fieldReduce;
    } steps[] = {
        {u"ShadowEnable", 0, false, 0}, {u"FieldReduce", 2, false, 2}, {u"ShadowEnable", 1, true, 2},
        {u"FieldReduce", -1, true, 0},  {u"ShadowEnable", -1, true, 0},
    };
    for (const auto& step : steps) {
        if (step.value < 0)
            EXPECT_EQ(RegEraseValue(u"main", step.name), 1);
        else
            EXPECT_EQ(RegWriteDword(DWORD(step.value), u"main", step.name), 1);
        const FieldSettings s = ReadFieldSettings();
        EXPECT_EQ(s.shadow, step.shadow) << step.value;
        EXPECT_EQ(s.fieldReduce, step.fieldReduce) << step.value;
    }
    // Another settings file read after the store forgets the first.
    ASSERT_EQ(RegWriteDword(3, u"main", u"FieldReduce"), 1);
    EXPECT_EQ(ReadFieldSettings().fieldReduce, 3);
    testsupport::TempDir other;
    setenv("XDG_CONFIG_HOME", other.path().c_str(), 1);
    platform::ResetRegistryForTesting();
    EXPECT_EQ(ReadFieldSettings().fieldReduce, 0);
    if (was)
        setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    platform::ResetRegistryForTesting();
}

} // namespace

} // namespace FieldTargets_test
