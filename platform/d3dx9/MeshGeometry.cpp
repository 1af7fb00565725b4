// Per-vertex tangent frames from texture coordinates and the ray test against the faces of one attribute.
#include "platform/d3dx9/d3dx9mesh.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The locked buffers of a mesh and its element offsets; both buffers unlock when it ends.
class MeshAccess {
  public:
    MeshAccess(ID3DXBaseMesh* mesh, DWORD vertexFlags) : mesh_(mesh) {
        stride_ = mesh->GetNumBytesPerVertex();
        vertices_ = mesh->GetNumVertices();
        faces_ = mesh->GetNumFaces();
        wide_ = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
        if (FAILED(result_ = mesh->GetDeclaration(declaration_)))
            return;
        if (FAILED(result_ = mesh->LockVertexBuffer(vertexFlags, reinterpret_cast<void**>(&v_))))
            return;
        vertexLocked_ = true;
        if (FAILED(result_ = mesh->LockIndexBuffer(D3DLOCK_READONLY, (void**)&ix_)))
            return;
        indexLocked_ = true;
    }
    ~MeshAccess() {
        if (indexLocked_)
            mesh_->UnlockIndexBuffer();
        if (vertexLocked_)
            mesh_->UnlockVertexBuffer();
    }
    MeshAccess(const MeshAccess&) = delete;
    MeshAccess& operator=(const MeshAccess&) = delete;

    HRESULT result() const { return result_; }
    // The offset of the element of that usage and index, or -1.
    int Offset(BYTE usage, BYTE index) const {
        for (const D3DVERTEXELEMENT9* e = declaration_; e->Stream != 0xFF; ++e)
            if (e->Usage == usage && e->UsageIndex == index)
                return e->Offset;
        return -1;
    }
    // The three vertex numbers of a face; false when one lies outside the vertices.
    bool Face(DWORD f, DWORD k[3]) const {
        for (int j = 0; j < 3; ++j) {
            const size_t at = size_t(f) * 3 + size_t(j);
            if (wide_) {
                std::memcpy(&k[j], ix_ + at * 4, 4);
            } else {
                uint16_t n;
                std::memcpy(&n, ix_ + at * 2, 2);
                k[j] = n;
            }
            if (k[j] >= vertices_)
                return false;
        }
        return true;
    }
    template <class T> T Read(DWORD vertex, int offset) const {
        T value;
        std::memcpy(&value, v_ + size_t(vertex) * stride_ + size_t(offset), sizeof value);
        return value;
    }
    template <class T> void Write(DWORD vertex, int offset, const T& value) {
        std::memcpy(v_ + size_t(vertex) * stride_ + size_t(offset), &value, sizeof value);
    }
    DWORD vertices() const { return vertices_; }
    DWORD faces() const { return faces_; }

  private:
    ID3DXBaseMesh* mesh_;
    D3DVERTEXELEMENT9 declaration_[MAX_FVF_DECL_SIZE];
    uint8_t* v_ = nullptr;
    const uint8_t* ix_ = nullptr;
    DWORD stride_ = 0, vertices_ = 0, faces_ = 0;
    bool wide_ = false, vertexLocked_ = false, indexLocked_ = false;
    HRESULT result_ = S_OK;
};

// `v` without its part along the unit vector `n`, normalised; a fallback perpendicular when nothing is left.
D3DXVECTOR3 Orthogonal(const D3DXVECTOR3& v, const D3DXVECTOR3& n) {
    D3DXVECTOR3 t = v - n * D3DXVec3Dot(&n, &v);
    if (D3DXVec3LengthSq(&t) < 1e-12f) {
        const D3DXVECTOR3 axis = std::fabs(n.x) < 0.9f ? D3DXVECTOR3(1, 0, 0) : D3DXVECTOR3(0, 0, 1);
        t = axis - n * D3DXVec3Dot(&n, &axis);
    }
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &t);
    return out;
}

} // namespace

BOOL D3DXIntersectTri(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                      const D3DXVECTOR3* rayPosition, const D3DXVECTOR3* rayDirection, float* u, float* v,
                      float* distance) {
    const D3DXVECTOR3 e1 = *p1 - *p0, e2 = *p2 - *p0;
    D3DXVECTOR3 p, q;
    D3DXVec3Cross(&p, rayDirection, &e2);
    const float det = D3DXVec3Dot(&e1, &p);
    if (std::fabs(det) < 1e-12f || !std::isfinite(det))
        return FALSE;
    const float inv = 1.0f / det;
    const D3DXVECTOR3 t = *rayPosition - *p0;
    const float fu = D3DXVec3Dot(&t, &p) * inv;
    if (fu < 0.0f || fu > 1.0f)
        return FALSE;
    D3DXVec3Cross(&q, &t, &e1);
    const float fv = D3DXVec3Dot(rayDirection, &q) * inv;
    if (fv < 0.0f || fu + fv > 1.0f)
        return FALSE;
    const float d = D3DXVec3Dot(&e2, &q) * inv;
    if (d < 0.0f)
        return FALSE;
    if (u)
        *u = fu;
    if (v)
        *v = fv;
    if (distance)
        *distance = d;
    return TRUE;
}

HRESULT D3DXComputeTangent(ID3DXMesh* mesh, DWORD texStage, DWORD tangentIndex, DWORD binormIndex, DWORD,
                           const DWORD*) {
    if (!mesh)
        return D3DERR_INVALIDCALL;
    MeshAccess access(mesh, 0);
    if (FAILED(access.result()))
        return access.result();
    const int position = access.Offset(D3DDECLUSAGE_POSITION, 0);
    const int normal = access.Offset(D3DDECLUSAGE_NORMAL, 0);
    const int uv = access.Offset(D3DDECLUSAGE_TEXCOORD, BYTE(texStage));
    const int tangent = access.Offset(D3DDECLUSAGE_TANGENT, BYTE(tangentIndex));
    const int binormal = access.Offset(D3DDECLUSAGE_BINORMAL, BYTE(binormIndex));
    if (position < 0 || normal < 0 || uv < 0 || (tangent < 0 && binormal < 0))
        return D3DERR_INVALIDCALL;
    // Face by face the directions in which u and v grow, summed at the face's vertices.
    std::vector<D3DXVECTOR3> us(access.vertices(), D3DXVECTOR3(0, 0, 0)), vs = us;
    for (DWORD f = 0; f < access.faces(); ++f) {
        DWORD k[3];
        if (!access.Face(f, k))
            continue;
        const D3DXVECTOR3 p0 = access.Read<D3DXVECTOR3>(k[0], position);
        const D3DXVECTOR3 e1 = access.Read<D3DXVECTOR3>(k[1], position) - p0;
        const D3DXVECTOR3 e2 = access.Read<D3DXVECTOR3>(k[2], position) - p0;
        const D3DXVECTOR2 t0 = access.Read<D3DXVECTOR2>(k[0], uv);
        const D3DXVECTOR2 d1 = access.Read<D3DXVECTOR2>(k[1], uv) - t0;
        const D3DXVECTOR2 d2 = access.Read<D3DXVECTOR2>(k[2], uv) - t0;
        const float det = d1.x * d2.y - d2.x * d1.y;
        if (std::fabs(det) < 1e-20f || !std::isfinite(det))
            continue;
        const float r = 1.0f / det;
        const D3DXVECTOR3 du = (e1 * d2.y - e2 * d1.y) * r;
        const D3DXVECTOR3 dv = (e2 * d1.x - e1 * d2.x) * r;
        for (DWORD j : k) {
            us[j] += du;
            vs[j] += dv;
        }
    }
    for (DWORD i = 0; i < access.vertices(); ++i) {
        D3DXVECTOR3 n = access.Read<D3DXVECTOR3>(i, normal);
        D3DXVec3Normalize(&n, &n);
        const D3DXVECTOR3 t = Orthogonal(us[i], n);
        if (tangent >= 0)
            access.Write(i, tangent, t);
        if (binormal >= 0) {
            // The binormal follows v where the faces say so, else completes the frame.
            D3DXVECTOR3 b = vs[i] - n * D3DXVec3Dot(&n, &vs[i]) - t * D3DXVec3Dot(&t, &vs[i]);
            if (D3DXVec3LengthSq(&b) < 1e-12f)
                D3DXVec3Cross(&b, &n, &t);
            D3DXVec3Normalize(&b, &b);
            access.Write(i, binormal, b);
        }
    }
    return S_OK;
}

HRESULT D3DXIntersectSubset(ID3DXBaseMesh* mesh, DWORD attribId, const D3DXVECTOR3* rayPosition,
                            const D3DXVECTOR3* rayDirection, BOOL* hit, DWORD* faceIndex, float* u, float* v,
                            float* distance, ID3DXBuffer** allHits, DWORD* countOfHits) {
    if (!mesh || !rayPosition || !rayDirection || !hit)
        return D3DERR_INVALIDCALL;
    *hit = FALSE;
    if (allHits)
        *allHits = nullptr;
    if (countOfHits)
        *countOfHits = 0;
    ID3DXMesh* full = nullptr;
    if (FAILED(mesh->QueryInterface(IID_ID3DXMesh, reinterpret_cast<void**>(&full))) || !full)
        return D3DERR_INVALIDCALL;
    DWORD* attributes = nullptr;
    HRESULT hr = full->LockAttributeBuffer(D3DLOCK_READONLY, &attributes);
    if (FAILED(hr)) {
        full->Release();
        return hr;
    }
    MeshAccess access(mesh, D3DLOCK_READONLY);
    const int position = access.Offset(D3DDECLUSAGE_POSITION, 0);
    if (FAILED(access.result()) || position < 0) {
        full->UnlockAttributeBuffer();
        full->Release();
        return FAILED(access.result()) ? access.result() : D3DERR_INVALIDCALL;
    }
    DWORD hits = 0;
    for (DWORD f = 0; f < access.faces(); ++f) {
        DWORD k[3];
        if (attributes[f] != attribId || !access.Face(f, k))
            continue;
        const D3DXVECTOR3 a = access.Read<D3DXVECTOR3>(k[0], position);
        const D3DXVECTOR3 b = access.Read<D3DXVECTOR3>(k[1], position);
        const D3DXVECTOR3 c = access.Read<D3DXVECTOR3>(k[2], position);
        float fu = 0, fv = 0, fd = 0;
        if (!D3DXIntersectTri(&a, &b, &c, rayPosition, rayDirection, &fu, &fv, &fd))
            continue;
        ++hits;
        if (*hit && distance && fd >= *distance)
            continue;
        *hit = TRUE;
        if (faceIndex)
            *faceIndex = f;
        if (u)
            *u = fu;
        if (v)
            *v = fv;
        if (distance)
            *distance = fd;
    }
    full->UnlockAttributeBuffer();
    full->Release();
    if (countOfHits)
        *countOfHits = hits;
    return S_OK;
}
