// The model's side files: pose3 (part groups that show one part at a time), physics3 (read and kept; this
// runtime does not simulate it) and userdata3 (texts attached to parts and drawables).
#pragma once

#include "platform/live2d/CubismJson.h"
#include "platform/live2d/CubismModel.h"

namespace Live2D::Cubism::Framework {

class CubismPose {
  public:
    struct PartData {
        CubismIdHandle partId;
        std::vector<CubismIdHandle> links;
    };
    // A pose from pose3.json bytes, or null with a logged reason.
    static std::unique_ptr<CubismPose> Create(const csmByte* buffer, csmSizeInt size);
    // In each group the first part whose parameter (same id) is above 0 shows, fully; the others are hidden.
    void UpdateParameters(CubismModel* model, csmFloat32 deltaTimeSeconds);
    const std::vector<std::vector<PartData>>& GetGroups() const { return groups_; }
    csmFloat32 GetFadeInTime() const { return fadeInSeconds_; }

  private:
    std::vector<std::vector<PartData>> groups_;
    csmFloat32 fadeInSeconds_ = 0.5f;
};

class CubismPhysics {
  public:
    // Physics from physics3.json bytes (its settings are checked and counted), or null with a logged reason.
    static std::unique_ptr<CubismPhysics> Create(const csmByte* buffer, csmSizeInt size);
    // Not simulated: the first call says so in the log, every call leaves the model as it is.
    void Evaluate(CubismModel* model, csmFloat32 deltaTimeSeconds);
    int GetSettingCount() const { return settingCount_; }

  private:
    int settingCount_ = 0;
};

class CubismModelUserData {
  public:
    struct Entry {
        csmString targetType;
        CubismIdHandle targetId;
        csmString value;
    };
    // User data from userdata3.json bytes, or null with a logged reason.
    static std::unique_ptr<CubismModelUserData> Create(const csmByte* buffer, csmSizeInt size);
    const std::vector<Entry>& GetEntries() const { return entries_; }

  private:
    std::vector<Entry> entries_;
};

} // namespace Live2D::Cubism::Framework
