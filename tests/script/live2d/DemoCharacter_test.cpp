// The demo character's hand-written files read as the character layer reads them.
#include "platform/live2d/CubismMotion.h"
#include "script/live2d/LAppPal.h"
#include "script/live2d/ModelSettingJsonEx.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace DemoCharacter_test {

namespace {

using namespace Live2D::Cubism::Framework;

std::string ReadDemo(const std::string& name) {
    std::ifstream in(std::string(VELMORRA_DEMO_DIR) + "/model/mirelle/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DemoCharacter, SettingsMotionsAndExpressionAreValid) {
    LAppAllocator allocator;
    ASSERT_TRUE(CubismFramework::StartUp(&allocator));
    CubismFramework::Initialize();
    const std::string settingsText = ReadDemo("mirelle.model3.json");
    ModelSettingJsonEx settings(reinterpret_cast<const uint8_t*>(settingsText.data()),
                                static_cast<uint32_t>(settingsText.size()));
    ASSERT_TRUE(settings.IsValid());
    EXPECT_STREQ(settings.GetModelFileName(), "mirelle.moc3");
    EXPECT_EQ(settings.GetHitAreasCount(), 1);
    EXPECT_STREQ(settings.GetHitAreaName(0), "Body");
    EXPECT_FLOAT_EQ(settings.MotionEndDelay("Idle", 0), -1.0f); // the idle sequence rests after it
    EXPECT_EQ(settings.GetMotionCount("Nod"), 1);
    for (const char* group : {"Idle", "Nod"}) {
        const std::string text = ReadDemo(settings.GetMotionFileName(group, 0));
        EXPECT_TRUE(CubismMotion::Create(reinterpret_cast<const csmByte*>(text.data()),
                                         static_cast<csmSizeInt>(text.size())))
            << group;
    }
    const std::string expression = ReadDemo(settings.GetExpressionFileName(0));
    EXPECT_TRUE(CubismExpressionMotion::Create(reinterpret_cast<const csmByte*>(expression.data()),
                                               static_cast<csmSizeInt>(expression.size())));
    CubismFramework::Dispose();
}

} // namespace

} // namespace DemoCharacter_test
