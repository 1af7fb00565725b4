// One character's ".model3.json" settings: the runtime's setting interface plus the program's own keys (per
// motion "JumpIndex", "EndDelay", "BreathWeight", "LipId", "LipWeight", "LipTimer", "Memo"; per expression
// "PartsNo" and the lip keys; per hit area "OffsetX", "OffsetY", "ScaleX", "ScaleY"). The layout object is
// read from inside "FileReferences".
#pragma once

#include "platform/live2d/ICubismModelSetting.h"

#include <string>
#include <vector>

class ModelSettingJsonEx : public Live2D::Cubism::Framework::ICubismModelSetting,
                           public Live2D::Cubism::Framework::CubismJsonHolder {
  public:
    using Value = Live2D::Cubism::Framework::Utils::Value;
    using IdHandle = Live2D::Cubism::Framework::CubismIdHandle;
    using Ids = std::vector<IdHandle>;
    using Floats = std::vector<float>;

    // Parses the bytes; a document that cannot be read (or is not an object) is logged and leaves IsValid
    // false.
    ModelSettingJsonEx(const uint8_t* buffer, uint32_t size);
    ~ModelSettingJsonEx() override;

    const char* GetModelFileName() override;
    int32_t GetTextureCount() override;
    const char* GetTextureDirectory() override;
    const char* GetTextureFileName(int32_t index) override;
    int32_t GetHitAreasCount() override;
    IdHandle GetHitAreaId(int32_t index) override;
    const char* GetHitAreaName(int32_t index) override;
    const char* GetPhysicsFileName() override;
    const char* GetPoseFileName() override;
    const char* GetDisplayInfoFileName() override;
    int32_t GetExpressionCount() override;
    const char* GetExpressionName(int32_t index) override;
    const char* GetExpressionFileName(int32_t index) override;
    int32_t GetMotionGroupCount() override;
    const char* GetMotionGroupName(int32_t index) override;
    int32_t GetMotionCount(const char* groupName) override;
    const char* GetMotionFileName(const char* groupName, int32_t index) override;
    const char* GetMotionSoundFileName(const char* groupName, int32_t index) override;
    float GetMotionFadeInTimeValue(const char* groupName, int32_t index) override;
    float GetMotionFadeOutTimeValue(const char* groupName, int32_t index) override;
    const char* GetUserDataFile() override;
    bool GetLayoutMap(Live2D::Cubism::Framework::csmMap<std::string, float>& outLayoutMap) override;
    int32_t GetEyeBlinkParameterCount() override;
    IdHandle GetEyeBlinkParameterId(int32_t index) override;
    int32_t GetLipSyncParameterCount() override;
    IdHandle GetLipSyncParameterId(int32_t index) override;

    // The program's list readers: the output is emptied, then filled in array order; the new count returns.
    int ExpressionLipIds(int index, Ids& out);
    int ExpressionLipWeights(int index, Floats& out);
    int ExpressionLipTimers(int index, Floats& out);
    int MotionLipIds(const char* group, int index, Ids& out);
    int MotionLipWeights(const char* group, int index, Floats& out);
    int MotionLipTimers(const char* group, int index, Floats& out);
    // -1 when absent; a value that is not a number reads 0 (a valid target).
    int MotionJumpIndex(const char* group, int index);
    float MotionEndDelay(const char* group, int index);

    // Keys the model reads straight from the nodes.
    int ExpressionPartsNo(int index);
    float MotionBreathWeight(const char* group, int index);
    const char* MotionMemo(const char* group);
    float HitAreaOffsetX(int index);
    float HitAreaOffsetY(int index);
    float HitAreaScaleX(int index);
    float HitAreaScaleY(int index);

  private:
    enum Node {
        kGroups,
        kMoc,
        kMotions,
        kDisplayInfo,
        kExpressions,
        kTextures,
        kPhysics,
        kPose,
        kLayout,
        kHitAreas,
        kNodeCount
    };
    const Value& node(Node n) const;
    const Value& motion(const char* group, int index) const;
    // The "Ids" of the first "Groups" entry with that name, or null.
    const Value* parameterGroup(const char* name) const;
    static int readIds(const Value& list, Ids& out);
    static int readFloats(const Value& list, float fallback, Floats& out);

    std::vector<const Value*> nodes_;
    std::vector<std::string> groupNames_;
    std::string textureFolder_;
};
