// One mesh from a whole X file (every mesh placed by its frames and merged, materials in file order), and
// vertex normals computed from the faces.
#include "platform/d3dx9/MeshLoader.h"
#include "platform/d3dx9/d3dx9mesh.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Piece {
    ID3DXMesh* mesh;
    std::vector<D3DXMATERIAL> materials;
    std::vector<std::string> textures; // "" = none
    D3DXFRAME* frame;
};

// Frames and containers as plain records; the meshes and materials are kept for the merge.
struct Gather final : ID3DXAllocateHierarchy {
    std::vector<Piece> pieces;

    HRESULT CreateFrame(LPCSTR name, D3DXFRAME** frame) override {
        auto* f = new D3DXFRAME{};
        f->Name = name ? strdup(name) : nullptr;
        D3DXMatrixIdentity(&f->TransformationMatrix);
        *frame = f;
        return S_OK;
    }
    HRESULT CreateMeshContainer(LPCSTR, const D3DXMESHDATA* data, const D3DXMATERIAL* materials,
                                const D3DXEFFECTINSTANCE*, DWORD count, const DWORD*, ID3DXSkinInfo*,
                                D3DXMESHCONTAINER** out) override {
        if (!data || data->Type != D3DXMESHTYPE_MESH || !data->pMesh)
            return E_FAIL;
        auto* c = new D3DXMESHCONTAINER{};
        c->MeshData = *data;
        data->pMesh->AddRef();
        Piece piece{data->pMesh, {}, {}, nullptr};
        for (DWORD i = 0; i < count; ++i) {
            piece.materials.push_back(materials[i]);
            piece.textures.push_back(materials[i].pTextureFilename ? materials[i].pTextureFilename : "");
        }
        data->pMesh->AddRef();
        pieces.push_back(std::move(piece));
        c->Name = reinterpret_cast<LPSTR>(pieces.size()); // the piece number, from 1
        *out = c;
        return S_OK;
    }
    HRESULT DestroyFrame(D3DXFRAME* frame) override {
        std::free(frame->Name);
        delete frame;
        return S_OK;
    }
    HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* c) override {
        c->MeshData.pMesh->Release();
        delete c;
        return S_OK;
    }
    ~Gather() {
        for (Piece& p : pieces)
            p.mesh->Release();
    }
};

// Combined frame matrices, written into each piece as the matrix it is placed by.
void MeshMergePlace(D3DXFRAME* frame, const D3DXMATRIX& parent, Gather& gather,
                    std::vector<D3DXMATRIX>& placement) {
    for (; frame; frame = frame->pFrameSibling) {
        D3DXMATRIX combined = frame->TransformationMatrix * parent;
        for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
            size_t piece = reinterpret_cast<size_t>(c->Name) - 1;
            if (piece < placement.size())
                placement[piece] = combined;
        }
        MeshMergePlace(frame->pFrameFirstChild, combined, gather, placement);
    }
}

} // namespace

HRESULT D3DXLoadMeshFromXInMemory(LPCVOID memory, DWORD size, DWORD options, IDirect3DDevice9* device,
                                  ID3DXBuffer** adjacency, ID3DXBuffer** materials, ID3DXBuffer** effects,
                                  DWORD* materialCount, ID3DXMesh** mesh) {
    if (!mesh)
        return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    if (adjacency)
        *adjacency = nullptr;
    if (materials)
        *materials = nullptr;
    if (effects)
        *effects = nullptr;
    if (materialCount)
        *materialCount = 0;
    Gather gather;
    D3DXFRAME* root = nullptr;
    HRESULT hr = meshload::LoadHierarchy(memory, size, options, device, &gather, nullptr, nullptr, &root);
    if (FAILED(hr))
        return hr;
    std::vector<D3DXMATRIX> placement(gather.pieces.size());
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    std::fill(placement.begin(), placement.end(), identity);
    MeshMergePlace(root, identity, gather, placement);
    D3DXFrameDestroy(root, &gather);
    if (gather.pieces.empty())
        return D3DXERR_LOADEDMESHASNODATA;

    // Every piece in the first one's layout.
    const DWORD fvf = gather.pieces[0].mesh->GetFVF();
    std::vector<ID3DXMesh*> parts;
    DWORD vertices = 0, faces = 0;
    for (Piece& p : gather.pieces) {
        ID3DXMesh* part = nullptr;
        hr = p.mesh->CloneMeshFVF(p.mesh->GetOptions() & ~D3DXMESH_32BIT, fvf, device, &part);
        if (FAILED(hr))
            break;
        parts.push_back(part);
        vertices += part->GetNumVertices();
        faces += part->GetNumFaces();
    }
    ID3DXMesh* merged = nullptr;
    if (SUCCEEDED(hr))
        hr = D3DXCreateMeshFVF(faces, vertices,
                               (options & ~D3DXMESH_32BIT) | (vertices > 0xFFFF ? D3DXMESH_32BIT : 0), fvf,
                               device, &merged);
    if (SUCCEEDED(hr)) {
        const DWORD stride = merged->GetNumBytesPerVertex();
        const bool wide = (merged->GetOptions() & D3DXMESH_32BIT) != 0;
        const bool normals = (fvf & D3DFVF_NORMAL) != 0 && (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZ;
        uint8_t* v = nullptr;
        uint8_t* ix = nullptr;
        DWORD* attributes = nullptr;
        merged->LockVertexBuffer(0, (void**)&v);
        merged->LockIndexBuffer(0, (void**)&ix);
        merged->LockAttributeBuffer(0, &attributes);
        DWORD vertexBase = 0, faceBase = 0, materialBase = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
            ID3DXMesh* part = parts[i];
            const uint8_t* pv = nullptr;
            const uint16_t* pi = nullptr;
            DWORD* pa = nullptr;
            part->LockVertexBuffer(D3DLOCK_READONLY, (void**)&pv);
            for (DWORD k = 0; k < part->GetNumVertices(); ++k) {
                uint8_t* out = v + size_t(vertexBase + k) * stride;
                std::memcpy(out, pv + size_t(k) * stride, stride);
                D3DXVECTOR3 p, moved;
                std::memcpy(&p, out, 12);
                D3DXVec3TransformCoord(&moved, &p, &placement[i]);
                std::memcpy(out, &moved, 12);
                if (normals) {
                    std::memcpy(&p, out + 12, 12);
                    D3DXVec3TransformNormal(&moved, &p, &placement[i]);
                    D3DXVec3Normalize(&moved, &moved);
                    std::memcpy(out + 12, &moved, 12);
                }
            }
            part->UnlockVertexBuffer();
            part->LockIndexBuffer(D3DLOCK_READONLY, (void**)&pi);
            part->LockAttributeBuffer(0, &pa);
            for (DWORD f = 0; f < part->GetNumFaces(); ++f) {
                for (int k = 0; k < 3; ++k) {
                    const DWORD index = vertexBase + pi[f * 3 + DWORD(k)];
                    if (wide)
                        std::memcpy(ix + (size_t(faceBase + f) * 3 + size_t(k)) * 4, &index, 4);
                    else {
                        const uint16_t narrow = uint16_t(index);
                        std::memcpy(ix + (size_t(faceBase + f) * 3 + size_t(k)) * 2, &narrow, 2);
                    }
                }
                attributes[faceBase + f] = materialBase + pa[f];
            }
            part->UnlockAttributeBuffer();
            part->UnlockIndexBuffer();
            vertexBase += part->GetNumVertices();
            faceBase += part->GetNumFaces();
            materialBase += DWORD(gather.pieces[i].materials.size());
        }
        std::vector<D3DXATTRIBUTERANGE> table;
        for (DWORD f = 0; f < faces; ++f) {
            if (table.empty() || table.back().AttribId != attributes[f])
                table.push_back({attributes[f], f, 0, 0, vertices});
            ++table.back().FaceCount;
        }
        merged->UnlockAttributeBuffer();
        merged->UnlockIndexBuffer();
        merged->UnlockVertexBuffer();
        hr = merged->SetAttributeTable(table.data(), DWORD(table.size()));
    }
    for (ID3DXMesh* part : parts)
        part->Release();
    if (SUCCEEDED(hr) && materials) {
        // The materials, then their texture names, which the materials point at.
        size_t count = 0, names = 0;
        for (const Piece& p : gather.pieces) {
            count += p.materials.size();
            for (const std::string& t : p.textures)
                names += t.empty() ? 0 : t.size() + 1;
        }
        hr = D3DXCreateBuffer(DWORD(std::max<size_t>(1, count * sizeof(D3DXMATERIAL) + names)), materials);
        if (SUCCEEDED(hr)) {
            auto* out = static_cast<D3DXMATERIAL*>((*materials)->GetBufferPointer());
            char* text = reinterpret_cast<char*>(out + count);
            for (const Piece& p : gather.pieces)
                for (size_t i = 0; i < p.materials.size(); ++i, ++out) {
                    *out = p.materials[i];
                    out->pTextureFilename = nullptr;
                    if (!p.textures[i].empty()) {
                        std::memcpy(text, p.textures[i].c_str(), p.textures[i].size() + 1);
                        out->pTextureFilename = text;
                        text += p.textures[i].size() + 1;
                    }
                }
            if (materialCount)
                *materialCount = DWORD(count);
        }
    }
    if (SUCCEEDED(hr) && adjacency) {
        hr = D3DXCreateBuffer(faces * 3 * sizeof(DWORD), adjacency);
        if (SUCCEEDED(hr))
            hr = merged->GenerateAdjacency(0.0f, static_cast<DWORD*>((*adjacency)->GetBufferPointer()));
    }
    if (FAILED(hr)) {
        if (merged)
            merged->Release();
        if (materials && *materials) {
            (*materials)->Release();
            *materials = nullptr;
        }
        if (adjacency && *adjacency) {
            (*adjacency)->Release();
            *adjacency = nullptr;
        }
        return hr;
    }
    *mesh = merged;
    return S_OK;
}

HRESULT D3DXComputeNormals(ID3DXBaseMesh* mesh, const DWORD*) {
    if (!mesh)
        return D3DERR_INVALIDCALL;
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    HRESULT hr = mesh->GetDeclaration(decl);
    if (FAILED(hr))
        return hr;
    int position = -1, normal = -1;
    for (const D3DVERTEXELEMENT9* e = decl; e->Stream != 0xFF; ++e) {
        if (e->Usage == D3DDECLUSAGE_POSITION && e->UsageIndex == 0)
            position = e->Offset;
        if (e->Usage == D3DDECLUSAGE_NORMAL && e->UsageIndex == 0)
            normal = e->Offset;
    }
    if (position < 0 || normal < 0)
        return D3DERR_INVALIDCALL;
    const DWORD stride = mesh->GetNumBytesPerVertex(), vertices = mesh->GetNumVertices();
    const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    uint8_t* v = nullptr;
    const uint8_t* ix = nullptr;
    if (FAILED(hr = mesh->LockVertexBuffer(0, (void**)&v)))
        return hr;
    if (FAILED(hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, (void**)&ix))) {
        mesh->UnlockVertexBuffer();
        return hr;
    }
    std::vector<D3DXVECTOR3> sums(vertices, D3DXVECTOR3(0, 0, 0));
    auto at = [&](DWORD i) {
        D3DXVECTOR3 p;
        std::memcpy(&p, v + size_t(i) * stride + size_t(position), 12);
        return p;
    };
    for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) {
        DWORD k[3];
        for (int j = 0; j < 3; ++j) {
            if (wide)
                std::memcpy(&k[j], ix + (size_t(f) * 3 + size_t(j)) * 4, 4);
            else {
                uint16_t n;
                std::memcpy(&n, ix + (size_t(f) * 3 + size_t(j)) * 2, 2);
                k[j] = n;
            }
        }
        if (k[0] >= vertices || k[1] >= vertices || k[2] >= vertices)
            continue;
        const D3DXVECTOR3 a = at(k[0]), b = at(k[1]), c = at(k[2]);
        D3DXVECTOR3 e1 = b - a, e2 = c - a, n;
        D3DXVec3Cross(&n, &e1, &e2); // area-weighted
        for (DWORD j : k)
            sums[j] = sums[j] + n;
    }
    for (DWORD i = 0; i < vertices; ++i) {
        D3DXVECTOR3 n;
        D3DXVec3Normalize(&n, &sums[i]);
        std::memcpy(v + size_t(i) * stride + size_t(normal), &n, 12);
    }
    mesh->UnlockIndexBuffer();
    mesh->UnlockVertexBuffer();
    return S_OK;
}
