// Ambient scene particles around a camera of the scripts' own: falling, drifting (fireflies), rising and
// streaking billboards emitted at a configured rate by the one scene manager, animated as billboards and
// drawn in batches with one texture. The settings, the scene camera and the manager pointer are
// process-wide; at most one manager exists. Window thread only.
#pragma once

#include "effects/Billboard.h"
#include "effects/Effect.h"

#include <cstdint>
#include <string>
#include <vector>

class D3DTexture;

struct SceneSettings {
    uint32_t kind = 5; // 0 to 4; others emit nothing
    float speed = 0;
    float size = 0;
    double rate = 0;
    std::string textureName; // thread code page
    float halfWidth = 0;
    float top = 0;
    float halfDepth = 0;
    float bottom = 0;
};

// The settings, made with their defaults on first use.
SceneSettings& GetSceneSettings();
// Kind, speed, size and rate; kinds 0 to 4 also reset the area and pick a texture (the given one unless it
// is absent, empty or starts with '*').
void SceneSetInfo(int kind, const char* textureName, float speed, float size, double rate);
// Half width and half depth w, heights y1 above and y2 below the centre.
void SceneSetArea(float w, float top, float bottom);

// The scene camera: a blend between two yaw/pitch/roll orientations, and a field of view.
struct SceneCamera {
    float from[3] = {0, 0, 0};
    float to[3] = {0, 0, 0};
    double blendTime = 0; // 0: at the target
    double blendElapsed = 0;
    float fieldOfView = 0; // 0: pi / 3
};
SceneCamera& GetSceneCamera();
// Angles in degrees; a blend time of 0 jumps.
void SceneSetCamera(double blendTime, float yaw, float pitch, float roll);
void SceneSetFov(float degrees);
// Sets the device view from the scene camera.
void BuildSceneCamera();

class CSceneMgr : public CEffect {
  public:
    // Layer 5, time group and draw mask 0x80000000 (the scenario's), registered by reuse; stores itself as
    // the manager.
    CSceneMgr();
    ~CSceneMgr() override;

    // The manager, or null.
    static CSceneMgr* Get();

    // Loads the settings' texture, switches on updates and drawing, and pre-warms when asked.
    void Start(bool prewarm);
    bool Update(double dt) override;
    bool Draw() override;
    // One particle of the current kind, reusing a dead one when there is one.
    void Emit();
    void DrawParticles();
    // Deletes every particle, keeping the vector's capacity.
    void ClearParticles();

    D3DTexture* texture = nullptr; // one reference
    std::vector<CBillboard*> particles;
    bool active = false;
    bool visible = false;

  private:
    // Saves the device matrices, sets the scene camera and its projection, captures the effect view.
    void EnterSceneCamera(D3DMATRIX saved[3]);
    void LeaveSceneCamera(const D3DMATRIX saved[3]);
};

// Creates the manager when there is none, then starts it.
void SceneExec(bool prewarm);
// Deletes the manager (nothing without one).
void SceneRelease();

// A position track in the usual form: from the initial value toward A along the ease while swaying; B holds
// the sway (angular rate w, amplitude, heading theta). Never ends the billboard.
bool TrackLerpWobble(D3DXVECTOR3* out, const D3DXVECTOR3* start, double time, double duration,
                     const TrackEase* ease, const D3DXVECTOR3* target, const D3DXVECTOR3* wobble);

// The spawners of kinds 0 to 4: reinitialise `reuse` (or make a new particle) and return it.
CBillboard* SpawnSceneFall(CBillboard* reuse);
CBillboard* SpawnSceneDrift(CBillboard* reuse);
CBillboard* SpawnSceneRise(CBillboard* reuse);
CBillboard* SpawnSceneStreak(CBillboard* reuse, uint32_t kind);
