#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "graphics/field/FieldMap.h"
#include "graphics/field/FieldMaterial.h"
#include "graphics/mesh/MeshDraw.h"
#include "platform/win32/byteorder.h"
#include "platform/win32/codepage.h"
#include "platform/win32/paths.h"
#include "qlib/log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <vector>

namespace {

// The owner of a subset's field extension in the subset record.
struct FieldSubsetData final : CModelSubsetData {
    SFieldMaterialExtend ext;
};

constexpr uint32_t kFieldMaterialSetupWithoutPixelShaders = 0xCBFFF6DFu;
constexpr uint32_t kFieldMaterialSetupWithoutVertexShaders = 0xFBFFF6DFu;

bool FieldMaterialSetupDepthHasStencil() {
    D3DApplication* app = D3DApplication::Get();
    if (!app)
        return false;
    const D3DFORMAT f = app->presentParameters.AutoDepthStencilFormat;
    return f == D3DFMT_D15S1 || f == D3DFMT_D24S8 || f == D3DFMT_D24X4S4;
}

LPCWSTR TexturePath(D3DMesh* container, int index) {
    if (index < 0 || size_t(index) >= container->textures.size() || !container->textures[size_t(index)])
        return nullptr;
    return container->textures[size_t(index)]->path();
}

// The picture `name` beside `texturePath` (null when either is missing or it cannot be loaded).
D3DTexture* AcquireBeside(LPCWSTR texturePath, const std::u16string& name, bool cube) {
    if (!texturePath || name.empty())
        return nullptr;
    std::vector<WCHAR> path(32768);
    if (!MakeSiblingPath(path.data(), path.size(), texturePath, name.c_str()))
        return nullptr;
    D3DTexture* texture = nullptr;
    HRESULT hr =
        cube ? D3DTexture::AcquireCube(path.data(), &texture) : D3DTexture::Acquire(path.data(), &texture);
    if (FAILED(hr)) {
        if (texture)
            texture->Release();
        return nullptr;
    }
    return texture;
}

// The frame pictures of an animated material: a file name ending in digits counts on from them with as many
// digits (water03.png: water03, water04, ...); without digits it counts from 0 (sea.png: sea0, sea1, ...).
void LoadAnimationFrames(SFieldMaterialExtend& ext, LPCWSTR texturePath) {
    if (ext.animeFrames.empty() || !texturePath)
        return;
    std::vector<WCHAR> name(4096), extension(256);
    if (_wsplitpath_s(texturePath, nullptr, 0, nullptr, 0, name.data(), name.size(), extension.data(),
                      extension.size()) != 0)
        return;
    std::u16string stem = name.data();
    size_t digits = 0;
    while (digits < stem.size() && std::iswdigit(wint_t(stem[stem.size() - 1 - digits])))
        ++digits;
    uint64_t start = 0;
    if (digits > 0) {
        for (size_t i = stem.size() - digits; i < stem.size(); ++i)
            start = std::min<uint64_t>(start * 10 + uint64_t(stem[i] - u'0'), 0xFFFFFFFFu);
        stem.resize(stem.size() - digits);
    }
    for (size_t i = 0; i < ext.animeFrames.size(); ++i) {
        // Built by plain concatenation: a '%' in the name stays text.
        std::string number = std::to_string(start + i);
        if (number.size() < digits)
            number.insert(0, digits - number.size(), '0');
        const std::u16string file = stem + std::u16string(number.begin(), number.end()) + extension.data();
        ext.animeFrames[i] = TextureRef::Adopt(AcquireBeside(texturePath, file, false));
    }
}

// The mesh the vertex format changes: the bind pose of a skinned container, else the drawn mesh.
ID3DXMesh* SourceMesh(D3DMesh* container) {
    return container->pSkinInfo && container->bindPose ? container->bindPose : container->MeshData.pMesh;
}

void FillColours(ID3DXMesh* mesh) {
    const int offset = FindVertexElement(mesh, D3DDECLUSAGE_COLOR, 0);
    uint8_t* v = nullptr;
    if (offset < 0 || FAILED(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v))))
        return;
    const DWORD stride = mesh->GetNumBytesPerVertex();
    for (DWORD i = 0; i < mesh->GetNumVertices(); ++i)
        put_le_u32(v + size_t(i) * stride + size_t(offset), 0xFFFFFFFFu);
    mesh->UnlockVertexBuffer();
}

// Puts `clone` (one reference handed over) in place of the source mesh; a skinned container hears of the new
// layout and its drawn mesh is cloned again from the new bind pose.
void ReplaceMeshes(D3DMesh* container, ID3DXMesh* clone, const D3DVERTEXELEMENT9* declaration, DWORD fvf) {
    if (container->pSkinInfo && container->bindPose) {
        ID3DXMesh* drawn = nullptr;
        IDirect3DDevice9* device = nullptr;
        clone->GetDevice(&device);
        HRESULT hr = declaration ? clone->CloneMesh(clone->GetOptions(), declaration, device, &drawn)
                                 : clone->CloneMeshFVF(clone->GetOptions(), fvf, device, &drawn);
        if (device)
            device->Release();
        if (FAILED(hr) || !drawn) {
            clone->Release();
            return;
        }
        if (declaration)
            container->pSkinInfo->SetDeclaration(declaration);
        else
            container->pSkinInfo->SetFVF(fvf);
        container->bindPose->Release();
        container->bindPose = clone;
        if (container->MeshData.pMesh)
            container->MeshData.pMesh->Release();
        container->MeshData.pMesh = drawn;
    } else {
        if (container->MeshData.pMesh)
            container->MeshData.pMesh->Release();
        container->MeshData.pMesh = clone;
    }
}

void AdaptFixedFunction(D3DMesh* container, uint32_t mask) {
    ID3DXMesh* mesh = SourceMesh(container);
    const DWORD old = mesh ? mesh->GetFVF() : 0;
    if (!old)
        return;
    DWORD fvf = old | D3DFVF_DIFFUSE;
    if (mask & kMaterialMulti) {
        // Two coordinate sets at least, so the second layer has its own.
        const DWORD sets = std::max<DWORD>((old & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 2);
        fvf = (fvf & ~DWORD(D3DFVF_TEXCOUNT_MASK)) | (sets << D3DFVF_TEXCOUNT_SHIFT);
    }
    if (fvf == old)
        return;
    IDirect3DDevice9* device = nullptr;
    mesh->GetDevice(&device);
    ID3DXMesh* clone = nullptr;
    HRESULT hr = mesh->CloneMeshFVF(mesh->GetOptions(), fvf, device, &clone);
    if (device)
        device->Release();
    if (FAILED(hr) || !clone)
        return;
    if (!(old & D3DFVF_DIFFUSE))
        FillColours(clone);
    ReplaceMeshes(container, clone, nullptr, fvf);
}

void AdaptForShaders(D3DMesh* container, uint32_t mask) {
    ID3DXMesh* mesh = SourceMesh(container);
    if (!mesh)
        return;
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    if (FAILED(mesh->GetDeclaration(decl)))
        return;
    const UINT before = D3DXGetDeclLength(decl);
    const bool hadColour = FindVertexElement(mesh, D3DDECLUSAGE_COLOR, 0) >= 0;
    const bool hadNormal = FindVertexElement(mesh, D3DDECLUSAGE_NORMAL, 0) >= 0;
    const bool normalMap = (mask & kMaterialNormalMap) != 0;
    AddVertexElement(decl, {0, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0});
    if (mask & kMaterialMulti)
        AddVertexElement(decl, {0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1});
    if (normalMap) {
        AddVertexElement(decl, {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0});
        AddVertexElement(decl, {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0});
        AddVertexElement(decl, {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BINORMAL, 0});
    }
    if (D3DXGetDeclLength(decl) == before)
        return;
    IDirect3DDevice9* device = nullptr;
    mesh->GetDevice(&device);
    ID3DXMesh* clone = nullptr;
    HRESULT hr = mesh->CloneMesh(mesh->GetOptions(), decl, device, &clone);
    if (device)
        device->Release();
    if (FAILED(hr) || !clone)
        return;
    if (normalMap) {
        const DWORD* adjacency = container->pAdjacency;
        if (!hadNormal && FAILED(D3DXComputeNormals(clone, adjacency)))
            quillon::log_print("D3DXComputeNormals: error.");
        if (FAILED(D3DXComputeTangent(clone, 0, 0, 0, TRUE, adjacency)))
            quillon::log_print("D3DXComputeTangent: error.");
        else
            AdjustTangentFrame(clone);
    }
    if (!hadColour)
        FillColours(clone);
    ReplaceMeshes(container, clone, decl, 0);
}

void KeepColours(D3DMesh* container, SFieldMaterialExtend& ext) {
    ID3DXMesh* mesh = container->MeshData.pMesh;
    const int offset = mesh ? FindVertexElement(mesh, D3DDECLUSAGE_COLOR, 0) : -1;
    const uint8_t* v = nullptr;
    if (offset < 0 || FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, (void**)&v)))
        return;
    const DWORD n = mesh->GetNumVertices(), stride = mesh->GetNumBytesPerVertex();
    ext.colours.reset(new uint32_t[n]);
    for (DWORD i = 0; i < n; ++i)
        ext.colours[i] = le_u32(v + size_t(i) * stride + size_t(offset));
    mesh->UnlockVertexBuffer();
}

// The second coordinate set of the subset's vertices: the first one scaled by the second layer's values.
void ScaleSecondLayer(D3DMesh* container, const CModelSubset* subset, const SFieldMaterialExtend& ext) {
    ID3DXMesh* mesh = container->MeshData.pMesh;
    if (!mesh)
        return;
    const int set0 = FindVertexElement(mesh, D3DDECLUSAGE_TEXCOORD, 0);
    const int set1 = FindVertexElement(mesh, D3DDECLUSAGE_TEXCOORD, 1);
    uint8_t* v = nullptr;
    if (set0 < 0 || set1 < 0 || FAILED(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v))))
        return;
    const DWORD n = mesh->GetNumVertices(), stride = mesh->GetNumBytesPerVertex();
    for (uint32_t i : subset->vertices) {
        if (i >= n)
            continue;
        uint8_t* p = v + size_t(i) * stride;
        put_le_f32(p + set1, le_f32(p + set0) * ext.multiValues[0]);
        put_le_f32(p + set1 + 4, le_f32(p + set0 + 4) * ext.multiValues[1]);
    }
    mesh->UnlockVertexBuffer();
}

void AddWaterSurface(D3DMesh* container, const CModelSubset* subset, FieldLoadRecord& record) {
    const bool ranged =
        std::any_of(container->attributes.begin(), container->attributes.end(),
                    [&](const D3DXATTRIBUTERANGE& r) { return r.AttribId == DWORD(subset->index); });
    if (ranged) {
        D3DXVECTOR3 mn, mx;
        const bool box = SUCCEEDED(ComputeSubsetBoundingBox(container, subset, &mn, &mx));
        record.AddWaterSubset(D3DXVECTOR3(subset->centre[0], subset->centre[1], subset->centre[2]),
                              box ? &mn.y : nullptr);
    }
    ID3DXMesh* mesh = container->MeshData.pMesh;
    const int normal = mesh ? FindVertexElement(mesh, D3DDECLUSAGE_NORMAL, 0) : -1;
    const uint8_t* v = nullptr;
    if (normal < 0 || FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, (void**)&v)))
        return;
    const DWORD n = mesh->GetNumVertices(), stride = mesh->GetNumBytesPerVertex();
    for (uint32_t i : subset->vertices) {
        if (i >= n)
            continue;
        const uint8_t* p = v + size_t(i) * stride + size_t(normal);
        const D3DXVECTOR3 candidate(le_f32(p), le_f32(p + 4), le_f32(p + 8));
        if (candidate.y > record.waterNormal.y)
            record.waterNormal = candidate;
    }
    mesh->UnlockVertexBuffer();
}

} // namespace

SFieldMaterialExtend* FieldExtendOf(CModelSubset* subset) {
    auto* data = subset ? dynamic_cast<FieldSubsetData*>(subset->owned.get()) : nullptr;
    return data ? &data->ext : nullptr;
}

HRESULT FieldMaterialSetup(CModel*, D3DFrame*, D3DMesh* container, CModelSubset* subset, void* context) {
    if (!container || !subset || subset->draw || subset->owned || container->NumMaterials == 0)
        return S_OK;
    auto* record = static_cast<FieldLoadRecord*>(context);
    const int index = subset->index;
    const LPCWSTR texturePath = TexturePath(container, index);
    const char* materialName = nullptr;
    if (index >= 0 && size_t(index) < container->materialNames.size() &&
        container->materialNames[size_t(index)])
        materialName = container->materialNames[size_t(index)]->c_str();
    const SXFileMaterialExtend& found =
        FindMaterialExtend(record ? record->extend : nullptr, materialName, texturePath);

    auto data = std::make_unique<FieldSubsetData>();
    SFieldMaterialExtend& ext = data->ext;
    static_cast<SCommonMaterialExtend&>(ext) = found;
    subset->owned = std::move(data);
    subset->kind = found.blend;
    subset->order = found.layer;
    uint32_t mask = found.flags;

    if (!D3DApplication::CanUseShaders())
        mask &= kFieldMaterialSetupWithoutPixelShaders;
    if (!D3DApplication::CanUseVertexShaders())
        mask &= kFieldMaterialSetupWithoutVertexShaders;
    if (!FieldMaterialSetupDepthHasStencil())
        mask &= ~uint32_t(kMaterialPocket | kMaterialClip);

    uint32_t collected = 0;
    if (mask & kMaterialTrans) {
        collected |= kMaterialTrans;
        subset->update = FieldTransUpdate;
        subset->draw = FieldTransDraw;
        if (container->pMaterials && DWORD(index) < container->NumMaterials)
            ext.baseAlpha = container->pMaterials[index].MatD3D.Diffuse.a;
    } else if (mask & kMaterialPocket) {
        collected |= kMaterialPocket;
        subset->kind = 1;
        subset->draw = FieldMaterialDraw;
    } else if (mask & kMaterialClip) {
        collected |= kMaterialClip;
        subset->kind = 1;
        subset->draw = FieldClipDraw;
    } else if (mask & kMaterialWater) {
        collected |= kMaterialWater;
        subset->draw = FieldMaterialDraw;
        if ((mask & kMaterialNormalMap) && (mask & kMaterialUnder))
            collected |= kMaterialUnder;
    } else {
        subset->draw = FieldMaterialDraw;
    }
    if (mask & kMaterialReflect)
        collected |= kMaterialReflect;
    if (mask & kMaterialMulti) {
        collected |= kMaterialMulti;
        if (index >= 0 && size_t(index) < container->extraTextures.size()) {
            D3DTexture*& slot = container->extraTextures[size_t(index)];
            if (D3DTexture* layer = AcquireBeside(texturePath, ext.multiName, false)) {
                if (slot)
                    slot->Release();
                slot = layer;
            }
        }
    }
    if (mask & kMaterialBump)
        collected |= kMaterialBump;
    if (mask & kMaterialNormalMap)
        collected |= kMaterialNormalMap;
    if (mask & kMaterialCubeMap) {
        collected |= kMaterialCubeMap;
        ext.cubeMap = TextureRef::Adopt(AcquireBeside(texturePath, ext.cubeMapName, true));
    }
    LoadAnimationFrames(ext, texturePath);
    ext.blend = subset->kind;

    if (D3DApplication::CanUseShaders())
        AdaptForShaders(container, mask);
    else
        AdaptFixedFunction(container, mask);
    container->ReadAttributeTable();

    if ((mask & kMaterialBump) && !ext.colours)
        KeepColours(container, ext);
    if (mask & kMaterialMulti)
        ScaleSecondLayer(container, subset, ext);
    if (record && (mask & (kMaterialReflect | kMaterialUnder)))
        AddWaterSurface(container, subset, *record);
    if (mask & kMaterialTrans) {
        ext.transThird = 2;
        if (FAILED(ComputeSubsetBoundingBox(container, subset, &ext.subsetBounds[0], &ext.subsetBounds[1]))) {
            // Without a box the subset cannot tell when it hides the camera's target: it never fades.
            mask &= ~uint32_t(kMaterialTrans);
            subset->draw = FieldMaterialDraw;
            subset->update = nullptr;
        }
    }
    subset->mask = mask;
    if (record)
        record->collectedFlags |= collected;
    return S_OK;
}

HRESULT AdjustTangentFrame(ID3DXMesh* mesh) {
    if (!mesh)
        return E_FAIL;
    const int normal = FindVertexElement(mesh, D3DDECLUSAGE_NORMAL, 0);
    const int tangent = FindVertexElement(mesh, D3DDECLUSAGE_TANGENT, 0);
    const int binormal = FindVertexElement(mesh, D3DDECLUSAGE_BINORMAL, 0);
    if (normal < 0 || tangent < 0 || binormal < 0)
        return E_FAIL;
    uint8_t* v = nullptr;
    HRESULT hr = mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
    if (FAILED(hr))
        return hr;
    const DWORD stride = mesh->GetNumBytesPerVertex();
    auto read = [](const uint8_t* p) { return D3DXVECTOR3(le_f32(p), le_f32(p + 4), le_f32(p + 8)); };
    auto write = [](uint8_t* p, const D3DXVECTOR3& value) {
        put_le_f32(p, value.x);
        put_le_f32(p + 4, value.y);
        put_le_f32(p + 8, value.z);
    };
    for (DWORD i = 0; i < mesh->GetNumVertices(); ++i) {
        uint8_t* p = v + size_t(i) * stride;
        const D3DXVECTOR3 n = read(p + normal), t = read(p + tangent);
        D3DXVECTOR3 b, turned;
        D3DXVec3Cross(&b, &t, &n);
        D3DXMATRIX turn;
        D3DXMatrixRotationAxis(&turn, &n, std::atan2(-n.z, n.x));
        D3DXVec3TransformNormal(&turned, &t, &turn);
        write(p + tangent, b);
        write(p + binormal, turned);
    }
    return mesh->UnlockVertexBuffer();
}
