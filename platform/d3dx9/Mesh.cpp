// ID3DXMesh: vertices, indices and face attributes in system memory; the device's vertex and index buffers
// are made and refilled when a subset is drawn after a change, so that CPU work (skinning on other threads)
// never touches the device.
#include "platform/d3dx9/d3dx9mesh.h"
#include "platform/win32/comobject.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <new>
#include <unordered_map>
#include <vector>

const IID IID_ID3DXBaseMesh = {0x7ED943DD, 0x52E8, 0x40B5, {0xA8, 0xD8, 0x76, 0x68, 0x5C, 0x40, 0x63, 0x30}};
const IID IID_ID3DXMesh = {0x4020E5C2, 0x1403, 0x4929, {0x88, 0x3F, 0xE2, 0xE8, 0x49, 0xFA, 0xC1, 0x95}};

UINT MeshDeclTypeSize(BYTE type);

namespace {

class Mesh final : public ComObject<ID3DXMesh, IID_ID3DXMesh, IID_ID3DXBaseMesh> {
  public:
    Mesh(IDirect3DDevice9* device, DWORD options, DWORD faces, DWORD vertices, const D3DVERTEXELEMENT9* decl,
         DWORD fvf)
        : device_(device), options_(options), fvf_(fvf), faces_(faces), vertices_(vertices) {
        UINT n = D3DXGetDeclLength(decl);
        decl_.assign(decl, decl + n);
        decl_.push_back(D3DDECL_END());
        stride_ = D3DXGetDeclVertexSize(decl, 0);
        vertexData_.assign(size_t(stride_) * vertices, 0);
        indexData_.assign(size_t(faces) * 3 * IndexSize(), 0);
        attributes_.assign(faces, 0);
        if (device_)
            device_->AddRef();
    }
    ~Mesh() override {
        ReleaseDeviceCopies();
        if (device_)
            device_->Release();
    }

    HRESULT DrawSubset(DWORD attribId) override;
    DWORD GetNumFaces() override { return faces_; }
    DWORD GetNumVertices() override { return vertices_; }
    DWORD GetFVF() override { return fvf_; }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) override {
        if (!declaration)
            return D3DERR_INVALIDCALL;
        std::copy(decl_.begin(), decl_.end(), declaration);
        return D3D_OK;
    }
    DWORD GetNumBytesPerVertex() override { return stride_; }
    DWORD GetOptions() override { return options_; }
    HRESULT GetDevice(IDirect3DDevice9** device) override {
        if (!device)
            return D3DERR_INVALIDCALL;
        *device = device_;
        if (device_)
            device_->AddRef();
        return D3D_OK;
    }
    HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** clone) override {
        D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
        if (FAILED(D3DXDeclaratorFromFVF(fvf, decl)))
            return D3DERR_INVALIDCALL;
        return Clone(options, decl, fvf, device, clone);
    }
    HRESULT CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                      ID3DXMesh** clone) override {
        if (!declaration)
            return D3DERR_INVALIDCALL;
        DWORD fvf = 0;
        if (FAILED(D3DXFVFFromDeclarator(declaration, &fvf)))
            fvf = 0;
        return Clone(options, declaration, fvf, device, clone);
    }
    HRESULT LockVertexBuffer(DWORD flags, LPVOID* data) override {
        if (!data)
            return D3DERR_INVALIDCALL;
        *data = vertexData_.data();
        if (!(flags & D3DLOCK_READONLY))
            vertexDirty_ = true;
        return D3D_OK;
    }
    HRESULT UnlockVertexBuffer() override { return D3D_OK; }
    HRESULT LockIndexBuffer(DWORD flags, LPVOID* data) override {
        if (!data)
            return D3DERR_INVALIDCALL;
        *data = indexData_.data();
        if (!(flags & D3DLOCK_READONLY))
            indexDirty_ = true;
        return D3D_OK;
    }
    HRESULT UnlockIndexBuffer() override { return D3D_OK; }
    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) override {
        if (!size)
            return D3DERR_INVALIDCALL;
        if (!table) {
            *size = DWORD(table_.size());
            return D3D_OK;
        }
        DWORD n = std::min<DWORD>(*size, DWORD(table_.size()));
        std::copy(table_.begin(), table_.begin() + n, table);
        *size = n;
        return D3D_OK;
    }
    HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) override;
    HRESULT LockAttributeBuffer(DWORD, DWORD** data) override {
        if (!data)
            return D3DERR_INVALIDCALL;
        *data = attributes_.data();
        return D3D_OK;
    }
    HRESULT UnlockAttributeBuffer() override { return D3D_OK; }
    HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size) override {
        if (size && !table)
            return D3DERR_INVALIDCALL;
        for (DWORD i = 0; i < size; ++i)
            if (uint64_t(table[i].FaceStart) + table[i].FaceCount > faces_ ||
                uint64_t(table[i].VertexStart) + table[i].VertexCount > vertices_)
                return D3DERR_INVALIDCALL;
        table_.assign(table, table + size);
        return D3D_OK;
    }

    void DropDeviceBuffers() {
        ReleaseDeviceCopies();
        vertexDirty_ = true;
        indexDirty_ = true;
    }

  private:
    size_t IndexSize() const { return (options_ & D3DXMESH_32BIT) ? 4 : 2; }
    DWORD Index(size_t i) const {
        const uint8_t* p = indexData_.data() + i * IndexSize();
        if (IndexSize() == 4)
            return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
        return DWORD(p[0]) | (DWORD(p[1]) << 8);
    }
    void SetIndex(size_t i, DWORD value) {
        uint8_t* p = indexData_.data() + i * IndexSize();
        p[0] = uint8_t(value);
        p[1] = uint8_t(value >> 8);
        if (IndexSize() == 4) {
            p[2] = uint8_t(value >> 16);
            p[3] = uint8_t(value >> 24);
        }
    }

    HRESULT Clone(DWORD options, const D3DVERTEXELEMENT9* decl, DWORD fvf, IDirect3DDevice9* device,
                  ID3DXMesh** clone);
    HRESULT Upload();
    void ReleaseDeviceCopies() {
        if (vb_)
            vb_->Release();
        if (ib_)
            ib_->Release();
        if (vdecl_)
            vdecl_->Release();
        vb_ = nullptr;
        ib_ = nullptr;
        vdecl_ = nullptr;
    }
    HRESULT DrawRange(DWORD faceStart, DWORD faceCount);

    IDirect3DDevice9* device_;
    DWORD options_;
    DWORD fvf_;
    DWORD faces_;
    DWORD vertices_;
    std::vector<D3DVERTEXELEMENT9> decl_;
    DWORD stride_ = 0;
    std::vector<uint8_t> vertexData_;
    std::vector<uint8_t> indexData_;
    std::vector<DWORD> attributes_;
    std::vector<D3DXATTRIBUTERANGE> table_;
    // The device's copies, made and refilled on the window thread when drawn after a change.
    IDirect3DVertexBuffer9* vb_ = nullptr;
    IDirect3DIndexBuffer9* ib_ = nullptr;
    IDirect3DVertexDeclaration9* vdecl_ = nullptr;
    std::atomic<bool> vertexDirty_{true};
    std::atomic<bool> indexDirty_{true};
};

HRESULT Mesh::Upload() {
    if (!device_)
        return D3DERR_INVALIDCALL;
    HRESULT hr;
    if (!vb_) {
        hr = device_->CreateVertexBuffer(UINT(vertexData_.size()), D3DUSAGE_WRITEONLY, fvf_, D3DPOOL_MANAGED,
                                         &vb_, nullptr);
        if (FAILED(hr))
            return hr;
        vertexDirty_ = true;
    }
    if (!ib_) {
        hr = device_->CreateIndexBuffer(UINT(indexData_.size()), D3DUSAGE_WRITEONLY,
                                        IndexSize() == 4 ? D3DFMT_INDEX32 : D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                        &ib_, nullptr);
        if (FAILED(hr))
            return hr;
        indexDirty_ = true;
    }
    if (!fvf_ && !vdecl_) {
        hr = device_->CreateVertexDeclaration(decl_.data(), &vdecl_);
        if (FAILED(hr))
            return hr;
    }
    void* p = nullptr;
    if (vertexDirty_.exchange(false)) {
        hr = vb_->Lock(0, 0, &p, 0);
        if (FAILED(hr)) {
            vertexDirty_ = true;
            return hr;
        }
        std::memcpy(p, vertexData_.data(), vertexData_.size());
        vb_->Unlock();
    }
    if (indexDirty_.exchange(false)) {
        hr = ib_->Lock(0, 0, &p, 0);
        if (FAILED(hr)) {
            indexDirty_ = true;
            return hr;
        }
        std::memcpy(p, indexData_.data(), indexData_.size());
        ib_->Unlock();
    }
    return D3D_OK;
}

HRESULT Mesh::DrawRange(DWORD faceStart, DWORD faceCount) {
    DWORD low = 0xFFFFFFFF, high = 0;
    for (size_t i = size_t(faceStart) * 3; i < (size_t(faceStart) + faceCount) * 3; ++i) {
        DWORD v = Index(i);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    if (high >= vertices_)
        return D3DERR_INVALIDCALL;
    return device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, low, high - low + 1, faceStart * 3,
                                         faceCount);
}

HRESULT Mesh::DrawSubset(DWORD attribId) {
    if (faces_ == 0 || vertices_ == 0)
        return D3D_OK;
    HRESULT hr = Upload();
    if (FAILED(hr))
        return hr;
    hr = device_->SetStreamSource(0, vb_, 0, stride_);
    if (SUCCEEDED(hr))
        hr = device_->SetIndices(ib_);
    if (SUCCEEDED(hr))
        hr = fvf_ ? device_->SetFVF(fvf_) : device_->SetVertexDeclaration(vdecl_);
    if (FAILED(hr))
        return hr;
    if (!table_.empty()) {
        for (const D3DXATTRIBUTERANGE& range : table_) {
            if (range.AttribId != attribId || range.FaceCount == 0)
                continue;
            hr = device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, range.VertexStart, range.VertexCount,
                                               range.FaceStart * 3, range.FaceCount);
            if (FAILED(hr))
                return hr;
        }
        return D3D_OK;
    }
    // Without a table: each run of faces with the attribute.
    for (DWORD f = 0; f < faces_;) {
        if (attributes_[f] != attribId) {
            ++f;
            continue;
        }
        DWORD start = f;
        while (f < faces_ && attributes_[f] == attribId)
            ++f;
        hr = DrawRange(start, f - start);
        if (FAILED(hr))
            return hr;
    }
    return D3D_OK;
}

HRESULT Mesh::Clone(DWORD options, const D3DVERTEXELEMENT9* decl, DWORD fvf, IDirect3DDevice9* device,
                    ID3DXMesh** clone) {
    if (!clone)
        return D3DERR_INVALIDCALL;
    *clone = nullptr;
    if (!(options & D3DXMESH_32BIT) && vertices_ > 0x10000)
        return D3DERR_INVALIDCALL;
    Mesh* copy = new (std::nothrow) Mesh(device ? device : device_, options, faces_, vertices_, decl, fvf);
    if (!copy)
        return E_OUTOFMEMORY;
    // Elements present in both layouts are copied; new ones start as zeros.
    for (size_t e = 0; e + 1 < copy->decl_.size(); ++e) {
        const D3DVERTEXELEMENT9& to = copy->decl_[e];
        for (size_t s = 0; s + 1 < decl_.size(); ++s) {
            const D3DVERTEXELEMENT9& from = decl_[s];
            if (from.Usage != to.Usage || from.UsageIndex != to.UsageIndex || from.Stream != to.Stream)
                continue;
            UINT bytes = std::min(MeshDeclTypeSize(from.Type), MeshDeclTypeSize(to.Type));
            if (from.Type != to.Type && !(from.Type <= D3DDECLTYPE_FLOAT4 && to.Type <= D3DDECLTYPE_FLOAT4))
                break;
            for (DWORD v = 0; v < vertices_; ++v)
                std::memcpy(copy->vertexData_.data() + size_t(v) * copy->stride_ + to.Offset,
                            vertexData_.data() + size_t(v) * stride_ + from.Offset, bytes);
            break;
        }
    }
    for (size_t i = 0; i < size_t(faces_) * 3; ++i)
        copy->SetIndex(i, Index(i));
    copy->attributes_ = attributes_;
    copy->table_ = table_;
    *clone = copy;
    return D3D_OK;
}

HRESULT Mesh::GenerateAdjacency(float epsilon, DWORD* adjacency) {
    if (!adjacency)
        return D3DERR_INVALIDCALL;
    // Vertices at one position share a representative.
    std::vector<DWORD> rep(vertices_);
    auto position = [&](DWORD v) {
        const float* p = reinterpret_cast<const float*>(vertexData_.data() + size_t(v) * stride_);
        return D3DXVECTOR3(p[0], p[1], p[2]);
    };
    if (epsilon <= 0) {
        struct Key {
            float x, y, z;
            bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
        };
        struct Hash {
            size_t operator()(const Key& k) const {
                uint32_t b[3];
                std::memcpy(b, &k, 12);
                return (size_t(b[0]) * 73856093u) ^ (size_t(b[1]) * 19349663u) ^ (size_t(b[2]) * 83492791u);
            }
        };
        std::unordered_map<Key, DWORD, Hash> seen;
        for (DWORD v = 0; v < vertices_; ++v) {
            D3DXVECTOR3 p = position(v);
            rep[v] = seen.emplace(Key{p.x + 0.0f, p.y + 0.0f, p.z + 0.0f}, v).first->second;
        }
    } else {
        for (DWORD v = 0; v < vertices_; ++v) {
            rep[v] = v;
            D3DXVECTOR3 p = position(v);
            for (DWORD u = 0; u < v; ++u) {
                D3DXVECTOR3 q = position(u);
                if (std::abs(p.x - q.x) <= epsilon && std::abs(p.y - q.y) <= epsilon &&
                    std::abs(p.z - q.z) <= epsilon) {
                    rep[v] = rep[u];
                    break;
                }
            }
        }
    }
    std::map<std::pair<DWORD, DWORD>, std::vector<DWORD>> edges;
    for (DWORD f = 0; f < faces_; ++f) {
        for (int e = 0; e < 3; ++e) {
            DWORD a = Index(size_t(f) * 3 + e), b = Index(size_t(f) * 3 + (e + 1) % 3);
            if (a >= vertices_ || b >= vertices_)
                return D3DERR_INVALIDCALL;
            a = rep[a];
            b = rep[b];
            edges[{std::min(a, b), std::max(a, b)}].push_back(f);
        }
    }
    for (DWORD f = 0; f < faces_; ++f) {
        for (int e = 0; e < 3; ++e) {
            DWORD a = rep[Index(size_t(f) * 3 + e)], b = rep[Index(size_t(f) * 3 + (e + 1) % 3)];
            DWORD neighbour = 0xFFFFFFFF;
            for (DWORD other : edges[{std::min(a, b), std::max(a, b)}]) {
                if (other != f) {
                    neighbour = other;
                    break;
                }
            }
            adjacency[size_t(f) * 3 + e] = neighbour;
        }
    }
    return D3D_OK;
}

HRESULT CreateMesh(DWORD faces, DWORD vertices, DWORD options, const D3DVERTEXELEMENT9* decl, DWORD fvf,
                   IDirect3DDevice9* device, ID3DXMesh** mesh) {
    if (!mesh || !decl)
        return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    if (faces == 0 || vertices == 0 || D3DXGetDeclVertexSize(decl, 0) == 0)
        return D3DERR_INVALIDCALL;
    if (!(options & D3DXMESH_32BIT) && vertices > 0x10000)
        return D3DERR_INVALIDCALL;
    if (uint64_t(faces) * 3 > 0x40000000u ||
        uint64_t(vertices) * D3DXGetDeclVertexSize(decl, 0) > 0x40000000u)
        return E_OUTOFMEMORY;
    Mesh* created = new (std::nothrow) Mesh(device, options, faces, vertices, decl, fvf);
    if (!created)
        return E_OUTOFMEMORY;
    *mesh = created;
    return D3D_OK;
}

} // namespace

void D3DXMeshDropDeviceBuffers(ID3DXMesh* mesh) {
    ID3DXMesh* ours = nullptr;
    if (mesh && SUCCEEDED(mesh->QueryInterface(IID_ID3DXMesh, reinterpret_cast<void**>(&ours)))) {
        static_cast<Mesh*>(ours)->DropDeviceBuffers();
        ours->Release();
    }
}

HRESULT D3DXCreateMeshFVF(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                          ID3DXMesh** mesh) {
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    if (FAILED(D3DXDeclaratorFromFVF(fvf, decl)))
        return D3DERR_INVALIDCALL;
    return CreateMesh(faces, vertices, options, decl, fvf, device, mesh);
}

HRESULT D3DXCreateMesh(DWORD faces, DWORD vertices, DWORD options, const D3DVERTEXELEMENT9* declaration,
                       IDirect3DDevice9* device, ID3DXMesh** mesh) {
    DWORD fvf = 0;
    if (declaration && FAILED(D3DXFVFFromDeclarator(declaration, &fvf)))
        fvf = 0;
    return CreateMesh(faces, vertices, options, declaration, fvf, device, mesh);
}
