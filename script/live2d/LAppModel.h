// One animated character of the scenario player: loaded from its ".model3.json" settings, with its motions
// (an idle group played in order or at random, a one-shot group that hands back to it), its expressions (one
// running per "PartsNo" slot), eye blink, breath, look target and timed lip sync; drawn through an off-screen
// frame at the placement the scenario gives it.
#pragma once

#include "platform/live2d/CubismUserModel.h"
#include "script/scenario/SceneObjects.h"
#include "script/live2d/ModelSettingJsonEx.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace L2D = Live2D::Cubism::Framework;

// The model clock of the scenario: accumulated seconds and speed; `live2dDeltaTime` is the step handed to the
// models. Absent (null) while the layer did not start.
struct Live2DClock {
    double accumulated = 0.0;
    double speed = 1.0;
};
extern Live2DClock* live2dClock;
extern double live2dDeltaTime;

// Blinking while the model is idle: open interval, closing, closed, opening; the eye parameters are set to
// the blink value times the values captured when the idle period began.
class EyeBlinkEx {
  public:
    explicit EyeBlinkEx(ModelSettingJsonEx* settings);
    virtual ~EyeBlinkEx() = default;
    void CaptureValues(L2D::CubismModel* model);
    // Advances by delta and sets the eye parameters (the run-time generator picks the next interval).
    void Update(L2D::CubismModel* model, float delta);

    int state = 0;
    std::vector<L2D::CubismIdHandle> parameterIds;
    float nextBlinkTime = 0.0f, stateStartTime = 0.0f;
    float blinkInterval = 4.0f, closingSeconds = 0.1f, closedSeconds = 0.05f, openingSeconds = 0.15f;
    float userTime = 0.0f;
    std::vector<float> capturedValues;
    bool enabled = true;
};

// Breathing: each parameter swings on its own sine; "ParamBreath" fades in over the idle period.
class BreathEx {
  public:
    struct BreathParameterData {
        L2D::CubismIdHandle parameterId;
        float offset, peak, cycle, weight;
    };
    virtual ~BreathEx() = default;
    void Update(L2D::CubismModel* model, float delta);

    std::vector<BreathParameterData> parameters;
    float currentTime = 0.0f;
    L2D::CubismIdHandle breathId = nullptr;
    bool active = false;
    float weight = 1.0f;
    float fadeSeconds = 0.0f, fadeTime = 0.0f;
};

// The scene sees the model as its CL2DModel, whose placement fields (pivot, position, scale, rotation, alpha)
// are the model's own.
class LAppModel : public L2D::CubismUserModel, public CL2DModel {
  public:
    LAppModel();
    ~LAppModel() override;

    // Loads the settings at the path (made with CreateFileName kind 16) and everything they name; registers
    // the model with the manager. False (nothing registered) when the settings cannot be read.
    bool LoadFromPath(const WCHAR* settingsPath, int mipLevels);
    bool LoadAssets(const WCHAR* dir, const WCHAR* fileName);
    void SetupModel(ModelSettingJsonEx* settings);
    void BindTextures();
    int LoadMotionGroup(const char* group);
    // Priority -1 automatic, 0..2 ordinary, 3 forced. The queue handle; -1 refused; 0 for a group without
    // motions.
    int PlayMotion(const char* group, int index, int priority);
    int PlayRandomMotion(const char* group, int priority);
    // Mode 1 one-shot group; 2 idle group in order; others idle group at random (3 also starts at random).
    int SetMotionGroup(const char* group, int mode) override;
    void ApplyExpression(const char* name, int slot);
    void ApplyNamedExpression(const char* name);
    const char* GetMotionMemo(const char* group);
    bool DuplicateInto(LAppModel* target);

    // One step of model time (live2dDeltaTime x speed).
    void UpdateFrame();
    void BuildScreenMatrix(float out[16]) const;
    void DrawFrame() override;
    virtual bool HitTestArea(const char* name, float x, float y);
    bool GetHitAreaRect(const char* name, float* left, float* top, float* right, float* bottom);
    void MotionEventFired(const L2D::csmString& eventValue) override;

    // Device objects around a reset or a scenario reset.
    void ReleaseDeviceObjects();
    void RebuildRenderer();

    ModelSettingJsonEx* GetSettings() const { return settings.get(); }
    bool IsDebugMode() const { return debugMode_; }
    void SetDebugMode(bool on) { debugMode_ = on; }
    bool IsMotionPlaying() const { return !motionManager_->IsFinished(); }
    L2D::Rendering::CubismOffscreenFrame_D3D9& OwnFrame() { return ownFrame; }

    std::unique_ptr<ModelSettingJsonEx> settings;
    std::u16string homeDir;
    float userTime = 0.0f;
    std::vector<L2D::CubismIdHandle> eyeBlinkIds, lipSyncIds;
    std::map<std::string, L2D::ACubismMotion*> motions;
    // In the settings' order (an expression's index is its position here).
    std::vector<std::pair<std::string, L2D::ACubismMotion*>> expressions;
    L2D::CubismIdHandle idParamAngleX = nullptr, idParamAngleY = nullptr, idParamAngleZ = nullptr,
                        idParamBodyAngleX = nullptr, idParamBreath = nullptr, idParamEyeBallX = nullptr,
                        idParamEyeBallY = nullptr;
    std::vector<uint64_t> boundTextureIds;
    bool released = false;
    L2D::Rendering::CubismOffscreenFrame_D3D9 ownFrame;
    std::u16string settingsPath;
    int mipLevels = 1;
    std::string idleGroup, oneShotGroup, lastGroup;
    int idleMode = 2;
    int motionIndex = 0;
    float delayEnd = 0.0f;
    int motionPriority = 0;
    bool idleArmed = false;
    float lipTime = 0.0f;
    double speed = 1.0;
    std::vector<std::string> partExpressions;
    int lastPartsNo = 0;
    std::map<std::string, int> expressionParts;
    std::vector<std::unique_ptr<L2D::CubismMotionManager>> partManagers;
    std::unique_ptr<EyeBlinkEx> eyeBlink;
    float lookWeight = 1.0f;
    std::unique_ptr<BreathEx> breath;
    float breathWeight = 1.0f;
    bool lipSyncSwitch = true;
    std::vector<float> lipWeights, lipTimers;

  private:
    // homeDir + the settings' file name (ANSI), "/" made "\".
    std::u16string ModelPath(const char* fileName) const;
    L2D::ACubismMotion* FindExpression(const std::string& name, int* index) const;
    void ApplyLipData(const std::vector<L2D::CubismIdHandle>& ids, const std::vector<float>& weights,
                      const std::vector<float>& timers, L2D::ACubismMotion* motion);
};
