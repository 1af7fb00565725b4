#include "graphics/mesh/D3DObject.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "app/DirectSound.h"
#include "graphics/mesh/AllocateHierarchy.h"
#include "graphics/mesh/Model.h"
#include "graphics/mesh/SkinningPool.h"
#include "qlib/File.h"
#include "qlib/HResult.h"
#include "qlib/Lock.h"
#include "qlib/log.h"
#include "qlib/string_cast.h"

#include <algorithm>
#include <cstring>

namespace {

// The object lock guards construction and destruction of objects and containers, both registries and the name
// cache.
CriticalSection& ObjectLock() {
    static CriticalSection* lock = new CriticalSection();
    return *lock;
}

std::vector<D3DObject*>& Objects() {
    static auto* list = new std::vector<D3DObject*>();
    return *list;
}

std::vector<D3DMesh*>& Meshes() {
    static auto* list = new std::vector<D3DMesh*>();
    return *list;
}

std::unordered_multimap<std::u16string, D3DObject*>& NameCache() {
    static auto* cache = new std::unordered_multimap<std::u16string, D3DObject*>();
    return *cache;
}

void Unregister(std::vector<D3DObject*>& list, D3DObject* object) {
    auto it = std::find(list.begin(), list.end(), object);
    if (it != list.end())
        list.erase(it);
}

void RemoveFromCache(D3DObject* object) {
    auto& cache = NameCache();
    auto range = cache.equal_range(object->key);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == object) {
            cache.erase(it);
            return;
        }
    }
}

// The part after the last backslash or slash.
std::u16string D3DObjectFilePart(const WCHAR* path) {
    std::u16string text = path ? path : u"";
    size_t slash = text.find_last_of(u"\\/");
    return slash == std::u16string::npos ? text : text.substr(slash + 1);
}

void LogLoadFailure(HRESULT hr, const WCHAR* path) {
    quillon::log_print_w(u"%S: %S \"%s\"", "", HResultName(hr), path ? path : u"(NILL)");
}

IDirect3DDevice9* D3DObjectDevice() {
    D3DApplication* app = D3DApplication::Get();
    return app ? app->device : nullptr;
}

} // namespace

// ---- frames ----

D3DFrame::D3DFrame() {
    Name = nullptr;
    D3DXMatrixIdentity(&TransformationMatrix);
    pMeshContainer = nullptr;
    pFrameSibling = nullptr;
    pFrameFirstChild = nullptr;
    D3DXMatrixIdentity(&combined);
}

D3DFrame* D3DFrame::FindBySuffix(D3DFrame* frame, const char* suffix) {
    size_t n = suffix ? std::strlen(suffix) : 0;
    for (D3DFrame* f = frame; f; f = static_cast<D3DFrame*>(f->pFrameSibling)) {
        const char* name = f->Name ? f->Name : "";
        size_t length = std::strlen(name);
        if (length >= n && lstrcmpiA(name + length - n, suffix ? suffix : "") == 0)
            return f;
    }
    for (D3DFrame* f = frame; f; f = static_cast<D3DFrame*>(f->pFrameSibling))
        if (D3DFrame* found = FindBySuffix(static_cast<D3DFrame*>(f->pFrameFirstChild), suffix))
            return found;
    return nullptr;
}

void D3DFrame::UpdateMatrices(D3DFrame* frame, const D3DXMATRIX* parent) {
    for (D3DFrame* f = frame; f; f = static_cast<D3DFrame*>(f->pFrameSibling)) {
        D3DXMatrixMultiply(&f->combined, &f->TransformationMatrix, parent);
        UpdateMatrices(static_cast<D3DFrame*>(f->pFrameFirstChild), &f->combined);
    }
}

D3DFrame* D3DFrame::Clone(const D3DFrame* frame) {
    if (!frame)
        return nullptr;
    D3DFrame* copy;
    {
        CriticalSectionLock lock(ObjectLock());
        copy = new (std::nothrow) D3DFrame();
    }
    if (!copy)
        return nullptr;
    bool ok = true;
    if (frame->Name) {
        copy->Name = CopyName(frame->Name);
        ok = copy->Name != nullptr;
    }
    copy->TransformationMatrix = frame->TransformationMatrix;
    copy->combined = frame->combined;
    if (ok && frame->pMeshContainer) {
        copy->pMeshContainer = static_cast<const D3DMesh*>(frame->pMeshContainer)->Clone();
        ok = copy->pMeshContainer != nullptr;
    }
    if (ok && frame->pFrameSibling) {
        copy->pFrameSibling = Clone(static_cast<const D3DFrame*>(frame->pFrameSibling));
        ok = copy->pFrameSibling != nullptr;
    }
    if (ok && frame->pFrameFirstChild) {
        copy->pFrameFirstChild = Clone(static_cast<const D3DFrame*>(frame->pFrameFirstChild));
        ok = copy->pFrameFirstChild != nullptr;
    }
    if (!ok) {
        AllocateHierarchy destroyer(nullptr);
        D3DXFrameDestroy(copy, &destroyer);
        return nullptr;
    }
    return copy;
}

// ---- mesh containers ----

D3DMesh::D3DMesh() {
    Name = nullptr;
    MeshData.Type = D3DXMESHTYPE_MESH;
    MeshData.pMesh = nullptr;
    pMaterials = nullptr;
    pEffects = nullptr;
    NumMaterials = 0;
    pAdjacency = nullptr;
    pSkinInfo = nullptr;
    pNextMeshContainer = nullptr;
    CriticalSectionLock lock(ObjectLock());
    Meshes().push_back(this);
}

D3DMesh::~D3DMesh() {
    CriticalSectionLock lock(ObjectLock());
    if (MeshData.pMesh)
        MeshData.pMesh->Release();
    if (bindPose)
        bindPose->Release();
    delete[] pMaterials;
    delete[] pAdjacency;
    delete[] Name;
    for (D3DTexture* texture : textures)
        if (texture)
            texture->Release();
    for (D3DTexture* texture : extraTextures)
        if (texture)
            texture->Release();
    if (pSkinInfo)
        pSkinInfo->Release();
    DestroySubsetRecords(subsets);
    auto& list = Meshes();
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end())
        list.erase(it);
}

ULONG D3DMesh::Release() {
    CriticalSectionLock lock(ObjectLock());
    LONG left = refCount.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return ULONG(left);
}

HRESULT D3DMesh::ReadAttributeTable() {
    attributes.clear();
    if (!MeshData.pMesh)
        return S_OK;
    DWORD count = 0;
    HRESULT hr = MeshData.pMesh->GetAttributeTable(nullptr, &count);
    if (FAILED(hr))
        return hr;
    attributes.resize(count);
    if (count)
        hr = MeshData.pMesh->GetAttributeTable(attributes.data(), &count);
    return hr;
}

namespace {
HRESULT CloneMeshLike(ID3DXMesh* mesh, IDirect3DDevice9* device, ID3DXMesh** out) {
    *out = nullptr;
    if (!mesh)
        return S_OK;
    if (D3DApplication::CanUseVertexShaders()) {
        D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
        HRESULT hr = mesh->GetDeclaration(decl);
        if (FAILED(hr))
            return hr;
        return mesh->CloneMesh(mesh->GetOptions(), decl, device, out);
    }
    return mesh->CloneMeshFVF(mesh->GetOptions(), mesh->GetFVF(), device, out);
}
} // namespace

D3DMesh* D3DMesh::Clone() const {
    D3DMesh* copy;
    {
        CriticalSectionLock lock(ObjectLock());
        copy = new (std::nothrow) D3DMesh();
    }
    if (!copy)
        return nullptr;
    bool ok = true;
    if (Name) {
        copy->Name = CopyName(Name);
        ok = copy->Name != nullptr;
    }
    copy->MeshData.Type = MeshData.Type;
    IDirect3DDevice9* device = nullptr;
    if (MeshData.pMesh)
        MeshData.pMesh->GetDevice(&device);
    ok = ok && SUCCEEDED(CloneMeshLike(MeshData.pMesh, device, &copy->MeshData.pMesh));
    ok = ok && SUCCEEDED(CloneMeshLike(bindPose, device, &copy->bindPose));
    if (device)
        device->Release();
    if (ok && pSkinInfo)
        ok = SUCCEEDED(pSkinInfo->Clone(&copy->pSkinInfo));
    copy->NumMaterials = NumMaterials;
    if (ok && pMaterials) {
        copy->pMaterials = new (std::nothrow) D3DXMATERIAL[NumMaterials];
        ok = copy->pMaterials != nullptr;
        for (DWORD i = 0; ok && i < NumMaterials; ++i) {
            copy->pMaterials[i].MatD3D = pMaterials[i].MatD3D;
            copy->pMaterials[i].pTextureFilename = nullptr;
        }
    }
    copy->materialNames = materialNames;
    copy->textures = textures;
    for (D3DTexture* texture : copy->textures)
        if (texture)
            texture->AddRef();
    copy->extraTextures = extraTextures;
    for (D3DTexture* texture : copy->extraTextures)
        if (texture)
            texture->AddRef();
    copy->atSign = atSign;
    if (ok && pAdjacency && copy->MeshData.pMesh) {
        size_t n = size_t(copy->MeshData.pMesh->GetNumFaces()) * 3;
        copy->pAdjacency = new (std::nothrow) DWORD[n];
        ok = copy->pAdjacency != nullptr;
        if (ok)
            std::memcpy(copy->pAdjacency, pAdjacency, n * sizeof(DWORD));
    }
    ok = ok && SUCCEEDED(copy->ReadAttributeTable());
    copy->alpha = alpha;
    copy->baseColors = baseColors;
    if (ok && pNextMeshContainer) {
        copy->pNextMeshContainer = static_cast<const D3DMesh*>(pNextMeshContainer)->Clone();
        ok = copy->pNextMeshContainer != nullptr;
    }
    if (!ok) {
        for (D3DXMESHCONTAINER* c = copy; c;) {
            D3DXMESHCONTAINER* next = c->pNextMeshContainer;
            static_cast<D3DMesh*>(c)->Release();
            c = next;
        }
        return nullptr;
    }
    return copy;
}

// ---- objects ----

D3DObject::D3DObject() {
    D3DXMatrixIdentity(&baseMatrix);
    D3DXMatrixIdentity(&worldMatrix);
    CriticalSectionLock lock(ObjectLock());
    Objects().push_back(this);
}

ULONG D3DObject::Release() {
    CriticalSectionLock lock(ObjectLock());
    LONG left = refCount_.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return ULONG(left);
}

D3DObject::~D3DObject() {
    CriticalSectionLock lock(ObjectLock());
    if (releaseCallback)
        releaseCallback(this, releaseArgument);
    if (root && --root->refCount == 0) {
        AllocateHierarchy destroyer(this);
        D3DXFrameDestroy(root, &destroyer);
    }
    root = nullptr;
    if (controller)
        controller->Release();
    controller = nullptr;
    animationNames.clear();
    if (eventLists) {
        for (auto& [name, list] : *eventLists)
            for (D3DObjEventKey& key : list.keys)
                if (key.data.type == 0 && key.data.value.sound)
                    key.data.value.sound->Release();
        eventLists.reset();
    }
    handler.reset();
    std::free(perModel);
    perModel = nullptr;
    Unregister(Objects(), this);
    RemoveFromCache(this);
}

D3DObject* D3DObject::Create(const WCHAR* path, DWORD options, HRESULT* result) {
    D3DObject* object = new (std::nothrow) D3DObject();
    HRESULT hr = object ? object->LoadFromMemory(path, options) : E_OUTOFMEMORY;
    if (SUCCEEDED(hr) && object->controller)
        hr = object->AssignEvent();
    if (result)
        *result = hr;
    if (FAILED(hr)) {
        LogLoadFailure(hr, path);
        if (object)
            object->Release();
        return nullptr;
    }
    return object;
}

HRESULT D3DObject::LoadFromMemory(const WCHAR* pathIn, DWORD options) {
    if (SkinningPending())
        WaitSkinning();
    DWORD size = 0;
    BYTE* block = pathIn ? LoadFile(pathIn, &size) : nullptr;
    if (!block) {
        LogLoadFailure(E_FAIL, pathIn);
        return E_FAIL;
    }
    HRESULT hr = LoadFromBytes(pathIn, block, size, options);
    LocalFree(block);
    if (FAILED(hr))
        LogLoadFailure(hr, pathIn);
    return hr;
}

HRESULT D3DObject::LoadFromBytes(const WCHAR* pathIn, const void* block, size_t size, DWORD options) {
    if (SkinningPending())
        WaitSkinning();
    if (size > 0xFFFFFFFFu)
        return E_OUTOFMEMORY;
    path = pathIn ? pathIn : u"";
    AllocateHierarchy allocate(this);
    D3DObjLoadUserData userData(this);
    allocate.LoadMaterialNames(block, size);
    // Buffers asked for in managed memory are kept in system memory unless written only or dynamic.
    if (options & D3DXMESH_VB_MANAGED) {
        options &= ~DWORD(D3DXMESH_VB_MANAGED);
        if (!(options & (D3DXMESH_VB_WRITEONLY | D3DXMESH_VB_DYNAMIC)))
            options |= D3DXMESH_VB_SYSTEMMEM;
    }
    if (options & D3DXMESH_IB_MANAGED) {
        options &= ~DWORD(D3DXMESH_IB_MANAGED);
        if (!(options & (D3DXMESH_IB_WRITEONLY | D3DXMESH_IB_DYNAMIC)))
            options |= D3DXMESH_IB_SYSTEMMEM;
    }
    D3DXFRAME* loaded = nullptr;
    HRESULT hr = D3DXLoadMeshHierarchyFromXInMemory(block, DWORD(size), options, D3DObjectDevice(), &allocate,
                                                    &userData, &loaded, &controller);
    if (hr == D3DERR_OUTOFVIDEOMEMORY || hr == E_OUTOFMEMORY) {
        DWORD retry = RetryPlacement(options);
        if (retry != options) {
            loaded = nullptr;
            hr = D3DXLoadMeshHierarchyFromXInMemory(block, DWORD(size), retry, D3DObjectDevice(), &allocate,
                                                    &userData, &loaded, &controller);
        }
    }
    root = static_cast<D3DFrame*>(loaded);
    if (SUCCEEDED(hr)) {
        hr = SetupBoneMatrixPointers();
        if (SUCCEEDED(hr) && !hasFileName)
            SetFileName(D3DObjectFilePart(pathIn).c_str());
    }
    return hr;
}

HRESULT D3DObject::SetFileName(const WCHAR* name) {
    if (!name)
        return E_OUTOFMEMORY;
    fileName = name;
    hasFileName = true;
    std::u16string upper = StrToUpperW(name);
    if (upper == key)
        return S_OK;
    CriticalSectionLock lock(ObjectLock());
    RemoveFromCache(this);
    key = upper;
    if (!key.empty())
        NameCache().emplace(key, this);
    return S_OK;
}

D3DObject* D3DObject::FindByName(const WCHAR* name) {
    std::u16string upper = StrToUpperW(name);
    CriticalSectionLock lock(ObjectLock());
    auto& cache = NameCache();
    // The first object entered under the key.
    D3DObject* first = nullptr;
    for (D3DObject* object : Objects()) {
        if (object->key == upper && !upper.empty()) {
            auto range = cache.equal_range(upper);
            for (auto it = range.first; it != range.second; ++it)
                if (it->second == object)
                    return object;
        }
    }
    return first;
}

HRESULT D3DObject::Update(double dt) {
    if (controller && (dt > 0 || (flags & kAdvanceOnZero))) {
        AdvanceTime(dt);
        flags &= ~kAdvanceOnZero;
        flags |= kUpdateFrames;
    }
    if (flags & kRecomposeWorld) {
        D3DXMATRIX s, ry, rx, rz, t;
        D3DXMatrixScaling(&s, scaling.x, scaling.y, scaling.z);
        D3DXMatrixRotationY(&ry, rotation.y);
        D3DXMatrixRotationX(&rx, rotation.x);
        D3DXMatrixRotationZ(&rz, rotation.z);
        D3DXMatrixTranslation(&t, translation.x, translation.y, translation.z);
        worldMatrix = baseMatrix * s * ry * rx * rz * t;
        flags &= ~kRecomposeWorld;
        flags |= kUpdateFrames;
    }
    if (flags & kUpdateFrames) {
        D3DFrame::UpdateMatrices(root, &worldMatrix);
        flags &= ~kUpdateFrames;
    }
    return S_OK;
}

int D3DObject::ForEachMeshContainer(D3DObject* object, D3DFrame* frame, MeshContainerCallback callback,
                                    void* user) {
    for (D3DFrame* f = frame; f; f = static_cast<D3DFrame*>(f->pFrameSibling)) {
        for (D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer)
            if (!callback(object, f, static_cast<D3DMesh*>(c), user))
                return 0;
        if (f->pFrameFirstChild &&
            !ForEachMeshContainer(object, static_cast<D3DFrame*>(f->pFrameFirstChild), callback, user))
            return 0;
    }
    return 1;
}

HRESULT D3DObject::SetupBoneMatrixPointers() {
    HRESULT result = S_OK;
    ForEachMeshContainer(
        this, root,
        [](D3DObject* object, D3DFrame*, D3DMesh* container, void* user) -> int {
            ID3DXSkinInfo* skin = container->pSkinInfo;
            if (!skin)
                return 1;
            DWORD bones = skin->GetNumBones();
            container->boneMatrices.assign(bones, nullptr);
            for (DWORD i = 0; i < bones; ++i) {
                D3DXFRAME* frame = D3DXFrameFind(object->root, skin->GetBoneName(i));
                if (!frame) {
                    *static_cast<HRESULT*>(user) = E_FAIL;
                    return 0;
                }
                container->boneMatrices[i] = &static_cast<D3DFrame*>(frame)->combined;
            }
            return 1;
        },
        &result);
    return result;
}

D3DObject* D3DObject::Duplicate() {
    D3DObject* copy = new (std::nothrow) D3DObject();
    if (!copy)
        return nullptr;
    if (SkinningPending())
        WaitSkinning();
    HRESULT hr = S_OK;
    copy->flags = flags;
    if (hasFileName)
        copy->SetFileName(fileName.c_str());
    copy->path = path;
    if (root) {
        copy->root = D3DFrame::Clone(root);
        hr = copy->root ? copy->SetupBoneMatrixPointers() : E_FAIL;
    }
    if (SUCCEEDED(hr) && controller) {
        hr = controller->CloneAnimationController(
            controller->GetMaxNumAnimationOutputs(), controller->GetMaxNumAnimationSets(),
            controller->GetMaxNumTracks(), controller->GetMaxNumEvents(), &copy->controller);
        if (SUCCEEDED(hr))
            hr = D3DXFrameRegisterNamedMatrices(copy->root, copy->controller);
    }
    if (SUCCEEDED(hr)) {
        copy->elapsed = elapsed;
        copy->currentTrack = currentTrack;
        copy->animationNames.clear();
        if (copy->controller)
            for (UINT track = 0; track < copy->controller->GetMaxNumTracks(); ++track)
                copy->controller->SetTrackEnable(track, FALSE);
        copy->trackActive[0] = copy->trackActive[1] = 0;
        copy->translation = translation;
        copy->scaling = scaling;
        copy->rotation = rotation;
        if (eventLists) {
            copy->eventLists = std::make_unique<std::map<std::string, D3DObjEventList>>(*eventLists);
            for (auto& [name, list] : *copy->eventLists)
                for (D3DObjEventKey& key : list.keys)
                    if (key.data.type == 0 && key.data.value.sound)
                        key.data.value.sound->AddRef();
        }
        if (handler)
            copy->handler = std::make_unique<D3DObjectHandler>(copy);
        copy->eventCallback = eventCallback;
        copy->eventUser = eventUser;
        copy->currentSet = currentSet;
        copy->currentPeriod = currentPeriod;
        copy->baseMatrix = baseMatrix;
        copy->worldMatrix = worldMatrix;
        return copy;
    }
    quillon::log_print("%s: %s", "D3DObject::Duplicate", HResultName(hr));
    copy->Release();
    return nullptr;
}

// The objects are not destroyed here: their holders still own references and release them later. What goes
// with the device goes now: the meshes' device buffers (made again if a mesh is ever drawn on a new device).
DWORD RetryPlacement(DWORD options) {
    if (!(options & (D3DXMESH_VB_SYSTEMMEM | D3DXMESH_VB_MANAGED)))
        options |= D3DXMESH_VB_SYSTEMMEM;
    if (!(options & (D3DXMESH_IB_SYSTEMMEM | D3DXMESH_IB_MANAGED)))
        options |= D3DXMESH_IB_SYSTEMMEM;
    return options;
}

void ShutdownMeshObjects() {
    StopSkinningPool();
    CriticalSectionLock lock(ObjectLock());
    NameCache().clear();
    for (D3DMesh* container : Meshes()) {
        if (container->MeshData.pMesh)
            D3DXMeshDropDeviceBuffers(container->MeshData.pMesh);
        if (container->bindPose)
            D3DXMeshDropDeviceBuffers(container->bindPose);
    }
    size_t objects = Objects().size(), meshes = Meshes().size();
    if (objects || meshes)
        quillon::log_print("ShutdownMeshObjects: %u objects and %u mesh containers still held",
                           unsigned(objects), unsigned(meshes));
}

void InstallMeshServices() {
    SetStopMeshLoader(ShutdownMeshObjects);
}

size_t RegisteredMeshObjects() {
    CriticalSectionLock lock(ObjectLock());
    return Objects().size();
}

size_t RegisteredMeshContainers() {
    CriticalSectionLock lock(ObjectLock());
    return Meshes().size();
}
