// The model settings reader: the runtime's interface, the program's own keys and their defaults.
#include "platform/live2d/CubismFramework.h"
#include "script/live2d/LAppPal.h"
#include "script/live2d/ModelSettingJsonEx.h"

#include <gtest/gtest.h>

#include <string>

namespace ModelSettingJsonEx_test {

namespace {

using namespace Live2D::Cubism::Framework;

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(CubismFramework::StartUp(&allocator));
        CubismFramework::Initialize();
    }
    void TearDown() override { CubismFramework::Dispose(); }
    static std::unique_ptr<ModelSettingJsonEx> Read(const std::string& text) {
        return std::make_unique<ModelSettingJsonEx>(reinterpret_cast<const uint8_t*>(text.data()),
                                                    static_cast<uint32_t>(text.size()));
    }
    LAppAllocator allocator;
};

const char* kFull = R"({"FileReferences": {"Moc": "a.moc3", "Textures": ["tex/sub/a.png", "b.png"],
  "Physics": "a.physics3.json", "Pose": "a.pose3.json", "DisplayInfo": "a.cdi3.json", "UserData": "a.userdata3.json",
  "Layout": {"width": 2, "center_x": 0.5, "bad": "x"},
  "Expressions": [{"Name": "e0", "File": "e0.exp3.json", "PartsNo": 2, "LipId": ["M1", "M2"],
                   "LipWeight": [0.5, "w"], "LipTimer": ["t", 2.5]}, {"Name": "e1", "File": "e1.exp3.json"}],
  "Motions": {"Idle": [{"File": "i0.motion3.json", "FadeInTime": 0.5, "JumpIndex": 0, "EndDelay": -1,
                        "BreathWeight": 0.25, "Memo": "memo text", "LipId": ["M"], "LipTimer": [1.0, 2.5]},
                       {"File": "i1.motion3.json", "JumpIndex": "x", "Sound": "s.ogg"}],
              "Tap": [{"File": "t.motion3.json"}]}},
  "Groups": [{"Name": "EyeBlink", "Ids": ["EyeL", "EyeR"]}, {"Name": "EyeBlink", "Ids": ["Other"]},
             {"Name": "LipSync", "Ids": ["Mouth"]}],
  "HitAreas": [{"Id": "HitBody", "Name": "Body", "OffsetX": 3, "ScaleY": 2}, {"Id": "HitHead", "Name": "Head"}]})";

TEST_F(SettingsTest, AnswersTheRuntimeInterface) {
    auto s = Read(kFull);
    ASSERT_TRUE(s->IsValid());
    EXPECT_STREQ(s->GetModelFileName(), "a.moc3");
    EXPECT_EQ(s->GetTextureCount(), 2);
    EXPECT_STREQ(s->GetTextureDirectory(), "tex/sub");
    EXPECT_STREQ(s->GetTextureFileName(1), "b.png");
    EXPECT_STREQ(s->GetPhysicsFileName(), "a.physics3.json");
    EXPECT_STREQ(s->GetPoseFileName(), "a.pose3.json");
    EXPECT_STREQ(s->GetDisplayInfoFileName(), "a.cdi3.json");
    EXPECT_STREQ(s->GetUserDataFile(), "a.userdata3.json");
    EXPECT_EQ(s->GetHitAreasCount(), 2);
    EXPECT_EQ(s->GetHitAreaId(1), CubismIdOf("HitHead"));
    EXPECT_STREQ(s->GetHitAreaName(0), "Body");
    EXPECT_EQ(s->GetExpressionCount(), 2);
    EXPECT_STREQ(s->GetExpressionName(1), "e1");
    EXPECT_STREQ(s->GetExpressionFileName(0), "e0.exp3.json");
    EXPECT_EQ(s->GetMotionGroupCount(), 2);
    EXPECT_STREQ(s->GetMotionGroupName(0), "Idle");
    EXPECT_EQ(s->GetMotionGroupName(2), nullptr);
    EXPECT_EQ(s->GetMotionCount("Idle"), 2);
    EXPECT_EQ(s->GetMotionCount("Nope"), 0);
    EXPECT_STREQ(s->GetMotionFileName("Idle", 1), "i1.motion3.json");
    EXPECT_STREQ(s->GetMotionFileName("Nope", 0), "");
    EXPECT_STREQ(s->GetMotionSoundFileName("Idle", 1), "s.ogg");
    EXPECT_FLOAT_EQ(s->GetMotionFadeInTimeValue("Idle", 0), 0.5f);
    EXPECT_FLOAT_EQ(s->GetMotionFadeOutTimeValue("Idle", 0), -1.0f);
    // Two "EyeBlink" groups: only the first counts.
    EXPECT_EQ(s->GetEyeBlinkParameterCount(), 2);
    EXPECT_EQ(s->GetEyeBlinkParameterId(1), CubismIdOf("EyeR"));
    EXPECT_EQ(s->GetLipSyncParameterCount(), 1);
    csmMap<csmString, csmFloat32> layout{{"x", 9.0f}};
    ASSERT_TRUE(s->GetLayoutMap(layout));
    EXPECT_FLOAT_EQ(layout["width"], 2.0f);
    EXPECT_FLOAT_EQ(layout["bad"], 0.0f);
    EXPECT_FLOAT_EQ(layout["x"], 9.0f); // the caller's entries stay
}

TEST_F(SettingsTest, ProgramKeysAndTheirDefaults) {
    auto s = Read(kFull);
    EXPECT_EQ(s->MotionJumpIndex("Idle", 0), 0); // 0 is a valid target
    EXPECT_EQ(s->MotionJumpIndex("Idle", 1), 0); // not a number: 0
    EXPECT_EQ(s->MotionJumpIndex("Tap", 0), -1); // absent
    EXPECT_EQ(s->MotionJumpIndex("Idle", 5), -1);
    EXPECT_FLOAT_EQ(s->MotionEndDelay("Idle", 0), -1.0f);
    EXPECT_FLOAT_EQ(s->MotionEndDelay("Tap", 0), 0.0f);
    EXPECT_FLOAT_EQ(s->MotionBreathWeight("Idle", 0), 0.25f);
    EXPECT_FLOAT_EQ(s->MotionBreathWeight("Tap", 0), 1.0f);
    EXPECT_STREQ(s->MotionMemo("Idle"), "memo text");
    EXPECT_STREQ(s->MotionMemo("Tap"), "");
    EXPECT_EQ(s->ExpressionPartsNo(0), 2);
    EXPECT_EQ(s->ExpressionPartsNo(1), 0);
    EXPECT_FLOAT_EQ(s->HitAreaOffsetX(0), 3.0f);
    EXPECT_FLOAT_EQ(s->HitAreaOffsetY(0), 0.0f);
    EXPECT_FLOAT_EQ(s->HitAreaScaleX(0), 1.0f);
    EXPECT_FLOAT_EQ(s->HitAreaScaleY(0), 2.0f);

    ModelSettingJsonEx::Ids ids{CubismIdOf("stale")};
    ModelSettingJsonEx::Floats floats{7.0f};
    EXPECT_EQ(s->ExpressionLipIds(0, ids), 2);
    EXPECT_EQ(ids[1], CubismIdOf("M2"));
    EXPECT_EQ(s->ExpressionLipWeights(0, floats), 2);
    EXPECT_EQ(floats, (ModelSettingJsonEx::Floats{0.5f, 1.0f})); // not a number: 1.0
    EXPECT_EQ(s->ExpressionLipTimers(0, floats), 2);
    EXPECT_EQ(floats, (ModelSettingJsonEx::Floats{-1.0f, 2.5f})); // not a number: -1.0
    EXPECT_EQ(s->ExpressionLipIds(1, ids), 0);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(s->MotionLipTimers("Idle", 0, floats), 2);
    EXPECT_EQ(s->MotionLipWeights("Idle", 0, floats), 0);
    EXPECT_EQ(s->MotionLipIds("Nope", 0, ids), 0);
}

TEST_F(SettingsTest, LayoutAtTheRootAndTextureFoldersAndAbsentNodes) {
    auto s = Read(R"({"Layout": {"width": 2}, "FileReferences": {"Textures": ["plain.png"]}})");
    csmMap<csmString, csmFloat32> layout;
    EXPECT_FALSE(s->GetLayoutMap(layout));
    EXPECT_TRUE(layout.empty());
    EXPECT_STREQ(s->GetTextureDirectory(), "");
    EXPECT_FALSE(Read(R"({"FileReferences": {"Layout": {}}})")->GetLayoutMap(layout));

    auto empty = Read("{}");
    ASSERT_TRUE(empty->IsValid());
    EXPECT_STREQ(empty->GetModelFileName(), "");
    EXPECT_EQ(empty->GetTextureCount(), 0);
    EXPECT_EQ(empty->GetMotionGroupCount(), 0);
    EXPECT_EQ(empty->GetEyeBlinkParameterCount(), 0);
    EXPECT_EQ(empty->GetEyeBlinkParameterId(0), nullptr);
    EXPECT_STREQ(empty->GetUserDataFile(), "");
    // Wrong types read as absent.
    auto odd = Read(R"({"FileReferences": {"Moc": 3, "Textures": "a.png", "Motions": []}, "Groups": 1})");
    EXPECT_STREQ(odd->GetModelFileName(), "");
    EXPECT_EQ(odd->GetTextureCount(), 0);
    EXPECT_EQ(odd->GetMotionGroupCount(), 0);
    EXPECT_EQ(odd->GetMotionCount("Idle"), 0);
    EXPECT_EQ(odd->GetEyeBlinkParameterCount(), 0);
}

TEST_F(SettingsTest, InvalidDocumentsAreLoggedAndRefused) {
    static int errors = 0;
    errors = 0;
    CubismFramework::Dispose();
    CubismFramework::Option option;
    option.LogFunction = [](const char* text) {
        errors += std::string(text).find("Invalid Json") != std::string::npos;
    };
    ASSERT_TRUE(CubismFramework::StartUp(&allocator, &option));
    CubismFramework::Initialize();
    for (const char* bad : {"", "{", "[1, 2]", "\"text\"", "{} x"}) {
        auto s = Read(bad);
        EXPECT_FALSE(s->IsValid()) << bad;
        EXPECT_STREQ(s->GetModelFileName(), "");
        EXPECT_EQ(s->GetMotionCount("Idle"), 0);
    }
    EXPECT_EQ(errors, 5);
    ModelSettingJsonEx none(nullptr, 0);
    EXPECT_FALSE(none.IsValid());
}

} // namespace

} // namespace ModelSettingJsonEx_test
