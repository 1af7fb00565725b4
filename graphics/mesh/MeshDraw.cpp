#include "graphics/mesh/MeshDraw.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "graphics/mesh/SkinningPool.h"
#include "platform/win32/byteorder.h"
#include "qlib/HResult.h"
#include "qlib/log.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace {

void MeshDrawLogResult(const char* operation, HRESULT hr) {
    quillon::log_print("%s: %s", operation, HResultName(hr));
}

bool VertexShaders() {
    return D3DApplication::CanUseVertexShaders();
}

// A copy of `mesh` with a diffuse colour element, every colour opaque white.
HRESULT WithColours(ID3DXMesh* mesh, ID3DXMesh** out) {
    *out = nullptr;
    IDirect3DDevice9* device = nullptr;
    mesh->GetDevice(&device);
    HRESULT hr;
    if (VertexShaders()) {
        D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
        hr = mesh->GetDeclaration(decl);
        if (SUCCEEDED(hr)) {
            AddVertexElement(decl,
                             {0, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0});
            hr = mesh->CloneMesh(mesh->GetOptions(), decl, device, out);
        }
    } else {
        hr = mesh->CloneMeshFVF(mesh->GetOptions(), mesh->GetFVF() | D3DFVF_DIFFUSE, device, out);
    }
    if (device)
        device->Release();
    if (FAILED(hr))
        return hr;
    int offset = FindVertexElement(*out, D3DDECLUSAGE_COLOR, 0);
    uint8_t* v = nullptr;
    hr = (*out)->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
    if (FAILED(hr))
        return hr;
    DWORD stride = (*out)->GetNumBytesPerVertex();
    for (DWORD i = 0; i < (*out)->GetNumVertices() && offset >= 0; ++i)
        put_le_u32(v + size_t(i) * stride + offset, 0xFFFFFFFF);
    (*out)->UnlockVertexBuffer();
    return S_OK;
}

} // namespace

int FindVertexElement(ID3DXMesh* mesh, BYTE usage, BYTE usageIndex) {
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    if (!mesh || FAILED(mesh->GetDeclaration(decl)))
        return -1;
    for (int i = 0; i < MAX_FVF_DECL_SIZE; ++i) {
        if (decl[i].Stream == 0xFF && decl[i].Type == D3DDECLTYPE_UNUSED)
            break;
        if (decl[i].Usage == usage && decl[i].UsageIndex == usageIndex)
            return decl[i].Offset;
    }
    return -1;
}

HRESULT AddVertexElement(D3DVERTEXELEMENT9* declaration, const D3DVERTEXELEMENT9& element) {
    UINT n = D3DXGetDeclLength(declaration);
    for (UINT i = 0; i < n; ++i)
        if (declaration[i].Usage == element.Usage && declaration[i].UsageIndex == element.UsageIndex)
            return S_OK;
    if (n + 1 >= MAX_FVF_DECL_SIZE)
        return D3DERR_INVALIDCALL;
    D3DVERTEXELEMENT9 added = element;
    added.Offset = WORD(D3DXGetDeclVertexSize(declaration, 0));
    declaration[n] = added;
    declaration[n + 1] = D3DDECL_END();
    return S_OK;
}

HRESULT D3DMesh::SetWorldTransform(D3DFrame* frame, D3DMesh* container) {
    D3DXMATRIX world;
    if (container->pSkinInfo)
        D3DXMatrixIdentity(&world);
    else
        world = frame->combined;
    if (D3DApplication* app = D3DApplication::Get())
        app->SetTransform(D3DTS_WORLD, &world);
    return S_OK;
}

HRESULT D3DMesh::Draw(D3DObject* object, D3DFrame* frame) {
    D3DApplication* app = D3DApplication::Get();
    IDirect3DDevice9* device = app ? app->device : nullptr;
    if (!device)
        return E_FAIL;
    for (D3DFrame* f = frame; f; f = static_cast<D3DFrame*>(f->pFrameSibling)) {
        for (D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer) {
            D3DMesh* container = static_cast<D3DMesh*>(c);
            SetWorldTransform(f, container);
            SkinNow(container);
            ID3DXMesh* mesh = container->MeshData.pMesh;
            if (!mesh)
                continue;
            std::vector<DWORD> ids;
            if (container->pSkinInfo)
                for (const D3DXATTRIBUTERANGE& range : container->attributes)
                    ids.push_back(range.AttribId);
            else
                for (DWORD m = 0; m < container->NumMaterials; ++m)
                    ids.push_back(m);
            for (DWORD id : ids) {
                HRESULT hr = S_OK;
                if (container->pMaterials && id < container->NumMaterials)
                    hr = device->SetMaterial(&container->pMaterials[id].MatD3D);
                if (SUCCEEDED(hr)) {
                    D3DTexture* texture = id < container->textures.size() ? container->textures[id] : nullptr;
                    hr = device->SetTexture(0, texture ? texture->texture() : nullptr);
                    if (FAILED(hr))
                        MeshDrawLogResult("D3D_SetTexture", hr);
                }
                if (SUCCEEDED(hr))
                    hr = mesh->DrawSubset(id);
                if (FAILED(hr)) {
                    MeshDrawLogResult("D3DMesh::Draw", hr);
                    return hr;
                }
            }
        }
        if (f->pFrameFirstChild) {
            HRESULT hr = Draw(object, static_cast<D3DFrame*>(f->pFrameFirstChild));
            if (FAILED(hr))
                return hr;
        }
    }
    return S_OK;
}

HRESULT D3DObject::Render() {
    if (SkinningPending())
        WaitSkinning();
    HRESULT hr = D3DMesh::Draw(this, root);
    if (FAILED(hr))
        quillon::log_print("%s: %s", "D3DObject::Render", HResultName(hr));
    return hr;
}

HRESULT D3DMesh::SetAlpha(D3DMesh* container, int alpha) {
    if (container->pSkinInfo && SkinningPending())
        WaitSkinning();
    bool skinned = container->pSkinInfo && container->bindPose;
    ID3DXMesh* source = skinned ? container->bindPose : container->MeshData.pMesh;
    if (!source)
        return E_FAIL;
    if (FindVertexElement(source, D3DDECLUSAGE_COLOR, 0) < 0) {
        ID3DXMesh* coloured = nullptr;
        HRESULT hr = WithColours(source, &coloured);
        if (FAILED(hr))
            return hr;
        if (skinned) {
            ID3DXMesh* drawn = nullptr;
            hr = WithColours(container->MeshData.pMesh, &drawn);
            if (FAILED(hr)) {
                coloured->Release();
                return hr;
            }
            if (VertexShaders()) {
                D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
                coloured->GetDeclaration(decl);
                container->pSkinInfo->SetDeclaration(decl);
            } else {
                container->pSkinInfo->SetFVF(coloured->GetFVF());
            }
            container->bindPose->Release();
            container->bindPose = coloured;
            container->MeshData.pMesh->Release();
            container->MeshData.pMesh = drawn;
        } else {
            container->MeshData.pMesh->Release();
            container->MeshData.pMesh = coloured;
        }
        source = coloured;
        container->baseColors.assign(source->GetNumVertices(), 0xFFFFFFFF);
    }
    int c = std::clamp(alpha, 0, 255);
    int offset = FindVertexElement(source, D3DDECLUSAGE_COLOR, 0);
    if (alpha == container->alpha || offset < 0) {
        container->alpha = c;
        return S_OK;
    }
    uint8_t* v = nullptr;
    HRESULT hr = source->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
    if (FAILED(hr))
        return hr;
    DWORD stride = source->GetNumBytesPerVertex();
    DWORD count = source->GetNumVertices();
    if (container->baseColors.size() != count) {
        container->baseColors.resize(count);
        for (DWORD i = 0; i < count; ++i)
            container->baseColors[i] = le_u32(v + size_t(i) * stride + offset);
    }
    for (DWORD i = 0; i < count; ++i) {
        DWORD base = container->baseColors[i];
        DWORD a = ((base >> 24) * DWORD(c)) / 255;
        put_le_u32(v + size_t(i) * stride + offset, (a << 24) | (base & 0x00FFFFFF));
    }
    source->UnlockVertexBuffer();
    container->alpha = c;
    return S_OK;
}

int SetAlphaCallback(D3DObject*, D3DFrame*, D3DMesh* container, void* alpha) {
    return SUCCEEDED(D3DMesh::SetAlpha(container, *static_cast<int*>(alpha))) ? 1 : 0;
}

HRESULT ComputeMeshBoundingBox(ID3DXMesh* mesh, D3DXVECTOR3* min, D3DXVECTOR3* max,
                               const D3DXMATRIX* matrix) {
    if (!mesh || !min || !max)
        return E_INVALIDARG;
    uint8_t* v = nullptr;
    HRESULT hr = mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v));
    if (FAILED(hr))
        return hr;
    DWORD stride = mesh->GetNumBytesPerVertex();
    DWORD count = mesh->GetNumVertices();
    if (!matrix) {
        hr = D3DXComputeBoundingBox(reinterpret_cast<const D3DXVECTOR3*>(v), count, stride, min, max);
    } else {
        *min = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
        *max = D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
        for (DWORD i = 0; i < count; ++i) {
            D3DXVECTOR3 p, t;
            std::memcpy(&p, v + size_t(i) * stride, sizeof p);
            D3DXVec3TransformCoord(&t, &p, matrix);
            min->x = std::min(min->x, t.x);
            min->y = std::min(min->y, t.y);
            min->z = std::min(min->z, t.z);
            max->x = std::max(max->x, t.x);
            max->y = std::max(max->y, t.y);
            max->z = std::max(max->z, t.z);
        }
    }
    mesh->UnlockVertexBuffer();
    return hr;
}

HRESULT ComputeBoundingBoxMesh(D3DFrame* frame, D3DXVECTOR3* min, D3DXVECTOR3* max) {
    if (SkinningPending())
        WaitSkinning();
    D3DApplication* app = D3DApplication::Get();
    for (D3DFrame* f = frame; f; f = static_cast<D3DFrame*>(f->pFrameSibling)) {
        for (D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer) {
            if (SkinningPending())
                WaitSkinning();
            D3DMesh* container = static_cast<D3DMesh*>(c);
            D3DXVECTOR3 low, high;
            HRESULT hr = ComputeMeshBoundingBox(container->MeshData.pMesh, &low, &high, nullptr);
            if (FAILED(hr))
                return hr;
            D3DXVECTOR3 corners[2] = {low, high};
            if (SUCCEEDED(D3DMesh::SetWorldTransform(f, container)) &&
                SUCCEEDED(D3DMesh::SkinNow(container)) && app) {
                D3DXMATRIX world(app->world);
                D3DXVec3TransformCoord(&corners[0], &low, &world);
                D3DXVec3TransformCoord(&corners[1], &high, &world);
            } else if (quillon::g_debugLogSwitch) {
                WriteLogLineMB(0, "ComputeBoundingBoxMesh: warning.", true);
            }
            for (const D3DXVECTOR3& p : corners) {
                min->x = std::min(min->x, p.x);
                min->y = std::min(min->y, p.y);
                min->z = std::min(min->z, p.z);
                max->x = std::max(max->x, p.x);
                max->y = std::max(max->y, p.y);
                max->z = std::max(max->z, p.z);
            }
        }
        if (f->pFrameFirstChild) {
            HRESULT hr = ComputeBoundingBoxMesh(static_cast<D3DFrame*>(f->pFrameFirstChild), min, max);
            if (FAILED(hr))
                return hr;
        }
    }
    return S_OK;
}

int FindMaterialCallback(D3DObject*, D3DFrame*, D3DMesh* container, void* user) {
    MaterialQuery* query = static_cast<MaterialQuery*>(user);
    if (container->materialNames.empty())
        return 1;
    for (size_t i = 0; i < container->materialNames.size(); ++i) {
        const char* name = container->materialNames[i] ? container->materialNames[i]->c_str() : "";
        if (lstrcmpiA(name, query->name.c_str()) == 0) {
            query->index = int(i);
            query->containers.push_back(container);
            break;
        }
    }
    return 1;
}
