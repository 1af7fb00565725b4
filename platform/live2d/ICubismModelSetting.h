// What a model's settings answer the runtime (the model3.json interface), and the holder of a parsed
// document.
#pragma once

#include "platform/live2d/CubismJson.h"

namespace Live2D::Cubism::Framework {

class ICubismModelSetting {
  public:
    virtual ~ICubismModelSetting() = default;
    virtual const csmChar* GetModelFileName() = 0;
    virtual csmInt32 GetTextureCount() = 0;
    virtual const csmChar* GetTextureDirectory() = 0;
    virtual const csmChar* GetTextureFileName(csmInt32 index) = 0;
    virtual csmInt32 GetHitAreasCount() = 0;
    virtual CubismIdHandle GetHitAreaId(csmInt32 index) = 0;
    virtual const csmChar* GetHitAreaName(csmInt32 index) = 0;
    virtual const csmChar* GetPhysicsFileName() = 0;
    virtual const csmChar* GetPoseFileName() = 0;
    virtual const csmChar* GetDisplayInfoFileName() = 0;
    virtual csmInt32 GetExpressionCount() = 0;
    virtual const csmChar* GetExpressionName(csmInt32 index) = 0;
    virtual const csmChar* GetExpressionFileName(csmInt32 index) = 0;
    virtual csmInt32 GetMotionGroupCount() = 0;
    virtual const csmChar* GetMotionGroupName(csmInt32 index) = 0;
    virtual csmInt32 GetMotionCount(const csmChar* groupName) = 0;
    virtual const csmChar* GetMotionFileName(const csmChar* groupName, csmInt32 index) = 0;
    virtual const csmChar* GetMotionSoundFileName(const csmChar* groupName, csmInt32 index) = 0;
    virtual csmFloat32 GetMotionFadeInTimeValue(const csmChar* groupName, csmInt32 index) = 0;
    virtual csmFloat32 GetMotionFadeOutTimeValue(const csmChar* groupName, csmInt32 index) = 0;
    virtual const csmChar* GetUserDataFile() = 0;
    virtual bool GetLayoutMap(csmMap<csmString, csmFloat32>& outLayoutMap) = 0;
    virtual csmInt32 GetEyeBlinkParameterCount() = 0;
    virtual CubismIdHandle GetEyeBlinkParameterId(csmInt32 index) = 0;
    virtual csmInt32 GetLipSyncParameterCount() = 0;
    virtual CubismIdHandle GetLipSyncParameterId(csmInt32 index) = 0;
};

// Owns a parsed document; null when the bytes were not a document.
class CubismJsonHolder {
  public:
    virtual ~CubismJsonHolder() = default;
    bool IsValid() const { return json_ != nullptr; }

  protected:
    std::unique_ptr<Utils::CubismJson> json_;
};

} // namespace Live2D::Cubism::Framework
