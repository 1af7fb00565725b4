#include "graphics/mesh/Model.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "graphics/mesh/MeshDraw.h"
#include "graphics/mesh/SkinningPool.h"
#include "qlib/HResult.h"
#include "qlib/log.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>

namespace {

std::vector<CModel*>& ModelList() {
    static std::vector<CModel*> list;
    return list;
}

ModelFieldHooks g_hooks;
CModelSubsetSetup g_setup = nullptr;
void* g_setupContext = nullptr;
double g_clock = 0;
float g_lensFactor = 0;
// Set when a model is bound, a subset's kind or order changes, the hooks change or a suspension of the
// table ends; the table starts out stale.
bool g_passTableStale = true;
// Moved on by every mark of the pass table, and by every change to the set of models, their objects or their
// draw callbacks.
uint64_t g_passTableSerial = 1;
uint64_t g_modelSetSerial = 1;
// Models an update left owing their object's placement (one per object at most), placed at the end of
// UpdateAll: most of a field's models share a few objects and have nothing to do with their frames, so only
// the last one to update an object places it, as if each had.
std::vector<CModel*> g_unplaced;

CModelData* PreparedData(const CModel* model) {
    return model->object ? static_cast<CModelData*>(model->object->perModel) : nullptr;
}

// The fog test's inputs as last read from a device, with the device's render-state stamp then.
struct FogRead {
    const IDirect3DDevice9* device = nullptr;
    uint64_t stamp = 0;
    bool enabled = false;
    float end = 0;
};
FogRead g_fog;

// The camera that visibility is worked out from, as last seen, and its serial (moved on at each change).
struct CameraInputs {
    const D3DApplication* app = nullptr;
    D3DMATRIX view{}, projection{};
    D3DVIEWPORT9 viewport{};
    float zNear = 0, zFar = 0, lensFactor = 0;
    UINT width = 0, height = 0;
};
CameraInputs g_camera;
uint64_t g_cameraSerial = 1;

// Whether two blocks of `bytes` (a multiple of 4) hold the same bytes, compared in place: the camera and
// each model's matrices are compared on every visibility look, thousands of times a frame.
template <size_t bytes> bool SameBytes(const void* a, const void* b) {
    static_assert(bytes % 4 == 0);
    uint32_t x[bytes / 4], y[bytes / 4];
    std::memcpy(x, a, bytes);
    std::memcpy(y, b, bytes);
    uint32_t differ = 0;
    for (size_t i = 0; i < bytes / 4; ++i)
        differ |= x[i] ^ y[i];
    return differ == 0;
}

template <class T> bool SameBytes(const T& a, const T& b) {
    return SameBytes<sizeof(T)>(&a, &b);
}

uint64_t CameraSerial(const D3DApplication* app) {
    const UINT width = app->presentParameters.BackBufferWidth,
               height = app->presentParameters.BackBufferHeight;
    if (g_camera.app != app || !SameBytes(g_camera.view, app->view) ||
        !SameBytes(g_camera.projection, app->projection) || !SameBytes(g_camera.viewport, app->viewport) ||
        !SameBytes(g_camera.zNear, app->zNear) || !SameBytes(g_camera.zFar, app->zFar) ||
        !SameBytes(g_camera.lensFactor, g_lensFactor) || g_camera.width != width || g_camera.height != height) {
        g_camera = {app,       app->view,    app->projection, app->viewport, app->zNear,
                    app->zFar, g_lensFactor, width,           height};
        ++g_cameraSerial;
    }
    return g_cameraSerial;
}

void RefreshPassTable() {
    g_passTableStale = false;
    if (g_hooks.updateKindOrderMaxima)
        g_hooks.updateKindOrderMaxima();
}

std::u16string FileNamePart(const WCHAR* path) {
    std::u16string text = path ? path : u"";
    size_t slash = text.find_last_of(u"\\/");
    return slash == std::u16string::npos ? text : text.substr(slash + 1);
}

bool HasSkin(D3DFrame* frame) {
    for (D3DFrame* f = frame; f; f = static_cast<D3DFrame*>(f->pFrameSibling)) {
        for (D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer)
            if (c->pSkinInfo)
                return true;
        if (HasSkin(static_cast<D3DFrame*>(f->pFrameFirstChild)))
            return true;
    }
    return false;
}

// The world transform D3DMesh::SetWorldTransform gives the container.
D3DXMATRIX ContainerWorld(D3DFrame* frame, D3DMesh* container) {
    D3DXMATRIX world;
    if (container->pSkinInfo)
        D3DXMatrixIdentity(&world);
    else
        world = frame->combined;
    return world;
}

void Extend(D3DXVECTOR3* min, D3DXVECTOR3* max, const D3DXVECTOR3& p) {
    min->x = std::min(min->x, p.x);
    min->y = std::min(min->y, p.y);
    min->z = std::min(min->z, p.z);
    max->x = std::max(max->x, p.x);
    max->y = std::max(max->y, p.y);
    max->z = std::max(max->z, p.z);
}

void WaitOrSync() {
    if (SkinningPending())
        WaitSkinning();
}

bool KindInRange(int kind) {
    return kind >= 0 && kind < CModelData::kKinds;
}

void SetSubsetTexture(IDirect3DDevice9* device, D3DMesh* container, DWORD i) {
    D3DTexture* texture = i < container->textures.size() ? container->textures[i] : nullptr;
    HRESULT hr = device->SetTexture(0, texture ? texture->texture() : nullptr);
    if (FAILED(hr))
        quillon::log_print("%s: %s", "D3D_SetTexture", HResultName(hr));
}

IDirect3DDevice9* ModelDevice() {
    D3DApplication* app = D3DApplication::Get();
    return app ? app->device : nullptr;
}

} // namespace

CModelPassState& ModelPassState() {
    static CModelPassState state;
    return state;
}

void SetModelFieldHooks(const ModelFieldHooks& hooks) {
    g_hooks = hooks;
    MarkModelPassTableStale();
}

void MarkModelPassTableStale() {
    g_passTableStale = true;
    ++g_passTableSerial;
}

uint64_t ModelPassTableSerial() {
    return g_passTableSerial;
}

uint64_t ModelSetSerial() {
    return g_modelSetSerial;
}

const std::vector<CModel*>& Models() {
    return ModelList();
}

double& GlobalModelClock() {
    return g_clock;
}

void SetModelLensFactor(float m) {
    g_lensFactor = m;
}

// ---- subset records ----

void DestroySubsetRecords(std::vector<CModelSubset*>& subsets) {
    for (CModelSubset* s : subsets)
        delete s;
    subsets.clear();
}

void ReleaseSubsets(D3DFrame* frame) {
    for (D3DFrame* f = frame; f; f = static_cast<D3DFrame*>(f->pFrameSibling)) {
        for (D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer) {
            D3DMesh* container = static_cast<D3DMesh*>(c);
            if (container->subsets.empty())
                continue;
            if (--container->subsetUsers <= 0) {
                container->subsetUsers = 0;
                DestroySubsetRecords(container->subsets);
            }
        }
        ReleaseSubsets(static_cast<D3DFrame*>(f->pFrameFirstChild));
    }
}

HRESULT CollectSubsetVertices(D3DMesh* container, int subset, std::vector<uint32_t>* list) {
    list->clear();
    ID3DXMesh* mesh = container->MeshData.pMesh;
    if (!mesh)
        return E_FAIL;
    const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    const size_t count = size_t(mesh->GetNumFaces()) * 3;
    const uint8_t* indices = nullptr;
    HRESULT hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, (void**)&indices);
    if (FAILED(hr))
        return hr;
    std::set<uint32_t> used;
    for (const D3DXATTRIBUTERANGE& range : container->attributes) {
        if (range.AttribId != DWORD(subset))
            continue;
        size_t first = size_t(range.FaceStart) * 3;
        size_t last = std::min(count, (size_t(range.FaceStart) + range.FaceCount) * 3);
        for (size_t i = first; i < last; ++i) {
            uint32_t index;
            if (wide) {
                std::memcpy(&index, indices + i * 4, 4);
            } else {
                uint16_t narrow;
                std::memcpy(&narrow, indices + i * 2, 2);
                index = narrow;
            }
            used.insert(index);
        }
    }
    mesh->UnlockIndexBuffer();
    list->assign(used.begin(), used.end());
    return S_OK;
}

HRESULT ComputeSubsetBoundingBox(D3DMesh* container, const CModelSubset* subset, D3DXVECTOR3* min,
                                 D3DXVECTOR3* max) {
    *min = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
    *max = D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    ID3DXMesh* mesh = container->MeshData.pMesh;
    if (!mesh)
        return E_FAIL;
    const DWORD stride = mesh->GetNumBytesPerVertex(), vertices = mesh->GetNumVertices();
    const uint8_t* data = nullptr;
    HRESULT hr = mesh->LockVertexBuffer(D3DLOCK_READONLY, (void**)&data);
    if (FAILED(hr))
        return hr;
    for (uint32_t v : subset->vertices) {
        if (v >= vertices)
            continue;
        D3DXVECTOR3 p;
        std::memcpy(&p, data + size_t(v) * stride, sizeof(p));
        Extend(min, max, p);
    }
    mesh->UnlockVertexBuffer();
    return S_OK;
}

void SortDrawListByOrder(std::vector<CModelDrawEntry>& list) {
    std::stable_sort(list.begin(), list.end(), [](const CModelDrawEntry& a, const CModelDrawEntry& b) {
        return a.subset->order < b.subset->order;
    });
}

void SortDrawListByDepth(std::vector<CModelDrawEntry>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const CModelDrawEntry& a, const CModelDrawEntry& b) { return a.z > b.z; });
}

// ---- culling ----

CullFlipGuard::CullFlipGuard(bool flip) {
    if (!flip)
        return;
    IDirect3DDevice9* device = ModelDevice();
    DWORD mode = 0;
    if (!device || FAILED(device->GetRenderState(D3DRS_CULLMODE, &mode)))
        return;
    DWORD swapped = mode == D3DCULL_CW ? D3DCULL_CCW : mode == D3DCULL_CCW ? D3DCULL_CW : mode;
    if (swapped == mode)
        return;
    device->SetRenderState(D3DRS_CULLMODE, swapped);
    device_ = device;
    old_ = mode;
}

CullFlipGuard::~CullFlipGuard() {
    if (device_)
        device_->SetRenderState(D3DRS_CULLMODE, old_);
}

// ---- the model ----

CModel::CModel() {
    D3DXMatrixIdentity(&world);
    D3DXMatrixIdentity(&local);
    ModelList().push_back(this);
    ++g_modelSetSerial;
}

CModel::~CModel() {
    SettlePlacement();
    if (object) {
        if (object->RefCount() == 1 && !object->releaseCallback) {
            ReleaseSubsets(object->root);
            std::free(object->perModel);
            object->perModel = nullptr;
        }
        object->Release();
        object = nullptr;
    }
    auto& list = ModelList();
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end())
        list.erase(it);
    ++g_modelSetSerial;
    RefreshPassTable();
}

void CModel::Release() {
    if (--refCount == 0)
        delete this;
}

void CModel::SetDrawCallback(CModelPassCallback callback, void* user) {
    drawCallback_ = callback;
    drawUser_ = user;
    ++g_modelSetSerial;
}

void CModel::ReleaseModelData(D3DObject* object, uint32_t) {
    ++g_modelSetSerial;
    ReleaseSubsets(object->root);
    std::free(object->perModel);
    object->perModel = nullptr;
}

HRESULT CModel::Load(const WCHAR* path, const void*, void* context, const D3DXMATRIX* extra, bool forceCopy,
                     DWORD options) {
    // Whatever the outcome, the model's part of the pass table changes, and so does its object.
    MarkModelPassTableStale();
    ++g_modelSetSerial;
    seen_.data = nullptr;
    SettlePlacement();
    if (object) {
        object->Release();
        object = nullptr;
    }
    WaitOrSync();
    const std::u16string name = FileNamePart(path);
    if (D3DObject* found = D3DObject::FindByName(name.c_str())) {
        // Animated and skinned objects carry a pose of their own: each model gets its copy.
        if (forceCopy || found->controller || HasSkin(found->root)) {
            object = found->Duplicate();
            if (object) {
                object->eventCallback = nullptr;
                object->eventUser = nullptr;
            }
        } else {
            found->AddRef();
            object = found;
        }
    }
    if (!object) {
        HRESULT hr = S_OK;
        object = D3DObject::Create(path, options, &hr);
        if (!object)
            return FAILED(hr) ? hr : E_FAIL;
    }
    local = object->baseMatrix;
    if (extra)
        local = local * *extra;
    if (object->perModel)
        return S_OK;

    object->AdvanceTime(0);
    D3DXMatrixIdentity(&object->worldMatrix);
    D3DFrame::UpdateMatrices(object->root, &object->worldMatrix);
    CModelData* data = static_cast<CModelData*>(std::malloc(sizeof(CModelData)));
    if (!data)
        return E_FAIL;
    data->boxMin = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
    data->boxMax = D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    data->centre = D3DXVECTOR3(0, 0, 0);
    data->radius = 0;
    std::fill(std::begin(data->maxOrder), std::end(data->maxOrder), -1);
    data->unplacedFor = nullptr;
    object->perModel = data;
    g_setupContext = context;
    g_setup = g_hooks.materialSetup;
    HRESULT hr = PrepareSubsets(object->root, data);
    RefreshPassTable();
    data->centre = (data->boxMin + data->boxMax) * 0.5f;
    D3DXVECTOR3 size = data->boxMax - data->boxMin;
    data->radius = D3DXVec3Length(&size) * 0.5f;
    object->releaseCallback = ReleaseModelData;
    return hr;
}

HRESULT CModel::PrepareSubsets(D3DFrame* frame, CModelData* data) {
    for (D3DFrame* f = frame; f; f = static_cast<D3DFrame*>(f->pFrameSibling)) {
        for (D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer) {
            D3DMesh* container = static_cast<D3DMesh*>(c);
            if (++container->subsetUsers >= 2)
                continue;
            if (container->attributes.empty())
                container->ReadAttributeTable();
            if (container->extraTextures.empty())
                container->extraTextures.assign(container->NumMaterials, nullptr);
            if (container->subsets.empty())
                for (DWORD i = 0; i < container->NumMaterials; ++i)
                    container->subsets.push_back(new CModelSubset());
            D3DMesh::SetWorldTransform(f, container);
            D3DMesh::SkinNow(container);
            D3DXMATRIX worldNow = ContainerWorld(f, container);
            D3DXVECTOR3 mn, mx;
            if (container->MeshData.pMesh &&
                SUCCEEDED(ComputeMeshBoundingBox(container->MeshData.pMesh, &mn, &mx, &worldNow))) {
                Extend(&data->boxMin, &data->boxMax, mn);
                Extend(&data->boxMin, &data->boxMax, mx);
            }
            for (size_t i = 0; i < container->subsets.size(); ++i) {
                CModelSubset* s = container->subsets[i];
                s->index = int32_t(i);
                CollectSubsetVertices(container, int(i), &s->vertices);
                if (s->vertices.empty())
                    continue;
                s->centre[0] = s->centre[1] = s->centre[2] = 0;
                D3DXVECTOR3 smin, smax;
                if (SUCCEEDED(ComputeSubsetBoundingBox(container, s, &smin, &smax))) {
                    s->centre[0] = (smin.x + smax.x) * 0.5f;
                    s->centre[1] = (smin.y + smax.y) * 0.5f;
                    s->centre[2] = (smin.z + smax.z) * 0.5f;
                }
                if (g_setup) {
                    HRESULT hr = g_setup(this, f, container, s, g_setupContext);
                    if (FAILED(hr))
                        return hr;
                }
            }
            for (CModelSubset* s : container->subsets)
                if (KindInRange(s->kind))
                    data->maxOrder[s->kind] = std::max<int32_t>(data->maxOrder[s->kind], s->order);
        }
        HRESULT hr = PrepareSubsets(static_cast<D3DFrame*>(f->pFrameFirstChild), data);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

void CModel::UpdateOrderMaxima(D3DFrame* frame) {
    CModelData* data = object ? static_cast<CModelData*>(object->perModel) : nullptr;
    if (!data)
        return;
    for (D3DFrame* f = frame; f; f = static_cast<D3DFrame*>(f->pFrameSibling)) {
        for (D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer)
            for (CModelSubset* s : static_cast<D3DMesh*>(c)->subsets)
                if (KindInRange(s->kind))
                    data->maxOrder[s->kind] = std::max<int32_t>(data->maxOrder[s->kind], s->order);
        UpdateOrderMaxima(static_cast<D3DFrame*>(f->pFrameFirstChild));
    }
}

void CModel::SetMatrix(const D3DXMATRIX& matrix) {
    world = matrix;
    if (object) {
        object->worldMatrix = local * matrix;
        object->flags |= D3DObject::kUpdateFrames;
    }
}

void CModel::PlaceObject() {
    object->worldMatrix = local * world;
    D3DFrame::UpdateMatrices(object->root, &object->worldMatrix);
    if (CModelData* data = PreparedData(this))
        data->unplacedFor = nullptr;
}

void CModel::PlaceForUpdate() {
    if (unplaced_) {
        unplaced_ = false;
        PlaceObject();
    }
}

void CModel::SettlePlacement() {
    CModelData* data = PreparedData(this);
    if (data && data->unplacedFor == this)
        PlaceObject();
    // The object's debt stays listed under the model that owes it now.
    auto it = std::find(g_unplaced.begin(), g_unplaced.end(), this);
    if (it != g_unplaced.end()) {
        if (data && data->unplacedFor)
            *it = data->unplacedFor;
        else
            g_unplaced.erase(it);
    }
}

HRESULT CModel::SetAnimation(double transition, int index) {
    return object ? object->SetAnimation(transition, index) : E_FAIL;
}

void CModel::Update(double dt, void* context) {
    if (!object)
        return;
    double step;
    if (flags & kGlobalClock) {
        step = std::max(0.0, g_clock - clock);
        clock = g_clock;
    } else {
        clock += dt * speed;
        step = dt; // the animation runs by the plain step whatever the speed
    }
    object->AdvanceTime(step);
    // Within UpdateAll a still object is placed when the walk first needs its frames, or at the end.
    CModelData* data = PreparedData(this);
    unplaced_ = true;
    if (!data || object->controller || ModelUpdateDepth() < 1)
        PlaceForUpdate();
    CModelPassState& pass = ModelPassState();
    pass.context = context;
    pass.mask = 0xFFFFFFFFu;
    pass.callbackTime = step * speed;
    UpdateFrame(object->root);
    if (unplaced_) {
        unplaced_ = false;
        if (data->unplacedFor == nullptr)
            g_unplaced.push_back(this);
        data->unplacedFor = this;
    }
}

HRESULT CModel::UpdateFrame(D3DFrame* frame) {
    CModelPassState& pass = ModelPassState();
    for (D3DFrame* f = frame; f; f = static_cast<D3DFrame*>(f->pFrameSibling)) {
        for (D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer) {
            D3DMesh* container = static_cast<D3DMesh*>(c);
            if (container->pSkinInfo)
                PlaceForUpdate();
            HRESULT hr = object->QueueSkinning(container);
            if (FAILED(hr))
                return hr;
            bool placed = false;
            for (CModelSubset* s : container->subsets) {
                if (s->vertices.empty() || !s->update || !(s->mask & pass.mask))
                    continue;
                if (!placed) {
                    PlaceForUpdate();
                    D3DMesh::SetWorldTransform(f, container);
                    placed = true;
                }
                s->update(this, f, container, s, pass.context, pass.callbackTime);
            }
        }
        HRESULT hr = UpdateFrame(static_cast<D3DFrame*>(f->pFrameFirstChild));
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CModel::UpdateAll(void* fieldMap, double dt) {
    void* context = fieldMap;
    if (!context && g_hooks.firstFieldMap)
        context = g_hooks.firstFieldMap();
    g_clock += dt;
    ++ModelUpdateDepth();
    // By index: an update callback may add models (appended, stepped this frame too).
    auto& list = ModelList();
    for (size_t i = 0; i < list.size(); ++i) {
        if (i + kModelPrefetchDistance < list.size())
            PrefetchModel(list[i + kModelPrefetchDistance]);
        if (list[i]->flags & kUpdated)
            list[i]->Update(dt, context);
    }
    if (--ModelUpdateDepth() == 0) {
        if (SkinningPending())
            WaitSkinning();
        // Each object as its last update left it (a placement may list more).
        for (size_t i = 0; i < g_unplaced.size(); ++i)
            if (CModelData* data = PreparedData(g_unplaced[i]); data && data->unplacedFor)
                data->unplacedFor->PlaceObject();
        g_unplaced.clear();
    }
    if (g_passTableStale)
        RefreshPassTable();
    return S_OK;
}

HRESULT CModel::Draw(int kind, int order, uint32_t mask, void* context) {
    if (!object || !IsVisible())
        return S_OK;
    CModelPassState& pass = ModelPassState();
    pass.kind = kind;
    pass.order = order;
    pass.mask = mask;
    pass.context = context;
    PlaceObject();
    WaitOrSync();
    if (drawCallback_ && drawCallback_(this, 1, kind, order, mask, context, drawUser_))
        return S_OK;
    HRESULT hr = S_OK;
    {
        CullFlipGuard cull((flags & kMirrored) != 0);
        if (order == INT_MAX) {
            const CModelData* data = static_cast<const CModelData*>(object->perModel);
            if (data && KindInRange(kind))
                for (int o = 0; o <= data->maxOrder[kind]; ++o) {
                    pass.order = o;
                    hr = DrawFrame(object->root);
                    if (FAILED(hr))
                        break;
                }
            pass.order = order;
        } else {
            hr = DrawFrame(object->root);
        }
        if (drawCallback_)
            drawCallback_(this, 0, kind, order, mask, context, drawUser_);
    }
    return hr;
}

HRESULT CModel::DrawFrame(D3DFrame* frame) {
    const CModelPassState& pass = ModelPassState();
    IDirect3DDevice9* device = ModelDevice();
    if (!device)
        return E_FAIL;
    for (D3DFrame* f = frame; f; f = static_cast<D3DFrame*>(f->pFrameSibling)) {
        for (D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer) {
            D3DMesh* container = static_cast<D3DMesh*>(c);
            bool placed = false;
            for (CModelSubset* s : container->subsets) {
                if (s->vertices.empty() || !(s->mask & pass.mask) || s->order != pass.order ||
                    s->kind != pass.kind || !KindInRange(s->kind))
                    continue;
                if (!placed) {
                    HRESULT hr = D3DMesh::SetWorldTransform(f, container);
                    if (FAILED(hr))
                        return hr;
                    placed = true;
                }
                if (s->draw && s->draw(this, f, container, s, pass.context))
                    continue;
                const DWORD i = DWORD(s->index);
                if (container->pMaterials && i < container->NumMaterials)
                    device->SetMaterial(&container->pMaterials[i].MatD3D);
                SetSubsetTexture(device, container, i);
                if (!container->MeshData.pMesh)
                    continue;
                HRESULT hr = container->MeshData.pMesh->DrawSubset(i);
                if (FAILED(hr))
                    return hr;
            }
        }
        HRESULT hr = DrawFrame(static_cast<D3DFrame*>(f->pFrameFirstChild));
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CModel::Collect() {
    if (!object || !IsVisible())
        return S_OK;
    PlaceObject();
    CullFlipGuard cull((flags & kMirrored) != 0);
    return CollectFrame(object->root);
}

HRESULT CModel::CollectFrame(D3DFrame* frame) {
    const CModelPassState& pass = ModelPassState();
    D3DXMATRIX view;
    if (pass.view)
        view = *pass.view;
    else if (D3DApplication* app = D3DApplication::Get())
        view = D3DXMATRIX(app->view);
    else
        D3DXMatrixIdentity(&view);
    for (D3DFrame* f = frame; f; f = static_cast<D3DFrame*>(f->pFrameSibling)) {
        for (D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer) {
            D3DMesh* container = static_cast<D3DMesh*>(c);
            bool placed = false;
            for (CModelSubset* s : container->subsets) {
                if (s->vertices.empty() || !(s->mask & pass.mask) ||
                    (pass.order != INT_MAX && s->order != pass.order) || s->kind != pass.kind ||
                    !KindInRange(s->kind))
                    continue;
                if (!placed) {
                    HRESULT hr = D3DMesh::SetWorldTransform(f, container);
                    if (FAILED(hr))
                        return hr;
                    placed = true;
                }
                D3DXMATRIX toView = ContainerWorld(f, container) * view;
                D3DXVECTOR3 centre(s->centre[0], s->centre[1], s->centre[2]), v;
                D3DXVec3TransformCoord(&v, &centre, &toView);
                if (pass.list)
                    pass.list->push_back({v.x, v.y, v.z, this, f, container, s});
            }
        }
        HRESULT hr = CollectFrame(static_cast<D3DFrame*>(f->pFrameFirstChild));
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

bool CModel::IsVisible() const {
    const CModelData* data = object ? static_cast<const CModelData*>(object->perModel) : nullptr;
    D3DApplication* app = D3DApplication::Get();
    if (!data || !app)
        return data != nullptr;
    // The bounding sphere placed in the world again only when the object or the model's matrices moved since
    // the last look; its test against the screen and the depth range again when that or the camera moved.
    if (seen_.data != data || !SameBytes(seen_.world, world) || !SameBytes(seen_.local, local)) {
        seen_.data = data;
        seen_.world = world;
        seen_.local = local;
        const D3DXMATRIX placed = local * world;
        D3DXVec3TransformCoord(&seen_.centre, &data->centre, &placed);
        seen_.camera = 0;
    }
    if (const uint64_t camera = CameraSerial(app); seen_.camera != camera) {
        seen_.camera = camera;
        seen_.onScreen = OnScreen(app, seen_.centre, data->radius, &seen_.nearDepth);
    }
    if (!seen_.onScreen)
        return false;
    // The fog's end last, read again only when the device's render states moved since.
    if (IDirect3DDevice9* device = app->device) {
        const uint64_t stamp = device->GetRenderStateStamp();
        if (g_fog.device != device || g_fog.stamp != stamp) {
            DWORD fog = FALSE, end = 0;
            g_fog = {};
            if (SUCCEEDED(device->GetRenderState(D3DRS_FOGENABLE, &fog)) &&
                (!fog || SUCCEEDED(device->GetRenderState(D3DRS_FOGEND, &end)))) {
                g_fog = {device, stamp, fog != FALSE, 0};
                std::memcpy(&g_fog.end, &end, sizeof(g_fog.end));
            }
        }
        if (g_fog.enabled)
            return !(g_fog.end < seen_.nearDepth);
    }
    return true;
}

bool CModel::OnScreen(const D3DApplication* app, const D3DXVECTOR3& w, float r, float* nearDepth) {
    D3DXMATRIX view(app->view);
    D3DXVECTOR3 v;
    D3DXVec3TransformCoord(&v, &w, &view);
    *nearDepth = v.z - r;
    const float zNear = app->zNear, zFar = app->zFar;
    if (zNear > v.z + r || v.z - r > zFar)
        return false;
    const float e = std::fabs(g_lensFactor) * 0.5f + 1.0f;
    const D3DXMATRIX projection(app->projection);
    const D3DVIEWPORT9& viewport = app->viewport;
    // The margin: the sphere's (widened) radius at its near depth, in pixels from the screen's edges.
    const D3DXVECTOR3 corner(r * e, -r * e, std::max(zNear, std::min(zFar, v.z - r)));
    D3DXVECTOR4 h;
    D3DXVec3Transform(&h, &corner, &projection);
    const float hw = h.w != 0 ? h.w : 1.0f;
    const D3DXVECTOR3 p(h.x / hw * viewport.Width * 0.5f, -h.y / hw * viewport.Height * 0.5f, 0);
    // The middle on the screen: projected (the view is already applied) and placed in the viewport.
    const D3DXVECTOR3 middle(v.x, v.y, std::max(zNear, std::min(zFar, v.z)));
    D3DXVECTOR3 s;
    D3DXVec3TransformCoord(&s, &middle, &projection);
    const D3DXVECTOR3 q((float)viewport.X + (1.0f + s.x) * (float)viewport.Width / 2.0f,
                        (float)viewport.Y + (1.0f - s.y) * (float)viewport.Height / 2.0f, 0);
    const float width = float(app->presentParameters.BackBufferWidth);
    const float height = float(app->presentParameters.BackBufferHeight);
    return -p.x < q.x && q.x < width + p.x && -p.y < q.y && q.y < height + p.y;
}
