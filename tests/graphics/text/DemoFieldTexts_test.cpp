// The demo field's material and field texts parse without an error line and say what the demo needs.
#include "graphics/field/FieldPerspective.h"
#include "graphics/text/XFileExtend.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace DemoFieldTexts_test {

namespace {

class DemoFieldTextsTest : public ::testing::Test {
  protected:
    void SetUp() override { setenv("VELMORRA_PROGRAM_DIR", VELMORRA_DEMO_DIR, 1); }
    void TearDown() override { unsetenv("VELMORRA_PROGRAM_DIR"); }
    testsupport::LogCapture log;
};

TEST_F(DemoFieldTextsTest, MaterialTextNamesEveryKindTheDemoShows) {
    std::unique_ptr<CXFileExtend> x = CreateXFileExtend(u"mesh\\map\\demo01.x");
    ASSERT_TRUE(x);
    EXPECT_FALSE(log.contains("error")) << log.text();
    EXPECT_EQ(FindMaterialExtend(x.get(), "", u"ground.png").flags & kMaterialMulti, kMaterialMulti);
    const SXFileMaterialExtend& water = FindMaterialExtend(x.get(), "water", u"sea1.png");
    EXPECT_EQ(water.flags & (kMaterialWater | kMaterialReflect), kMaterialWater | kMaterialReflect);
    EXPECT_EQ(water.animeFrames.size(), 4u);
    EXPECT_EQ(FindMaterialExtend(x.get(), "wall", nullptr).flags & kMaterialTrans, kMaterialTrans);
    EXPECT_EQ(FindMaterialExtend(x.get(), "clipmark", nullptr).flags & kMaterialClip, kMaterialClip);
    EXPECT_EQ(FindMaterialExtend(x.get(), "pocket", u"pocket.png").flags & kMaterialPocket, kMaterialPocket);
}

TEST_F(DemoFieldTextsTest, FieldTextSetsViewLightFogShadowAndGlare) {
    _FLDPERS p;
    ASSERT_TRUE(p.Load(u"mesh\\map\\demo01_env.txt")) << log.text();
    EXPECT_EQ(p.backgroundForm, 3);
    EXPECT_EQ(p.skyImage, u"sky.png");
    EXPECT_EQ(p.lightEnabled[0], 1);
    EXPECT_EQ(p.fogEnabled, 1);
    EXPECT_GT(p.shadowMapValues[0], 0.0f);
    EXPECT_EQ(p.glareCounts[0], 4);
    EXPECT_FLOAT_EQ(p.cameraValues.distance, 160.0f);
}

} // namespace

} // namespace DemoFieldTexts_test
