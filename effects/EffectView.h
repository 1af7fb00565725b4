// The effect view (the device's camera, projection, viewport and fog captured for projecting screen
// billboards on the processor), the per-vertex fog factor, the effect camera work that moves the camera along
// keyframes, and the switch-off of device lights that effects borrowed.
#pragma once

#include "effects/EaseCurves.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>
#include <vector>

class D3DTexture;

// Fog state at capture time.
struct SEffectFog {
    uint8_t enabled = 0;
    D3DRENDERSTATETYPE modeState = D3DRS_FOGTABLEMODE; // where the mode was read
    int32_t mode = 0;                                  // 0 none, 1 EXP, 2 EXP2, 3 LINEAR
    float densityOrStart = 0;
    float end = 0;
    D3DCOLOR color = 0;
};

class CEffectView {
  public:
    static CEffectView* Get();

    // Captures fog, viewport and camera; valid = 1.
    void Update();
    // Reads the fog states; false (fog off) when fog is disabled or a read fails.
    bool CaptureFog();
    // The camera fields from the device wrapper's cached eye, look-at, up, view and projection.
    void CaptureCamera();
    // The colour with its alpha byte replaced by the fog factor for the distance (unchanged for mode 0).
    static D3DCOLOR FogFactor(const SEffectFog& fog, float distance, D3DCOLOR color);
    // Drops every reference of the held texture (destroying it) and clears it.
    void DropHeldTexture();

    uint16_t valid = 0;
    SEffectFog fog;
    float yaw = 0, pitch = 0, roll = 0;
    D3DXVECTOR3 direction{}, right{};
    float distance = 0;
    D3DXMATRIX viewProjection{};
    float projectionScale = 0; // pixels per world unit at distance 1
    float halfWidth = 0, halfHeight = 0;
    float offsetX = 0, offsetY = 0;
    D3DTexture* heldTexture = nullptr; // a parking place for one texture reference
};

// One keyframe of the camera work.
struct SCameraKey {
    D3DXVECTOR3 target{};
    float extra[3] = {};
    D3DXVECTOR3 up{};
    float yaw = 0, pitch = 0;
    float extra2 = 0;
    float distance = 0;
    uint32_t tag = 0; // copied, never interpolated

    static constexpr int kFloatCount = 13;
    void ToFloats(float out[kFloatCount]) const;
    void FromFloats(const float in[kFloatCount]);
};

// Keyframe camera moves of the large effects that take over the camera.
class EffectCameraWork {
  public:
    static EffectCameraWork& Get();

    // Advances the clock of a running move and interpolates the current keyframe.
    void Advance(double dt);
    // Moves the device camera to the current keyframe while users exist and keyframes are set.
    void Apply();
    void Interpolate(SCameraKey* out, double u) const;
    // Everything emptied, clocks 0, not running, no users.
    void Reset();
    void AddUser() { ++users; }
    // The last user empties the keyframe lists and the key times and sets blend to 0.
    void RemoveUser();

    std::vector<SCameraKey> keys;
    std::vector<SCameraKey> keys2;
    double blend = 0; // 0: always the last keyframe
    std::vector<double> keyTimes;
    SCameraKey current;
    double duration = 0; // 0: not running
    double elapsed = 0;
    EaseFunc ease = nullptr;
    int32_t users = 0;
};

// Switches off the device light an effect borrowed (index not -1) and forgets the index.
void EffectLightOff(int32_t* deviceLightIndex);
