// CModel: a D3DObject placed in the world with its own matrices, clock and speed, stepped once per frame by
// UpdateAll and drawn pass by pass. The first model that uses an object prepares it: every material of every
// mesh container becomes a subset record (CModelSubset) with a pass kind, order and mask, the vertices it
// uses and its centre, filled further by the subset set-up hook that the field renderer installs.
#pragma once

#include "graphics/mesh/D3DObject.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

class CModel;
class CModelSubset;
class D3DApplication;

// Data a subset set-up hook keeps with a record (deleted with it).
class CModelSubsetData {
  public:
    virtual ~CModelSubsetData() = default;
};

using CModelUpdateCallback = void (*)(CModel* model, D3DFrame* frame, D3DMesh* container,
                                      CModelSubset* subset, void* context, double time);
// Nonzero when it drew the subset itself.
using CModelDrawCallback = int (*)(CModel* model, D3DFrame* frame, D3DMesh* container, CModelSubset* subset,
                                   void* context);
// A failure stops the preparation of the object.
using CModelSubsetSetup = HRESULT (*)(CModel* model, D3DFrame* frame, D3DMesh* container,
                                      CModelSubset* subset, void* context);
// Phase 1 before the model is drawn (nonzero skips it), phase 0 after.
using CModelPassCallback = int (*)(CModel* model, int phase, int kind, int order, uint32_t mask,
                                   void* context, void* user);

// Marks the field's pass table for rebuilding at the end of the next CModel::UpdateAll.
void MarkModelPassTableStale();
// Moves on with every mark of the pass table (a subset's kind or order, a model's load, the hooks).
uint64_t ModelPassTableSerial();
// Moves on whenever a model is made or deleted, loads an object, loses its object's data or changes its draw
// callback.
uint64_t ModelSetSerial();

// A subset's pass kind or order: a change of value marks the pass table stale, whoever makes it.
class CModelPassValue {
  public:
    constexpr CModelPassValue(int32_t value) : value_(value) {}
    CModelPassValue(const CModelPassValue&) = default;
    CModelPassValue& operator=(const CModelPassValue& other) { return *this = other.value_; }
    CModelPassValue& operator=(int32_t value) {
        if (value != value_) {
            value_ = value;
            MarkModelPassTableStale();
        }
        return *this;
    }
    constexpr operator int32_t() const { return value_; }

  private:
    int32_t value_;
};

class CModelSubset {
  public:
    int32_t index = 0;        // the material index, drawn as that attribute id
    CModelPassValue kind = 1; // pass kind 0..31
    CModelPassValue order = 0;
    uint32_t mask = 0;
    std::vector<uint32_t> vertices; // every vertex the subset's faces use, ascending
    float centre[3] = {0, 0, 0};    // of the listed vertices, in mesh space
    CModelUpdateCallback update = nullptr;
    CModelDrawCallback draw = nullptr;
    float normal[3] = {0, 0, 0}; // kept by the field material drawing
    std::unique_ptr<CModelSubsetData> owned;
};

struct CModelDrawEntry {
    float x, y, z; // view-space centre
    CModel* model;
    D3DFrame* frame;
    D3DMesh* container;
    CModelSubset* subset;
};

// The per-model data of a prepared object (D3DObject::perModel), in the object's own space.
struct CModelData {
    static constexpr int kKinds = 32;
    D3DXVECTOR3 boxMin, boxMax, centre;
    float radius;
    int32_t maxOrder[kKinds]; // per pass kind the highest order of its records, -1 when none
    // The model whose update last met the object and left it unplaced, having nothing to do with its frames
    // (null when the object was placed since): CModel::UpdateAll places it for that model at its end.
    CModel* unplacedFor;
};

// The pass being drawn, collected or updated. `view` and `list` serve CModel::Collect: each matching record's
// centre goes by world x view into an entry appended to the list.
struct CModelPassState {
    int kind = 0;
    int order = 0; // INT_MAX: every order
    uint32_t mask = 0xFFFFFFFFu;
    void* context = nullptr;
    double callbackTime = 0;
    const D3DXMATRIX* view = nullptr;
    std::vector<CModelDrawEntry>* list = nullptr;
};
CModelPassState& ModelPassState();

// What the field renderer plugs in; each absent entry does nothing (no set-up, no refresh, no field map).
struct ModelFieldHooks {
    CModelSubsetSetup materialSetup = nullptr; // the subset set-up hook a load installs
    void (*updateKindOrderMaxima)() = nullptr; // refresh of the field's pass table
    void* (*firstFieldMap)() = nullptr;        // the oldest live field map: UpdateAll's default context
};
void SetModelFieldHooks(const ModelFieldHooks& hooks);

class CModel {
  public:
    static constexpr uint8_t kDrawn = 0x1;
    static constexpr uint8_t kUpdated = 0x2;
    static constexpr uint8_t kGlobalClock = 0x4;
    static constexpr uint8_t kMirrored = 0x8;

    CModel();
    CModel(const CModel&) = delete;
    virtual ~CModel();

    void AddRef() { ++refCount; }
    // Drops one reference; the model is deleted at zero.
    void Release();

    HRESULT Load(const WCHAR* path, const void* unused, void* context, const D3DXMATRIX* extra,
                 bool forceCopy, DWORD options);
    void SetMatrix(const D3DXMATRIX& matrix);
    void Update(double dt, void* context);
    static HRESULT UpdateAll(void* fieldMap, double dt);
    HRESULT Draw(int kind, int order, uint32_t mask, void* context);
    HRESULT Collect();
    bool IsVisible() const;
    // The callback called around each draw of the model (null: none), with its user value.
    void SetDrawCallback(CModelPassCallback callback, void* user);
    CModelPassCallback DrawCallback() const { return drawCallback_; }
    void* DrawUser() const { return drawUser_; }
    // Forwards to the object's SetAnimation (an object without a controller answers E_FAIL).
    HRESULT SetAnimation(double transition, int index);
    // Raises the object's per-kind maxima by the records below the frame (the caller resets them first).
    void UpdateOrderMaxima(D3DFrame* frame);
    // The object's release callback: the subset records and the per-model data go.
    static void ReleaseModelData(D3DObject* object, uint32_t argument);

    int refCount = 1;
    D3DObject* object = nullptr;
    D3DXMATRIX world;
    D3DXMATRIX local;
    double clock = 0;
    double speed = 1.0;
    uint8_t flags = kDrawn | kUpdated;

  private:
    HRESULT PrepareSubsets(D3DFrame* frame, CModelData* data);
    HRESULT UpdateFrame(D3DFrame* frame);
    HRESULT DrawFrame(D3DFrame* frame);
    HRESULT CollectFrame(D3DFrame* frame);
    void PlaceObject();
    // Places the object now if this update has not yet.
    void PlaceForUpdate();
    // Settles a placement this model still owes its object (before the model or its object goes).
    void SettlePlacement();
    // Whether the bounding sphere of centre `w` (placed in the world) and radius `r` falls within the depth
    // range and (widened by the lens margin) on the back buffer; its nearest view depth goes to `nearDepth`.
    static bool OnScreen(const D3DApplication* app, const D3DXVECTOR3& w, float r, float* nearDepth);

    CModelPassCallback drawCallback_ = nullptr;
    void* drawUser_ = nullptr;
    // Set while an update has not placed the object yet.
    bool unplaced_ = false;
    // What IsVisible last found, with the inputs it found it from: the camera's serial, the object's data and
    // the model's matrices. `centre` is the bounding sphere's centre placed by the matrices, `nearDepth` its
    // nearest view depth, for the fog test.
    struct SeenFrom {
        uint64_t camera = 0;
        const void* data = nullptr;
        D3DXMATRIX world, local;
        D3DXVECTOR3 centre;
        bool onScreen = false;
        float nearDepth = 0;
    };
    mutable SeenFrom seen_;
};

// Every live model in order of construction.
const std::vector<CModel*>& Models();
// Starts loading a model's fields into the cache for a walk over many models that will read them soon: a
// field's thousands of models lie all over the heap, and a walk that meets each cold waits on every one in
// turn.
inline void PrefetchModel(const CModel* model) {
    const char* bytes = reinterpret_cast<const char*>(model);
    for (size_t offset = 0; offset < sizeof(CModel); offset += 64)
        __builtin_prefetch(bytes + offset);
}
// How many models ahead a walk prefetches.
constexpr size_t kModelPrefetchDistance = 8;
// The global model clock that UpdateAll advances.
double& GlobalModelClock();
// The lens factor m of the visibility margin (|m| x 0.5 + 1); 0 unless the camera owner sets it.
void SetModelLensFactor(float m);

// Drops the subset records of every container below the frame whose usage count falls to zero.
void ReleaseSubsets(D3DFrame* frame);
// Deletes a container's subset records (the container's own destruction).
void DestroySubsetRecords(std::vector<CModelSubset*>& subsets);
// The vertices the faces of attribute `subset` use, ascending and once each (indices read in the mesh's own
// 16- or 32-bit format; ranges beyond the index buffer are cut).
HRESULT CollectSubsetVertices(D3DMesh* container, int subset, std::vector<uint32_t>* list);
HRESULT ComputeSubsetBoundingBox(D3DMesh* container, const CModelSubset* subset, D3DXVECTOR3* min,
                                 D3DXVECTOR3* max);
// Stable sorts of draw lists: by the records' order ascending, by view-space z descending (far to near).
void SortDrawListByOrder(std::vector<CModelDrawEntry>& list);
void SortDrawListByDepth(std::vector<CModelDrawEntry>& list);

// Swaps clockwise and counter-clockwise culling while it lives (when asked to); other modes stay.
class CullFlipGuard {
  public:
    explicit CullFlipGuard(bool flip);
    ~CullFlipGuard();
    CullFlipGuard(const CullFlipGuard&) = delete;
    CullFlipGuard& operator=(const CullFlipGuard&) = delete;

  private:
    IDirect3DDevice9* device_ = nullptr;
    DWORD old_ = 0;
};
