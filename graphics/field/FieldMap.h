// CFieldMap: one loaded field (a model whose materials are field materials), the list of live field maps and
// the field render state they share (render flags, pass bits, the field pass textures, the draw hook and the
// water plane).
#pragma once

#include "app/TextureRef.h"
#include "graphics/field/FieldEffect.h"
#include "graphics/field/FieldTargets.h"
#include "graphics/field/ShadowMap.h"
#include "platform/d3dx9/d3dx9math.h"
#include "scene/field_services.h"

#include <cstdint>
#include <memory>
#include <string>

class CModel;
class CModelSubset;
class CXFileExtend;
struct D3DFrame;
struct D3DMesh;
class _FLDPERS;
class D3DTexture;

// Render flag bits of the field features; material bits are those of the material flags (kMaterial*).
enum : uint32_t {
    kFieldBackground = 0x1000000,
    kFieldSky = 0x2000000,
    kFieldUnder = 0x4000000,
    kFieldGlare = 0x8000000,
    kFieldShadow = 0x30000000,
    // Requested by every successful load; whether they come into being is decided each frame.
    kFieldAlwaysRequested = 0x3B000000,
};

// Pass bits.
enum : uint32_t {
    kPassMain = 0,
    kPassReflect = 0x20,
    kPassUnder = 0x4000000,
    kPassShadowMap = 0x10000000,
    kPassShadowReceive = 0x20000000,
};

// What the field material set-up gathers while a field's model loads.
struct FieldLoadRecord {
    CXFileExtend* extend = nullptr;
    void* user = nullptr;
    uint32_t collectedFlags = 0;
    D3DXVECTOR3 waterPointSum{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 waterNormal{0.0f, 0.0f, 0.0f}; // the most upward vertex normal of the water subsets
    uint32_t waterCount = 0;
    // The lowest vertex height of all water subsets (the point must lie on the single water surface).
    float waterLowest = 0.0f;

    // Adds one water subset: its centre and its lowest vertex height (when its box is known).
    void AddWaterSubset(const D3DXVECTOR3& centre, const float* lowest);
};

// The state every field map shares; it exists from the first live map to the last.
struct FieldRenderState {
    uint32_t renderFlags = 0;
    uint32_t passBits = 0;
    TextureRef background, reflect, under, sky, scene, glare;
    std::unique_ptr<ShadowMap> shadowMap;
    std::unique_ptr<FieldEffect> effect;
    quillon::core::field_stage_hook_t hook = nullptr;
    void* hookContext = nullptr;
    D3DXVECTOR3 waterPoint{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 waterNormal{0.0f, 0.0f, 0.0f};
    D3DXPLANE waterPlane{0.0f, 0.0f, 0.0f, 0.0f};
    FieldSettings settings;     // read once per frame by the target preparation
    bool effectRefused = false; // the field effect file failed to load: not tried again while maps live
};
FieldRenderState& FieldState();

// How field maps reach models: loading a model with the field material set-up, releasing it and naming its
// mesh file. The default loads nothing.
class IFieldModels {
  public:
    virtual ~IFieldModels() = default;
    // A new model of the mesh file whose subsets are set up with `record` as context, or null.
    virtual CModel* LoadModel(LPCWSTR path, FieldLoadRecord& record, int32_t option1, int32_t option2,
                              uint32_t option3) {
        (void)path, (void)record, (void)option1, (void)option2, (void)option3;
        return nullptr;
    }
    virtual void ReleaseModel(CModel* model) { (void)model; }
    virtual const WCHAR* MeshFileName(CModel* model) {
        (void)model;
        return nullptr;
    }
};
void SetFieldModels(IFieldModels* models); // null restores the default
// The first load of a mesh file among the field's models: its material flags and the features every field
// requests join the shared render flags, and its water surface (when it has one) joins the water plane.
void ApplyFieldFirstLoad(const FieldLoadRecord& record);
IFieldModels& FieldModels();

// Field models made by CModel: loads run the field material set-up with the load record.
class CModelFieldModels : public IFieldModels {
  public:
    CModel* LoadModel(LPCWSTR path, FieldLoadRecord& record, int32_t option1, int32_t option2,
                      uint32_t option3) override;
    void ReleaseModel(CModel* model) override;
    const WCHAR* MeshFileName(CModel* model) override;
};
// Installs CModelFieldModels and the field's model hooks (material set-up, pass table, first field map).
void InstallFieldModels();

// The walk of a model's frames, containers and subset records (container and subset null at the levels
// above them): 0 stops the walk, a negative answer skips what lies below.
using ModelSubsetCallback = int (*)(CModel* model, D3DFrame* frame, D3DMesh* container, CModelSubset* subset,
                                    void* user);
// Nonzero when the walk completed.
int ForEachModelSubset(CModel* model, ModelSubsetCallback callback, void* user);
// Grows the box (two vectors: minimum, maximum) by the model-space vertices of receiving subsets.
int FieldShadowBoundsCallback(CModel* model, D3DFrame* frame, D3DMesh* container, CModelSubset* subset,
                              void* box);

class CFieldMap {
  public:
    // Joins the list; the first live map resets the shared state.
    CFieldMap();
    // Leaves the list; the last one frees the shared textures and the shadow map.
    virtual ~CFieldMap();
    CFieldMap(const CFieldMap&) = delete;
    CFieldMap& operator=(const CFieldMap&) = delete;

    LONG AddRef() { return ++refs; }
    // Deletes the map at zero.
    LONG Release();

    // The first live map (in creation order) whose model's mesh file has this name, without regard to case.
    static CFieldMap* FindByMeshName(LPCWSTR path);
    // Loads the map's model (the old one goes); a first load of a mesh file adds its flags and water surface
    // to the shared state. The caller's extension ends unchanged. Null when the model cannot be loaded.
    CModel* Load(LPCWSTR path, CXFileExtend* extend, void* user, int32_t option1, int32_t option2,
                 uint32_t option3);
    // One frame of the field: targets brought in line with the settings (when a record is given), the
    // reflection and under-water views, the background and the main view (into the scene target when glare
    // is on), the glare. target null: the back buffer; map null: the first map.
    static void Render(D3DTexture* target, _FLDPERS* record, const RECT* rect, CFieldMap* map);
    static void PrepareTargets(_FLDPERS* record, CFieldMap* map);
    // The ground plane of the landscape background, from the horizon down (nothing when the horizon lies
    // below the rect).
    static void DrawLandscape(const RECT& rect, D3DTexture* target, D3DCOLOR colour, const _FLDPERS& record);
    // Live maps.
    static size_t Count();
    // The oldest live map, or null.
    static CFieldMap* First();

    LONG refs = 1;
    CModel* model = nullptr;
    std::u16string name;

  private:
    void ReleaseModel();
};
