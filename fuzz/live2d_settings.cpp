// Fuzzes the character settings reader (model3.json with the program's own keys): every lookup the model
// layer makes, over whatever document the bytes are.
#include "fuzz/harness/FuzzHarness.h"
#include "script/live2d/LAppPal.h"
#include "script/live2d/ModelSettingJsonEx.h"

using namespace Live2D::Cubism::Framework;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    static LAppAllocator allocator;
    if (!CubismFramework::IsStarted()) {
        CubismFramework::StartUp(&allocator);
        CubismFramework::Initialize();
    }
    ModelSettingJsonEx s(data, static_cast<uint32_t>(size));
    (void)s.GetModelFileName();
    (void)s.GetTextureDirectory();
    (void)s.GetPhysicsFileName();
    (void)s.GetPoseFileName();
    (void)s.GetDisplayInfoFileName();
    (void)s.GetUserDataFile();
    for (int i = 0; i <= s.GetTextureCount(); ++i) {
        (void)s.GetTextureFileName(i);
    }
    for (int i = 0; i <= s.GetHitAreasCount(); ++i) {
        (void)s.GetHitAreaId(i);
        (void)s.GetHitAreaName(i);
        (void)(s.HitAreaOffsetX(i) + s.HitAreaOffsetY(i) + s.HitAreaScaleX(i) + s.HitAreaScaleY(i));
    }
    ModelSettingJsonEx::Ids ids;
    ModelSettingJsonEx::Floats floats;
    for (int i = 0; i <= s.GetExpressionCount(); ++i) {
        (void)s.GetExpressionName(i);
        (void)s.GetExpressionFileName(i);
        (void)s.ExpressionPartsNo(i);
        s.ExpressionLipIds(i, ids);
        s.ExpressionLipWeights(i, floats);
        s.ExpressionLipTimers(i, floats);
    }
    for (int g = 0; g <= s.GetMotionGroupCount(); ++g) {
        const char* group = s.GetMotionGroupName(g);
        (void)s.MotionMemo(group);
        for (int i = 0; i <= s.GetMotionCount(group); ++i) {
            (void)s.GetMotionFileName(group, i);
            (void)s.GetMotionSoundFileName(group, i);
            (void)(s.GetMotionFadeInTimeValue(group, i) + s.GetMotionFadeOutTimeValue(group, i));
            (void)(s.MotionJumpIndex(group, i) + s.MotionEndDelay(group, i) + s.MotionBreathWeight(group, i));
            s.MotionLipIds(group, i, ids);
            s.MotionLipWeights(group, i, floats);
            s.MotionLipTimers(group, i, floats);
        }
    }
    for (int i = 0; i <= s.GetEyeBlinkParameterCount(); ++i) {
        (void)s.GetEyeBlinkParameterId(i);
    }
    for (int i = 0; i <= s.GetLipSyncParameterCount(); ++i) {
        (void)s.GetLipSyncParameterId(i);
    }
    csmMap<csmString, csmFloat32> layout;
    s.GetLayoutMap(layout);
    return 0;
}
