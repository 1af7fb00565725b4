// The test camera: the object that mirrors the shared camera record (target, yaw, pitch, distance and lags),
// names the object the camera follows and converts between eye positions and orbit values; and the tester's
// mouse and keyboard controls that orbit, tilt and zoom the record.
#pragma once

#include "tools/efftest/BenchInput.h"
#include "tools/efftest/TestObject.h"

#include <memory>

namespace lumenta {

// The mouse control's state between frames (the bench keeps it).
struct MouseCameraState {
    uint8_t reserved = 0;
    uint8_t dragActive = 0;
    POINT dragLast{0, 0};
    float pendingZoom = 0.0f; // wheel distance still to be spread over frames
};

class CCameraObj : public CObject {
  public:
    CCameraObj();
    ~CCameraObj() override;

    using CObject::SetTarget;
    // Setting the position looks from it.
    void SetPosition(float x, float y, float z) override;
    void SetPosition(const D3DXVECTOR3& eye) override;
    // The eye position.
    D3DXVECTOR3 GetPosition() const override;
    // While active: moves the shared camera towards this object's orbit with its lags.
    void Update(double dt) override;
    void SaveState() override;
    void RestoreState() override;
    const char* ClassName() const override { return "lumenta::CCameraObj"; }

    // Attribute 0: the tag of the object the camera follows (0 without attributes).
    virtual void SetTargetTag(int32_t tag);
    virtual int32_t GetTargetTag() const;
    // Orbit values that put the eye at the point (it must differ from the target).
    virtual void LookFrom(float x, float y, float z);
    virtual void LookFrom(const D3DXVECTOR3& eye);
    virtual void SetTarget(float x, float y, float z);
    virtual void SetDistance(float distance);
    // Lags of the target, yaw, pitch and distance.
    virtual void SetLag(float targetLag, float yawLag, float pitchLag, float distanceLag);
    virtual void SetLag(const float lags[4]);
    virtual D3DXVECTOR3 GetEyePosition() const;
    virtual float GetDistance() const { return scale.z; }
    virtual D3DXVECTOR4 GetLag() const { return GetColor(); }
    virtual void SetTargetOffset(float x, float y, float z);
    virtual void SetTargetOffset(const D3DXVECTOR3& offset);
    virtual D3DXVECTOR3 GetTargetOffset() const { return targetOffset; }
    // Takes the shared camera record and its lags over.
    virtual void ApplyCameraRecord();

    float savedRecord[6] = {};
    float savedLags[6] = {};
    D3DXVECTOR3 targetOffset{0, 0, 0};
};

// A new camera appended to the object list.
std::shared_ptr<CCameraObj> CreateTestCamera();

// Right drag orbits, middle drag (or both buttons) zooms, the wheel zooms by 5 spread over frames; true when
// the camera record changed.
bool MouseCameraControl(MouseCameraState& state, const BenchInput& in, double step);
// Arrow keys turn and tilt (angles), Page Up and Page Down zoom (distance); true when the record changed.
bool KeyCameraControl(const BenchInput& in, bool angles, bool distance, double step);

} // namespace lumenta
