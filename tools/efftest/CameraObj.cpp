#include "tools/efftest/CameraObj.h"

#include "graphics/field/FieldPerspective.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumenta {

namespace {

constexpr float kRadiansPerDegree = 3.14159265f / 180.0f;
constexpr double kReferenceStep = 1.0 / 60.0;
constexpr float kPitchPerSecond = 0.4363323f; // 25 degrees
constexpr float kYawPerSecond = 1.5707964f;   // 90 degrees
constexpr float kZoomPerSecond = 100.0f;
constexpr float kWheelZoom = 5.0f;
// The nearest the controls bring the camera to its target: at 0 the view has no direction left and the
// picture turns to one colour, and below it the camera would look from the other side.
constexpr float kMinDistance = kWheelZoom;

using CameraValues = _FLDPERS::camera_values_t;

// The controls never take the distance below the minimum; one that starts nearer (the field's own) is
// not pushed back either.
void KeepDistance(CameraValues& record, const CameraValues& before) {
    const float floor = std::min(before.distance, kMinDistance);
    if (record.distance < floor)
        record.distance = floor;
}

bool SameRecord(const CameraValues& a, const CameraValues& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.yaw == b.yaw && a.pitch == b.pitch &&
           a.distance == b.distance;
}

} // namespace

CCameraObj::CCameraObj() : CObject(kObjectCamera) {}

CCameraObj::~CCameraObj() = default;

void CCameraObj::SetPosition(float x, float y, float z) {
    LookFrom(D3DXVECTOR3(x, y, z));
}

void CCameraObj::SetPosition(const D3DXVECTOR3& eye) {
    LookFrom(eye);
}

D3DXVECTOR3 CCameraObj::GetPosition() const {
    return GetEyePosition();
}

void CCameraObj::Update(double dt) {
    if (!(flags & kObjectActive))
        return;
    _FLDPERS& environment = FieldEnvironment();
    const D3DXVECTOR3 at = target + targetOffset;
    const CameraValues goal{at.x, at.y, at.z, rotation.y, rotation.x, scale.z};
    const float lags[6] = {color.x, color.x, color.x, color.y, color.z, color.w};
    std::memcpy(environment.cameraSpeeds, lags, sizeof lags);
    environment.StepCamera(goal, dt, kReferenceStep);
}

void CCameraObj::SaveState() {
    const _FLDPERS& environment = FieldEnvironment();
    const CameraValues& c = environment.cameraValues;
    const float record[6] = {c.x, c.y, c.z, c.yaw, c.pitch, c.distance};
    std::memcpy(savedRecord, record, sizeof savedRecord);
    std::memcpy(savedLags, environment.cameraSpeeds, sizeof savedLags);
}

void CCameraObj::RestoreState() {
    SetTarget(savedRecord[0], savedRecord[1], savedRecord[2]);
    SetYawPitchRoll(savedRecord[3], savedRecord[4], 0.0f);
    SetDistance(savedRecord[5]);
    SetLag(savedLags[0], savedLags[3], savedLags[4], savedLags[5]);
}

void CCameraObj::SetTargetTag(int32_t tag) {
    SetAttribute(0, tag);
}

int32_t CCameraObj::GetTargetTag() const {
    return attributes.empty() ? 0 : attributes[0];
}

void CCameraObj::LookFrom(float x, float y, float z) {
    LookFrom(D3DXVECTOR3(x, y, z));
}

void CCameraObj::LookFrom(const D3DXVECTOR3& eye) {
    const D3DXVECTOR3 v = target - eye;
    const float distance = D3DXVec3Length(&v);
    SetDistance(distance);
    const float pitch = std::asin(-v.y / distance);
    const float yaw = std::atan2(v.x, v.z);
    SetYawPitchRoll(yaw, pitch, 0.0f);
}

void CCameraObj::SetTarget(float x, float y, float z) {
    SetTarget(D3DXVECTOR3(x, y, z));
}

void CCameraObj::SetDistance(float distance) {
    SetScale(scale.x, scale.y, distance);
}

void CCameraObj::SetLag(float targetLag, float yawLag, float pitchLag, float distanceLag) {
    const float lags[4] = {targetLag, yawLag, pitchLag, distanceLag};
    SetLag(lags);
}

void CCameraObj::SetLag(const float lags[4]) {
    SetColor(lags);
}

D3DXVECTOR3 CCameraObj::GetEyePosition() const {
    const CameraValues orbit{target.x, target.y, target.z, rotation.y, rotation.x, scale.z};
    return FieldEnvironment().GetEyePosition(orbit);
}

void CCameraObj::SetTargetOffset(float x, float y, float z) {
    SetTargetOffset(D3DXVECTOR3(x, y, z));
}

void CCameraObj::SetTargetOffset(const D3DXVECTOR3& v) {
    targetOffset = v;
}

void CCameraObj::ApplyCameraRecord() {
    const _FLDPERS& environment = FieldEnvironment();
    const CameraValues& c = environment.cameraValues;
    const float* lags = environment.cameraSpeeds;
    SetTarget(c.x, c.y, c.z);
    SetYawPitchRoll(c.yaw, c.pitch, 0.0f);
    SetDistance(c.distance);
    SetLag(lags[0], lags[3], lags[4], lags[5]);
}

std::shared_ptr<CCameraObj> CreateTestCamera() {
    auto camera = std::make_shared<CCameraObj>();
    ObjectList().push_back(camera);
    return camera;
}

bool MouseCameraControl(MouseCameraState& state, const BenchInput& in, double step) {
    CameraValues& record = FieldEnvironment().cameraValues;
    const CameraValues before = record;
    if ((in.ButtonPressed(0) || in.ButtonPressed(1) || in.ButtonPressed(2)) && in.CursorInClient()) {
        state.dragActive = 1;
        state.dragLast = in.cursor;
    }
    if (in.ButtonReleased(1) || !(in.ButtonHeld(0) || in.ButtonHeld(1) || in.ButtonHeld(2)))
        state.dragActive = 0;
    if (state.dragActive) {
        if (in.ButtonHeld(1) && !in.ButtonHeld(0)) {
            const float dx = float(in.cursor.x - state.dragLast.x),
                        dy = float(in.cursor.y - state.dragLast.y);
            state.dragLast = in.cursor;
            record.yaw += dx * kRadiansPerDegree * 0.25f;
            record.pitch += dy * kRadiansPerDegree * 0.125f;
        }
        if (in.ButtonHeld(2) || (in.ButtonHeld(0) && in.ButtonHeld(1))) {
            const float dy = float(in.cursor.y - state.dragLast.y);
            state.dragLast = in.cursor;
            record.distance += dy * kRadiansPerDegree * 64.0f;
        }
    }
    if (in.hasMouse && in.wheel < 0)
        state.pendingZoom += kWheelZoom;
    else if (in.hasMouse && in.wheel > 0)
        state.pendingZoom -= kWheelZoom;
    if (state.pendingZoom != 0.0f) {
        const float s = float(step * kZoomPerSecond);
        if (s > std::fabs(state.pendingZoom)) {
            record.distance += state.pendingZoom;
            state.pendingZoom = 0.0f;
        } else {
            const float move = state.pendingZoom > 0 ? s : -s;
            record.distance += move;
            state.pendingZoom -= move;
        }
    }
    KeepDistance(record, before);
    if (record.distance <= kMinDistance && state.pendingZoom < 0)
        state.pendingZoom = 0.0f;
    return !SameRecord(before, record);
}

bool KeyCameraControl(const BenchInput& in, bool angles, bool distance, double step) {
    CameraValues& record = FieldEnvironment().cameraValues;
    const CameraValues before = record;
    const float t = float(step);
    if (angles) {
        if (in.KeyHeld(VK_DOWN))
            record.pitch -= t * kPitchPerSecond;
        if (in.KeyHeld(VK_UP))
            record.pitch += t * kPitchPerSecond;
        if (in.KeyHeld(VK_RIGHT))
            record.yaw -= t * kYawPerSecond;
        if (in.KeyHeld(VK_LEFT))
            record.yaw += t * kYawPerSecond;
    }
    if (distance) {
        if (in.KeyHeld(VK_PRIOR))
            record.distance -= t * kZoomPerSecond;
        if (in.KeyHeld(VK_NEXT))
            record.distance += t * kZoomPerSecond;
        KeepDistance(record, before);
    }
    return !SameRecord(before, record);
}

} // namespace lumenta
