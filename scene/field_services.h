// What the 3D layer needs of the graphics assets (field maps, field models, meshes and the field view block)
// and of the effect framework. Both live above the scene: the program installs adapters at start-up; until
// then the defaults answer "no field map, no effects" and a plain view block serves.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"
#include "scene/graphic_records.h"

#include <cstdint>
#include <memory>

class CFieldMap;
class CModel;
class D3DObject;

namespace quillon::core {

// The field view block: the camera (target, yaw, pitch, distance) and perspective with a lag per component,
// the shake amplitude, the specular flag, eight lights with in-use words and the fog; and the operations
// that turn it into device state. The graphics assets' field record implements it; `plain_field_view_t` is
// the default.
class field_view_t {
  public:
    virtual ~field_view_t() = default;
    virtual std::unique_ptr<field_view_t> clone() const = 0;
    // Copies every value of another block of the same kind.
    virtual void assign(const field_view_t& other) = 0;

    virtual graphic::raw_camera_t& camera() = 0;
    virtual float* camera_lags() = 0; // six, in the camera's order
    virtual graphic::_FLDPERS& perspective() = 0;
    virtual float* perspective_lags() = 0; // four
    virtual float& shake() = 0;
    virtual int32_t& specular() = 0;
    virtual int32_t* light_used() = 0; // eight
    virtual D3DLIGHT9* lights() = 0;   // eight
    virtual D3DCOLOR& ambient_colour() = 0;

    // The eye of camera values: target + the offset of (yaw, pitch, -distance).
    virtual D3DXVECTOR3 GetEyePosition(const graphic::raw_camera_t& camera) = 0;
    // Each component follows its target: a lag of 1 or less jumps, else v += (t - v) / (lag / (elapsed /
    // unit) + 1); true while a lagged component differs by more than 0.01.
    virtual bool StepCamera(const graphic::raw_camera_t& target, double elapsed, double unit) = 0;
    virtual bool StepPerspective(const graphic::_FLDPERS& target, double elapsed, double unit) = 0;
    // Sets the device's view from the camera (shaken when the amplitude is not 0).
    virtual void SetupView() = 0;
    virtual void ApplyAmbient() = 0;
    virtual void ApplyFog() = 0;
    virtual void ApplyLights() = 0;
};

// Moves `count` lagged values toward their targets (the rule of StepCamera above); with unit 0 every value
// takes its target and the answer is false. True while a lagged value still moves.
bool step_lagged(float* values, const float* targets, const float* lags, int count, double elapsed,
                 double unit);

// The default block: follows its targets and sets a left-handed look-at view; lights, ambient and fog as
// plain device states.
class plain_field_view_t : public field_view_t {
  public:
    plain_field_view_t();
    std::unique_ptr<field_view_t> clone() const override;
    void assign(const field_view_t& other) override;
    graphic::raw_camera_t& camera() override { return camera_; }
    float* camera_lags() override { return camera_lags_; }
    graphic::_FLDPERS& perspective() override { return perspective_; }
    float* perspective_lags() override { return perspective_lags_; }
    float& shake() override { return shake_; }
    int32_t& specular() override { return specular_; }
    int32_t* light_used() override { return light_used_; }
    D3DLIGHT9* lights() override { return lights_; }
    D3DCOLOR& ambient_colour() override { return ambient; }
    D3DXVECTOR3 GetEyePosition(const graphic::raw_camera_t& camera) override;
    bool StepCamera(const graphic::raw_camera_t& target, double elapsed, double unit) override;
    bool StepPerspective(const graphic::_FLDPERS& target, double elapsed, double unit) override;
    void SetupView() override;
    void ApplyAmbient() override;
    void ApplyFog() override;
    void ApplyLights() override;

    D3DCOLOR ambient = 0xFF000000;
    int32_t fog_enabled = 0;
    D3DCOLOR fog_colour = 0;
    float fog_start = 0.0f, fog_end = 0.0f;

  private:
    graphic::raw_camera_t camera_;
    float camera_lags_[6];
    graphic::_FLDPERS perspective_;
    float perspective_lags_[4];
    float shake_ = 0.0f;
    int32_t specular_ = 0;
    int32_t light_used_[8] = {};
    D3DLIGHT9 lights_[8] = {};
};

// The pass bits and hook points the field renderer hands its stage hook.
using field_stage_hook_t = bool (*)(int32_t stage, uint32_t pass_bits, void* context);
// A field model's own stage hook, called around each of its draws: phase 1 before (a nonzero answer skips
// the draw), phase 0 after, with the stage (pass kind), order and mask being drawn, the renderer's context
// and the hook's user word.
using model_stage_hook_t = int (*)(CModel* model, int phase, int stage, int order, uint32_t mask,
                                   void* context, void* user);

class IFieldServices {
  public:
    virtual ~IFieldServices() = default;
    // A new empty field map (count 1; the stage hook reset), or null when no field maps exist.
    virtual CFieldMap* MakeFieldMap() { return nullptr; }
    virtual void ReleaseFieldMap(CFieldMap*) {}
    // Draws the field's passes; the renderer calls the stage hook at its stages.
    virtual void RenderFieldMap(CFieldMap*, field_view_t&, const SIZE&) {}
    virtual void SetStageHook(field_stage_hook_t, void*) {}
    // Field models: the per-frame step, counts, the two layer-link words, the mesh.
    virtual void UpdateAllModels(CFieldMap*, double) {}
    virtual void ReleaseModel(CModel*) {}
    virtual void ClearModelLinks(CModel*) {}
    // Gives a model its stage hook and the hook's user word (the two link words; null clears them).
    virtual void SetModelStageHook(CModel*, model_stage_hook_t, void*) {}
    virtual D3DObject* ModelMesh(CModel*) { return nullptr; }
    // Meshes: name (may be null), counts, animation.
    virtual const WCHAR* MeshName(D3DObject*) { return nullptr; }
    virtual void AddMeshRef(D3DObject*) {}
    virtual void ReleaseMesh(D3DObject*) {}
    virtual bool MeshHasAnimation(D3DObject*) { return false; }
    virtual HRESULT SetAnimation(D3DObject*, UINT) { return S_OK; }
    // The model batch flag: raised while models load or go; the end of the outermost batch refreshes the
    // model light table. Begin answers whether this batch is the outermost.
    virtual bool BeginModelBatch() { return true; }
    virtual void EndModelBatch(bool) {}
    // A field view block of the graphics assets' kind.
    virtual std::unique_ptr<field_view_t> MakeFieldView() { return std::make_unique<plain_field_view_t>(); }
};

class IEffectServices {
  public:
    virtual ~IEffectServices() = default;
    virtual void AdvanceEffects(double) {}
    virtual void UpdateEffectView() {}
    virtual void ApplyEffectLights() {}
    virtual void DrawLayer(int32_t, int32_t) {}
    // The framework's in-3D flag and update selector (-1 by default).
    virtual uint8_t In3D() { return in3d_; }
    virtual void SetIn3D(uint8_t value) { in3d_ = value; }
    virtual int32_t UpdateSelector() { return selector_; }
    virtual void SetUpdateSelector(int32_t value) { selector_ = value; }

  private:
    uint8_t in3d_ = 0;
    int32_t selector_ = -1;
};

// Null restores the defaults.
void SetFieldServices(IFieldServices* services);
IFieldServices& FieldServices();
void SetEffectServices(IEffectServices* services);
IEffectServices& EffectServices();

// The field renderer's two per-frame request bytes; the 3D layer clears both at the end of each advance and
// draw when the first is set.
extern uint8_t field_request_flags[2];

} // namespace quillon::core
