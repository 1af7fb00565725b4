// What effects need of the graphics assets (mesh objects, field models) and of the concrete effects of the
// catalog, reached through small interfaces installed at start-up. Until they are installed meshes and field
// models cannot be made (null slots, false results) and the catalog hooks do nothing.
#pragma once

#include "platform/d3dx9/d3dx9math.h"
#include "platform/windows.h"

#include <cstddef>
#include <functional>

class D3DObject;
class CFieldMap;
class CModel;
class CEffect;

// One mesh container of a field model as the vertex fade sees it.
class IFieldFadeMesh {
  public:
    virtual ~IFieldFadeMesh() = default;
    // Every vertex alpha of the container set to `alpha` (0..255).
    virtual void SetUniformAlpha(int alpha) = 0;
    // Gives the mesh a vertex colour when it has none and saves the current colours as the base colours
    // when none are saved yet; then locks the vertices. False when the vertices cannot be reached.
    virtual bool BeginColors() = 0;
    virtual void EndColors() = 0;
    virtual size_t VertexCount() = 0;
    virtual size_t BaseColorCount() = 0;
    virtual D3DXVECTOR3 Position(size_t vertex) = 0;
    virtual D3DCOLOR BaseColor(size_t vertex) = 0;
    virtual void SetColor(size_t vertex, D3DCOLOR color) = 0;
};

class IEffectGraphics {
  public:
    virtual ~IEffectGraphics() = default;

    // Mesh objects: look-up by key (no reference added), creation from an X file into the slot with one
    // reference, naming, and the intrusive count.
    virtual D3DObject* FindMeshObject(const WCHAR* key) {
        (void)key;
        return nullptr;
    }
    virtual HRESULT CreateMeshObject(D3DObject** slot, const WCHAR* path) {
        (void)path;
        *slot = nullptr;
        return E_NOTIMPL;
    }
    virtual void SetMeshObjectName(D3DObject* object, const WCHAR* key) { (void)object, (void)key; }
    virtual void AddMeshObjectRef(D3DObject* object) { (void)object; }
    // One reference less; destroyed at 0.
    virtual void ReleaseMeshObject(D3DObject* object) { (void)object; }
    // A mesh object drawn by an effect: its animation advanced (and its frames placed), its world matrix
    // set as given, and its draw.
    virtual void UpdateMeshObject(D3DObject* object, double dt) { (void)object, (void)dt; }
    virtual void SetMeshObjectWorld(D3DObject* object, const D3DXMATRIX* world) { (void)object, (void)world; }
    virtual void RenderMeshObject(D3DObject* object) { (void)object; }
    // Chooses the animation set (cross-fading over `transition` seconds); the next update plays it.
    virtual void SetMeshObjectAnimation(D3DObject* object, double transition, int index) {
        (void)object, (void)transition, (void)index;
    }
    // The alpha (0..255) of every mesh container's materials.
    virtual void SetMeshObjectAlpha(D3DObject* object, int alpha) { (void)object, (void)alpha; }
    // Places the object by position, scale and a turn about the vertical axis; its world is recomposed at
    // its next update.
    virtual void PlaceMeshObject(D3DObject* object, const D3DXVECTOR3& position, const D3DXVECTOR3& scale,
                                 float yaw) {
        (void)object, (void)position, (void)scale, (void)yaw;
    }
    // A shared model of a catalog effect: one reference less, deleted at 0.
    virtual void ReleaseModel(CModel* model) { (void)model; }

    // Field models: a loaded one whose model file equals the path ignoring case (no reference added), a new
    // one loaded with its material extension (one reference) or null, the count, the model's bounding box,
    // and a walk over its mesh containers.
    virtual CFieldMap* FindFieldMap(const WCHAR* path) {
        (void)path;
        return nullptr;
    }
    virtual CFieldMap* LoadFieldMap(const WCHAR* path) {
        (void)path;
        return nullptr;
    }
    virtual void AddFieldMapRef(CFieldMap* map) { (void)map; }
    virtual void ReleaseFieldMap(CFieldMap* map) { (void)map; }
    virtual void WidenFieldMapBounds(CFieldMap* map, D3DXVECTOR3* min, D3DXVECTOR3* max) {
        (void)map, (void)min, (void)max;
    }
    virtual void ForEachFieldMesh(CFieldMap* map, const std::function<void(IFieldFadeMesh&)>& visit) {
        (void)map, (void)visit;
    }
    // Places the field map's model by a world matrix (a stone an effect moves itself).
    virtual void SetFieldModelMatrix(CFieldMap* map, const D3DXMATRIX* matrix) { (void)map, (void)matrix; }
    // The field map's model playing animation set `set` from `at` seconds, its frames placed anew for its
    // world matrix, and its drawing switched on or off.
    virtual void StartFieldModelAnimation(CFieldMap* map, int set, double at) {
        (void)map, (void)set, (void)at;
    }
    virtual void UpdateFieldModelFrames(CFieldMap* map) { (void)map; }
    virtual void ShowFieldModel(CFieldMap* map, bool shown) { (void)map, (void)shown; }
    // The level the field is drawn at (1: as lit, 0: dark), which a field fade carries.
    virtual void SetFieldLevel(float level) { (void)level; }
};

// Null restores the default (nothing can be made).
void SetEffectGraphics(IEffectGraphics* graphics);
IEffectGraphics& EffectGraphics();

// Puts every live light effect into the device; called after the effect view is captured, before effects
// are updated or drawn. Does nothing until the catalog installs it.
void ApplyEffectLights();
void SetApplyEffectLights(void (*apply)());

// A field fade: after `delay` moves the field level to `target` over `fadeTime`; null without creating
// anything when both times are 0, and null until the catalog installs its creator.
// The field level the field fades have reached: kept here and handed to the graphics (1 at start and after
// every effect is cleared).
void SetEffectFieldLevel(float level);
float EffectFieldLevel();

using FieldFadeCreator = CEffect* (*)(double fadeTime, float target, double delay);
CEffect* CreateFieldFade(double fadeTime, float target, double delay);
void SetFieldFadeCreator(FieldFadeCreator creator);
