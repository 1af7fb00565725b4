#include "graphics/mesh/AllocateHierarchy.h"

#include "app/D3DTexture.h"
#include "app/DirectSound.h"
#include "platform/win32/byteorder.h"
#include "platform/win32/comref.h"
#include "qlib/FileName.h"
#include "qlib/HResult.h"
#include "qlib/TextEncoding.h"
#include "qlib/log.h"

#include <cstdio>
#include <cstring>

const GUID DXFILEOBJ_MeshMaterialName = {
    0xDC475F64, 0xB932, 0x4F21, {0x95, 0xD2, 0x92, 0x54, 0xB8, 0xD0, 0x15, 0x7D}};
const GUID DXFILEOBJ_D3DObjTransform = {
    0xDC2BED6E, 0x02A4, 0x41C5, {0x98, 0xE9, 0xA3, 0x82, 0x69, 0xDE, 0x04, 0x59}};
const GUID DXFILEOBJ_D3DObjEvent = {
    0x46787183, 0xA277, 0x4CCB, {0xB4, 0xFB, 0xFA, 0x4E, 0xCA, 0x56, 0x76, 0xF6}};

const char kMeshMaterialNameTemplate[] =
    "xof 0303txt 0032\ntemplate MeshMaterialName {\n "
    "<DC475F64-B932-4f21-95D2-9254B8D0157D>\n DWORD nMaterials;\n array STRING "
    "names[nMaterials];\n}";

namespace {

template <class T> using Ref = ComRef<T>;

void AllocateHierarchyLogResult(const char* operation, HRESULT hr) {
    quillon::log_print("%s: %s", operation, HResultName(hr));
}

std::string NameOf(ID3DXFileData* data) {
    SIZE_T size = 0;
    if (FAILED(data->GetName(nullptr, &size)) || size == 0)
        return {};
    std::string name(size, '\0');
    if (FAILED(data->GetName(name.data(), &size)))
        return {};
    name.resize(size - 1);
    return name;
}

// The part of a path after its last backslash or slash.
std::string AllocateHierarchyFilePart(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

char* CopyName(const char* name) {
    if (!name)
        return nullptr;
    size_t n = std::strlen(name) + 1;
    char* copy = new (std::nothrow) char[n];
    if (copy)
        std::memcpy(copy, name, n);
    return copy;
}

// ---- material names ----

HRESULT AllocateHierarchy::LoadMaterialNames(const void* memory, size_t size) {
    names_.clear();
    Ref<ID3DXFile> file;
    HRESULT hr = D3DXFileCreate(file.out());
    if (SUCCEEDED(hr))
        hr = file->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES);
    if (SUCCEEDED(hr))
        hr = file->RegisterTemplates(kMeshMaterialNameTemplate, sizeof kMeshMaterialNameTemplate - 1);
    Ref<ID3DXFileEnumObject> enumObject;
    if (SUCCEEDED(hr)) {
        D3DXF_FILELOADMEMORY source{memory, size};
        hr = file->CreateEnumObject(&source, D3DXF_FILELOAD_FROMMEMORY, enumObject.out());
    }
    if (SUCCEEDED(hr)) {
        names_.push_back({});
        for (SIZE_T i = 0;; ++i) {
            Ref<ID3DXFileData> data;
            hr = enumObject->GetChild(i, data.out());
            if (hr == D3DXFERR_NOMOREOBJECTS) {
                hr = S_OK;
                break;
            }
            if (SUCCEEDED(hr))
                hr = ReadMaterialNames(data.p, 0);
            if (FAILED(hr))
                break;
        }
    }
    if (FAILED(hr))
        AllocateHierarchyLogResult("AllocateHierarchy::LoadMaterialNames", hr);
    return hr;
}

HRESULT AllocateHierarchy::ReadMaterialNames(ID3DXFileData* data, size_t depth) {
    GUID type{};
    HRESULT hr = data->GetType(&type);
    if (FAILED(hr))
        return hr;
    if (type == TID_D3DRMMaterial) {
        std::vector<std::string>& last = names_.back().names;
        last.push_back(NameOf(data));
        // An unnamed material takes the name of the file-level material at its place.
        const std::vector<std::string>& first = names_.front().names;
        if (last.back().empty() && first.size() >= last.size())
            last.back() = first[last.size() - 1];
        return S_OK;
    }
    if (type == TID_D3DRMMesh)
        names_.push_back({NameOf(data), {}});
    if (type != TID_D3DRMFrame && type != TID_D3DRMMesh && type != TID_D3DRMMeshMaterialList)
        return S_OK;
    // Frames are walked where they stand; a reference to one could close a loop.
    if (depth > 64 || (type == TID_D3DRMFrame && data->IsReference()))
        return S_OK;
    for (SIZE_T i = 0;; ++i) {
        Ref<ID3DXFileData> child;
        hr = data->GetChild(i, child.out());
        if (hr == D3DXFERR_NOMOREOBJECTS)
            return S_OK;
        if (FAILED(hr))
            return hr;
        hr = ReadMaterialNames(child.p, depth + 1);
        if (FAILED(hr))
            return hr;
    }
}

// ---- frames and containers ----

HRESULT AllocateHierarchy::CreateFrame(LPCSTR name, D3DXFRAME** frame) {
    if (!frame)
        return E_INVALIDARG;
    *frame = nullptr;
    D3DFrame* created = new (std::nothrow) D3DFrame();
    if (!created)
        return E_OUTOFMEMORY;
    if (name) {
        created->Name = CopyName(name);
        if (!created->Name) {
            delete created;
            return E_OUTOFMEMORY;
        }
    }
    *frame = created;
    return S_OK;
}

HRESULT AllocateHierarchy::DestroyFrame(D3DXFRAME* frame) {
    if (!frame)
        return S_OK;
    delete[] frame->Name;
    delete static_cast<D3DFrame*>(frame);
    return S_OK;
}

HRESULT AllocateHierarchy::DestroyMeshContainer(D3DXMESHCONTAINER* container) {
    if (container)
        static_cast<D3DMesh*>(container)->Release();
    return S_OK;
}

HRESULT AllocateHierarchy::CreateMeshContainer(LPCSTR name, const D3DXMESHDATA* meshData,
                                               const D3DXMATERIAL* materials, const D3DXEFFECTINSTANCE*,
                                               DWORD numMaterials, const DWORD* adjacency,
                                               ID3DXSkinInfo* skinInfo, D3DXMESHCONTAINER** out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (!meshData || meshData->Type != D3DXMESHTYPE_MESH || !meshData->pMesh) {
        AllocateHierarchyLogResult("AllocateHierarchy::CreateMeshContainer", E_FAIL);
        return E_FAIL;
    }
    ID3DXMesh* mesh = meshData->pMesh;
    DWORD faces = mesh->GetNumFaces();
    D3DMesh* container = new (std::nothrow) D3DMesh();
    if (!container) {
        AllocateHierarchyLogResult("AllocateHierarchy::CreateMeshContainer", E_OUTOFMEMORY);
        return E_OUTOFMEMORY;
    }
    HRESULT hr = S_OK;
    if (name) {
        container->Name = CopyName(name);
        if (!container->Name)
            hr = E_OUTOFMEMORY;
    }
    container->NumMaterials = numMaterials;
    if (SUCCEEDED(hr))
        hr = container->SetMaterials(object_ && !object_->path.empty() ? object_->path.c_str() : nullptr,
                                     materials);
    if (SUCCEEDED(hr) && !names_.empty()) {
        const MaterialNames* entry = &names_[0];
        for (const MaterialNames& candidate : names_) {
            if (lstrcmpiA(candidate.mesh.c_str(), name ? name : "") == 0) {
                entry = &candidate;
                break;
            }
        }
        container->SetMaterialNames(entry->names);
    }
    if (SUCCEEDED(hr) && adjacency) {
        container->pAdjacency = new (std::nothrow) DWORD[size_t(faces) * 3];
        if (container->pAdjacency)
            std::memcpy(container->pAdjacency, adjacency, size_t(faces) * 3 * sizeof(DWORD));
        else
            hr = E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hr)) {
        mesh->AddRef();
        container->MeshData.pMesh = mesh;
    }
    if (SUCCEEDED(hr) && skinInfo) {
        skinInfo->AddRef();
        container->pSkinInfo = skinInfo;
        container->bindPose = mesh;
        mesh->AddRef();
        // The drawn mesh is a working copy that receives the skinned vertices.
        IDirect3DDevice9* device = nullptr;
        mesh->GetDevice(&device);
        ID3DXMesh* drawn = nullptr;
        hr = mesh->CloneMeshFVF(mesh->GetOptions(), mesh->GetFVF(), device, &drawn);
        if (device)
            device->Release();
        if (SUCCEEDED(hr)) {
            container->MeshData.pMesh->Release();
            container->MeshData.pMesh = drawn;
            hr = container->ReadAttributeTable();
        }
    }
    if (FAILED(hr)) {
        AllocateHierarchyLogResult("AllocateHierarchy::CreateMeshContainer", hr);
        DestroyMeshContainer(container);
        return hr;
    }
    *out = container;
    return S_OK;
}

// ---- materials ----

HRESULT D3DMesh::SetMaterials(const WCHAR* basePath, const D3DXMATERIAL* materials) {
    DWORD n = NumMaterials;
    delete[] pMaterials;
    pMaterials = n ? new (std::nothrow) D3DXMATERIAL[n] : nullptr;
    if (n && !pMaterials)
        return E_OUTOFMEMORY;
    materialNames.assign(n, std::nullopt);
    for (D3DTexture* texture : textures)
        if (texture)
            texture->Release();
    textures.assign(n, nullptr);
    atSign.assign(n, 0);
    for (DWORD i = 0; i < n; ++i) {
        pMaterials[i].MatD3D = materials ? materials[i].MatD3D : D3DMATERIAL9{};
        pMaterials[i].MatD3D.Ambient = pMaterials[i].MatD3D.Diffuse;
        pMaterials[i].pTextureFilename = nullptr;
        if (!materials || !materials[i].pTextureFilename)
            continue;
        std::string file = AllocateHierarchyFilePart(materials[i].pTextureFilename);
        std::string texture = file;
        size_t hash = file.find('#');
        if (hash != std::string::npos) {
            std::string after = file.substr(hash + 1);
            size_t dot = after.rfind('.');
            std::string stem = dot == std::string::npos ? after : after.substr(0, dot);
            std::string extension = dot == std::string::npos ? std::string() : after.substr(dot);
            if (!stem.empty())
                materialNames[i] = stem;
            texture = hash == 0 ? std::string() : file.substr(0, hash) + extension;
        }
        // The texture stays in the mesh's folder.
        if (texture.empty() || texture == "." || texture == "..")
            continue;
        std::u16string wide = TRANS_CODE::to_wide_work(0, texture.c_str());
        std::u16string full;
        if (basePath) {
            std::u16string base = basePath;
            size_t slash = base.find_last_of(u"\\/");
            full = (slash == std::u16string::npos ? std::u16string() : base.substr(0, slash + 1)) + wide;
        } else {
            full = wide;
        }
        D3DTexture* acquired = nullptr;
        HRESULT hr = D3DTexture::Acquire(full.c_str(), &acquired);
        if (FAILED(hr)) {
            if (acquired)
                acquired->Release();
            continue;
        }
        textures[i] = acquired;
        if (acquired && acquired->name()) {
            std::u16string named = acquired->name();
            size_t slash = named.find_last_of(u"\\/");
            std::u16string part = slash == std::u16string::npos ? named : named.substr(slash + 1);
            atSign[i] = !part.empty() && part[0] == u'@';
        }
    }
    return S_OK;
}

HRESULT D3DMesh::SetMaterialNames(const std::vector<std::string>& names) {
    if (names.empty() || names.size() != NumMaterials)
        return E_OUTOFMEMORY;
    materialNames.assign(names.begin(), names.end());
    return S_OK;
}

// ---- user data ----

HRESULT D3DObjLoadUserData::LoadTopLevelData(ID3DXFileData* data) {
    GUID type{};
    if (!object_ || FAILED(data->GetType(&type)))
        return S_OK;
    if (type != DXFILEOBJ_D3DObjTransform && type != DXFILEOBJ_D3DObjEvent)
        return S_OK;
    SIZE_T size = 0;
    const void* bytes = nullptr;
    if (FAILED(data->Lock(&size, &bytes)))
        return S_OK;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    if (type == DXFILEOBJ_D3DObjTransform) {
        if (size >= 36) {
            float v[9];
            for (int i = 0; i < 9; ++i)
                v[i] = le_f32(p + 4 * i);
            const float degree = 0.017453292f;
            D3DXMATRIX s, ry, rx, rz, t;
            D3DXMatrixScaling(&s, v[0], v[1], v[2]);
            D3DXMatrixRotationY(&ry, v[4] * degree);
            D3DXMatrixRotationX(&rx, v[3] * degree);
            D3DXMatrixRotationZ(&rz, v[5] * degree);
            D3DXMatrixTranslation(&t, v[6], v[7], v[8]);
            object_->baseMatrix = s * ry * rx * rz * t;
        } else {
            quillon::log_print("D3DObjLoadUserData: a transform of %u bytes is dropped", unsigned(size));
        }
    } else {
        // The set name, its terminator and the list must lie inside the data.
        const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(p, 0, size));
        size_t rest = zero ? size - size_t(zero + 1 - p) : 0;
        uint32_t keys = rest >= 8 ? le_u32(zero + 5) : 0;
        if (!zero || rest < 8 || uint64_t(keys) * 12 > rest - 8) {
            quillon::log_print("D3DObjLoadUserData: an event list that does not fit its data is dropped");
        } else {
            D3DObjEventList list;
            const uint8_t* q = zero + 1;
            list.playback = int32_t(le_u32(q));
            list.keys.resize(keys);
            for (uint32_t k = 0; k < keys; ++k) {
                const uint8_t* key = q + 8 + size_t(k) * 12;
                list.keys[k].tick = le_u32(key);
                list.keys[k].data.type = int32_t(le_u32(key + 4));
                list.keys[k].data.value.sound = nullptr;
                list.keys[k].data.value.number = le_u32(key + 8);
            }
            object_->AddEventList(std::string(reinterpret_cast<const char*>(p), size_t(zero - p)), list);
        }
    }
    data->Unlock();
    return S_OK;
}

HRESULT D3DObjLoadUserData::LoadMeshChildData(D3DXMESHCONTAINER* container, ID3DXFileData* data) {
    GUID type{};
    HRESULT hr = data->GetType(&type);
    if (FAILED(hr)) {
        AllocateHierarchyLogResult("D3DObjLoadUserData::LoadMeshChildData", hr);
        return hr;
    }
    if (type != DXFILEOBJ_MeshMaterialName)
        return hr;
    SIZE_T size = 0;
    const void* bytes = nullptr;
    hr = data->Lock(&size, &bytes);
    if (FAILED(hr)) {
        AllocateHierarchyLogResult("D3DObjLoadUserData::LoadMeshChildData", hr);
        return hr;
    }
    if (size < 4) {
        data->Unlock();
        AllocateHierarchyLogResult("D3DObjLoadUserData::LoadMeshChildData", E_FAIL);
        return E_FAIL;
    }
    D3DMesh* mesh = static_cast<D3DMesh*>(container);
    const char* p = static_cast<const char*>(bytes);
    const char* end = p + size;
    uint32_t n = std::min<uint32_t>(le_u32(reinterpret_cast<const uint8_t*>(p)), mesh->NumMaterials);
    p += 4;
    if (mesh->materialNames.size() < mesh->NumMaterials)
        mesh->materialNames.resize(mesh->NumMaterials);
    for (uint32_t i = 0; i < n && p < end; ++i) {
        // A name runs to its terminator, or to the end of the data.
        const char* zero = static_cast<const char*>(std::memchr(p, 0, size_t(end - p)));
        const char* stop = zero ? zero : end;
        mesh->materialNames[i] = std::string(p, size_t(stop - p));
        p = zero ? zero + 1 : end;
    }
    hr = data->Unlock();
    if (FAILED(hr))
        AllocateHierarchyLogResult("D3DObjLoadUserData::LoadMeshChildData", hr);
    return hr;
}

// ---- event lists ----

void D3DObject::AddEventList(const std::string& setName, const D3DObjEventList& list) {
    D3DObjEventList copy = list;
    for (D3DObjEventKey& key : copy.keys) {
        if (key.data.type != 0)
            continue;
        uint32_t number = key.data.value.number;
        key.data.value.sound = nullptr;
        if (!g_pDirectSound)
            continue;
        char name[16];
        std::snprintf(name, sizeof name, "se%03u", number);
        WCHAR wide[16];
        for (size_t i = 0; i < sizeof name; ++i)
            wide[i] = char16_t(static_cast<unsigned char>(name[i]));
        LPCWSTR path = CreateFileName(8, wide);
        DSSound* sound = nullptr;
        if (SUCCEEDED(DirectSound::CreateWaveBuffer(path, &sound, 0x80, 0, 1.0f)))
            key.data.value.sound = sound;
    }
    if (!eventLists)
        eventLists = std::make_unique<std::map<std::string, D3DObjEventList>>();
    if (eventLists->count(setName)) {
        for (D3DObjEventKey& key : copy.keys)
            if (key.data.type == 0 && key.data.value.sound)
                key.data.value.sound->Release();
        return;
    }
    eventLists->emplace(setName, std::move(copy));
}
