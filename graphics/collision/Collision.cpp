#include "graphics/collision/Collision.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "qlib/File.h"
#include "qlib/HResult.h"
#include "qlib/log.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

const char* g_operation = "";

void Say(const char* message) {
    quillon::log_print("Collision: %s: %s", g_operation, message);
}

std::vector<Collision*>& List() {
    static std::vector<Collision*> list;
    return list;
}

constexpr float kCollisionTwoPi = 6.2831854820251465f;

float CollisionAngle(const D3DXVECTOR3& v) {
    float a = std::atan2(v.z, v.x);
    while (a < 0)
        a += kCollisionTwoPi;
    return std::fmod(a, kCollisionTwoPi);
}

D3DXVECTOR3 Normalized(const D3DXVECTOR3& v) {
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

// The horizontal unit vector from a to b.
D3DXVECTOR3 Toward(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return Normalized(D3DXVECTOR3(b.x - a.x, 0, b.z - a.z));
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 out;
    D3DXVec3Cross(&out, &a, &b);
    return out;
}

float CollisionDot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The offset of the vertex element of a usage in the mesh's vertices, or -1.
int ElementOffset(ID3DXMesh* mesh, BYTE usage) {
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    if (FAILED(mesh->GetDeclaration(decl)))
        return -1;
    for (const D3DVERTEXELEMENT9* e = decl; e->Stream != 0xFF; ++e)
        if (e->Usage == usage && e->UsageIndex == 0)
            return e->Offset;
    return -1;
}

HRESULT CopyElement(ID3DXMesh* mesh, BYTE usage, std::vector<D3DXVECTOR3>& out) {
    const int offset = ElementOffset(mesh, usage);
    if (offset < 0)
        return E_FAIL;
    const uint8_t* data = nullptr;
    HRESULT hr = mesh->LockVertexBuffer(D3DLOCK_READONLY, (void**)&data);
    if (FAILED(hr))
        return hr;
    const DWORD stride = mesh->GetNumBytesPerVertex();
    out.resize(mesh->GetNumVertices());
    for (size_t i = 0; i < out.size(); ++i)
        std::memcpy(&out[i], data + i * stride + size_t(offset), sizeof(D3DXVECTOR3));
    mesh->UnlockVertexBuffer();
    return S_OK;
}

} // namespace

float CollisionGroundLimit() {
    static const float limit = std::cos(float(3.14159265358979323846 / 2));
    return limit;
}

Collision*& CurrentCollision() {
    static Collision* current = nullptr;
    return current;
}

const std::vector<Collision*>& Collisions() {
    return List();
}

Collision::Collision() {
    List().push_back(this);
}

Collision::~Collision() {
    std::erase(List(), this);
    ReleaseDisplay();
    if (CurrentCollision() == this)
        CurrentCollision() = nullptr;
}

void Collision::ReleaseDisplay() {
    if (displayTexture)
        displayTexture->Release();
    displayTexture = nullptr;
}

bool Collision::FaceMarked(size_t f) const {
    return (marks[f / 8] >> (f % 8)) & 1u;
}
void Collision::MarkFace(size_t f) {
    marks[f / 8] |= 1u << (f % 8);
}
bool Collision::EdgeMarked(size_t f, int k) const {
    return (marks[f / 8] >> (f % 8 + 8 * size_t(k + 1))) & 1u;
}
void Collision::MarkEdge(size_t f, int k) {
    marks[f / 8] |= 1u << (f % 8 + 8 * size_t(k + 1));
}
void Collision::ClearMarks() {
    std::fill(marks.begin(), marks.end(), 0u);
}

HRESULT Collision_Load(Collision** out, const WCHAR* path) {
    g_operation = "Collision_Load: ";
    if (!out)
        return E_POINTER;
    *out = nullptr;
    Collision* collision = new (std::nothrow) Collision();
    if (!collision) {
        Say("out of memory.");
        return E_OUTOFMEMORY;
    }
    DWORD size = 0;
    BYTE* block = LoadFile(path, &size);
    if (!block) {
        quillon::log_print_w(u"Collision: %S: loading error. %s", g_operation, path ? path : u"(NILL)");
        delete collision;
        return E_FAIL;
    }
    D3DApplication* app = D3DApplication::Get();
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    HRESULT hr = D3DXLoadMeshFromXInMemory(block, size, D3DXMESH_SYSTEMMEM, app ? app->device : nullptr,
                                           nullptr, &materials, nullptr, &count, &mesh);
    if (SUCCEEDED(hr)) {
        hr = SetCollisionFromMesh(collision, mesh, materials,
                                  static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer()), count);
    }
    if (SUCCEEDED(hr)) {
        collision->name = path ? path : u"";
        CurrentCollision() = collision;
        *out = collision;
    } else {
        delete collision;
    }
    LocalFree(block);
    if (materials)
        materials->Release();
    if (mesh)
        mesh->Release();
    if (FAILED(hr))
        Say(HResultName(hr));
    return hr;
}

HRESULT SetCollisionFromMesh(Collision* c, ID3DXMesh* mesh, ID3DXBuffer*, const D3DXMATERIAL* materials,
                             DWORD materialCount) {
    g_operation = "SetCollisionFromMesh: ";
    c->subsets.clear();
    c->materials.clear();
    c->indices.clear();
    c->adjacency.clear();
    c->positions.clear();
    c->normals.clear();
    c->marks.clear();
    c->centroids.clear();
    c->boxCentres.clear();
    c->radii.clear();
    c->faces.clear();
    c->planes.clear();
    c->points.clear();
    c->groundByMaterial.clear();
    c->facesByMaterial.clear();
    c->faceMaterial.clear();
    c->ReleaseDisplay();
    if (!mesh)
        return E_POINTER;
    const DWORD vertices = mesh->GetNumVertices(), faces = mesh->GetNumFaces();
    DWORD ranges = 0;
    mesh->GetAttributeTable(nullptr, &ranges);
    c->subsets.resize(ranges);
    if (ranges)
        mesh->GetAttributeTable(c->subsets.data(), &ranges);
    // Vertex numbers are 16-bit here: a larger mesh is refused rather than wrapped.
    if (vertices == 0 || faces == 0 || vertices > 0xFFFF) {
        Say("invalid mesh-data.");
        return E_FAIL;
    }
    if (materials && materialCount) {
        c->materials.assign(materials, materials + materialCount);
        for (D3DXMATERIAL& m : c->materials)
            m.pTextureFilename = nullptr;
    }
    const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    const uint8_t* index = nullptr;
    HRESULT hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, (void**)&index);
    if (FAILED(hr)) {
        Say(HResultName(hr));
        return hr;
    }
    c->indices.resize(size_t(faces) * 3);
    for (size_t i = 0; i < c->indices.size(); ++i) {
        uint32_t v;
        if (wide) {
            std::memcpy(&v, index + i * 4, 4);
        } else {
            uint16_t n;
            std::memcpy(&n, index + i * 2, 2);
            v = n;
        }
        c->indices[i] = uint16_t(v < vertices ? v : 0);
    }
    mesh->UnlockIndexBuffer();
    c->adjacency.resize(size_t(faces) * 3);
    hr = mesh->GenerateAdjacency(0.0f, reinterpret_cast<DWORD*>(c->adjacency.data()));
    if (SUCCEEDED(hr)) {
        c->marks.assign(faces, 0u);
        hr = CopyElement(mesh, D3DDECLUSAGE_POSITION, c->positions);
    }
    if (SUCCEEDED(hr)) {
        ID3DXMesh* withNormals = nullptr;
        D3DApplication* app = D3DApplication::Get();
        hr = mesh->CloneMeshFVF(mesh->GetOptions(), mesh->GetFVF() | D3DFVF_NORMAL,
                                app ? app->device : nullptr, &withNormals);
        if (SUCCEEDED(hr))
            hr = D3DXComputeNormals(withNormals, reinterpret_cast<const DWORD*>(c->adjacency.data()));
        if (SUCCEEDED(hr))
            hr = CopyElement(withNormals, D3DDECLUSAGE_NORMAL, c->normals);
        if (withNormals)
            withNormals->Release();
    }
    if (FAILED(hr)) {
        Say(HResultName(hr));
        return hr;
    }
    const bool ok = CreateFaceInfo(c);
    const bool outlined = ok && CreatePointInfo(c);
    return ok && outlined ? S_OK : E_FAIL;
}

bool CreateFaceInfo(Collision* c) {
    g_operation = "CreateFaceInfo: ";
    if (c->indices.empty() || c->positions.empty() || c->materials.empty()) {
        Say("error.");
        return false;
    }
    const size_t faces = c->FaceCount();
    c->faceMaterial.assign(faces, 0u);
    for (const D3DXATTRIBUTERANGE& r : c->subsets) {
        if (r.AttribId == 0xFFFFFFFFu)
            continue;
        for (size_t f = r.FaceStart; f < size_t(r.FaceStart) + r.FaceCount && f < faces; ++f)
            c->faceMaterial[f] = r.AttribId;
    }
    c->centroids.resize(faces);
    c->boxCentres.resize(faces);
    c->radii.resize(faces);
    c->faces.resize(faces);
    c->planes.resize(faces);
    c->groundByMaterial.assign(c->materials.size(), {});
    c->facesByMaterial.assign(c->materials.size(), {});
    const float limit = CollisionGroundLimit();
    for (size_t f = 0; f < faces; ++f) {
        const D3DXVECTOR3 &c0 = c->Corner(f, 0), &c1 = c->Corner(f, 1), &c2 = c->Corner(f, 2);
        c->centroids[f] = (c0 + c1 + c2) * 0.33333334f;
        D3DXVECTOR3 mn(std::min({c0.x, c1.x, c2.x}), std::min({c0.y, c1.y, c2.y}),
                       std::min({c0.z, c1.z, c2.z}));
        D3DXVECTOR3 mx(std::max({c0.x, c1.x, c2.x}), std::max({c0.y, c1.y, c2.y}),
                       std::max({c0.z, c1.z, c2.z}));
        c->boxCentres[f] = (mn + mx) * 0.5f;
        c->radii[f] = 0.5f * std::sqrt((mx.x - mn.x) * (mx.x - mn.x) + (mx.z - mn.z) * (mx.z - mn.z));
        CollisionFace& face = c->faces[f];
        face.normal = Normalized(Cross(Normalized(c0 - c1), Normalized(c1 - c2)));
        for (int k = 0; k < 3; ++k) {
            const D3DXVECTOR3 e = Normalized(c->Corner(f, k) - c->Corner(f, (k + 1) % 3));
            face.edgeNormal[k] = Normalized(D3DXVECTOR3(-e.z, 0, e.x));
        }
        D3DXPlaneFromPoints(&c->planes[f], &c0, &c1, &c2);
        const uint32_t m = c->faceMaterial[f];
        if (m < c->materials.size()) {
            if (face.normal.y > limit)
                c->groundByMaterial[m].push_back(uint16_t(f));
            c->facesByMaterial[m].push_back(uint16_t(f));
        }
    }
    return true;
}

bool Collision::NextBorderEdge(int face, int edge, uint32_t v, int* nextFace, int* nextEdge) const {
    const int first = face;
    // Each step enters another face around v; more steps than faces means a broken fan.
    for (size_t steps = 0; steps <= FaceCount(); ++steps) {
        bool moved = false;
        for (int i = 1; i <= 2 && !moved; ++i) {
            const int k = (edge + i) % 3;
            const uint32_t a = indices[size_t(face) * 3 + size_t(k)],
                           b = indices[size_t(face) * 3 + size_t(k + 1) % 3];
            if (a != v && b != v)
                continue;
            if (IsBorder(size_t(face), k)) {
                *nextFace = face;
                *nextEdge = k;
                return true;
            }
            const uint32_t across = adjacency[size_t(face) * 3 + size_t(k)];
            if (across >= FaceCount())
                return false;
            int back = -1;
            for (int j = 0; j < 3; ++j)
                if (adjacency[size_t(across) * 3 + size_t(j)] == uint32_t(face))
                    back = j;
            if (back < 0 || int(across) == first)
                return false;
            face = int(across);
            edge = back;
            moved = true;
        }
        if (!moved)
            return false;
    }
    return false;
}

bool CreatePointInfo(Collision* c) {
    g_operation = "CreatePointInfo: ";
    const size_t faces = c->FaceCount();
    if (c->positions.empty() || c->indices.empty() || c->adjacency.size() != faces * 3 ||
        c->faces.size() != faces) {
        Say("error.");
        return false;
    }
    c->points.assign(c->positions.size(), CollisionPoint{});
    c->ClearMarks();
    for (size_t f = 0; f < faces; ++f) {
        for (int k = 0; k < 3; ++k) {
            if (!c->IsBorder(f, k) || c->EdgeMarked(f, k))
                continue;
            c->MarkEdge(f, k);
            const uint32_t s = c->indices[f * 3 + size_t(k)];
            uint32_t end = c->indices[f * 3 + size_t(k + 1) % 3];
            CollisionPoint& start = c->points[s];
            start.normalOut = c->faces[f].edgeNormal[k];
            start.angleOut = CollisionAngle(start.normalOut);
            start.forward = Toward(c->positions[s], c->positions[end]);
            start.previous = 0xFFFF;
            start.next = uint16_t(end);
            uint32_t last = s;
            int face = int(f), edge = k;
            bool ranOut = false;
            for (;;) {
                int nf = -1, ne = -1;
                if (!c->NextBorderEdge(face, edge, end, &nf, &ne)) {
                    ranOut = true;
                    break;
                }
                if (c->EdgeMarked(size_t(nf), ne))
                    break;
                c->MarkEdge(size_t(nf), ne);
                const uint32_t a = c->indices[size_t(nf) * 3 + size_t(ne)];
                const uint32_t far = a == end ? c->indices[size_t(nf) * 3 + size_t(ne + 1) % 3] : a;
                const CollisionPoint& prev = c->points[last];
                CollisionPoint& p = c->points[end];
                p.angleIn = prev.angleOut;
                p.normalIn = prev.normalOut;
                p.normalOut = c->faces[size_t(nf)].edgeNormal[ne];
                p.angleOut = CollisionAngle(p.normalOut);
                p.back = Normalized(D3DXVECTOR3(-prev.forward.x, 0, -prev.forward.z));
                p.forward = Toward(c->positions[end], c->positions[far]);
                p.corner = CollisionDot(p.normalOut, p.back);
                if (p.corner == 0) {
                    const float turn = CollisionDot(p.normalOut, p.normalIn);
                    if (turn < 0)
                        p.corner = turn;
                }
                p.previous = uint16_t(last);
                p.next = uint16_t(far);
                last = end;
                end = far;
                face = nf;
                edge = ne;
            }
            if (ranOut)
                Say("warning: The outline has run out.");
            else if (end != s)
                Say("warning: The outline is not going around.");
            const CollisionPoint& l = c->points[last];
            CollisionPoint& first = c->points[s];
            first.angleIn = l.angleOut;
            first.normalIn = l.normalOut;
            first.back = Normalized(D3DXVECTOR3(-l.forward.x, 0, -l.forward.z));
            first.corner = CollisionDot(first.normalOut, first.back);
            if (first.corner == 0) {
                const float turn = CollisionDot(first.normalOut, first.normalIn);
                if (turn < 0)
                    first.corner = turn;
            }
            first.previous = uint16_t(last);
        }
    }
    c->ClearMarks();
    return true;
}

// ---- geometry helpers ----

bool PointInTriangleXZ(const D3DXVECTOR3& p, const D3DXVECTOR3& a, const D3DXVECTOR3& b,
                       const D3DXVECTOR3& c) {
    auto cross = [](float x0, float z0, float x1, float z1) { return x0 * z1 - z0 * x1; };
    const float d = cross(b.x - a.x, b.z - a.z, c.x - a.x, c.z - a.z);
    if (d == 0)
        return false;
    const float u = cross(p.x - a.x, p.z - a.z, c.x - a.x, c.z - a.z) / d;
    const float v = cross(p.x - a.x, p.z - a.z, b.x - a.x, b.z - a.z) / -d;
    return u >= 0 && v >= 0 && u + v <= 1;
}

bool ClosestPointsOfLines(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& a,
                          const D3DXVECTOR3& b, D3DXVECTOR3* onFirst, D3DXVECTOR3* onSecond, float* s,
                          float* t) {
    const D3DXVECTOR3 d1 = p1 - p0, d2 = b - a, r = p0 - a;
    const float aa = CollisionDot(d1, d1), bb = CollisionDot(d1, d2), cc = CollisionDot(d2, d2),
                dd = CollisionDot(d1, r), ee = CollisionDot(d2, r);
    const float det = aa * cc - bb * bb;
    float ss, tt;
    bool crossing = std::fabs(det) > 1.1754944e-38f;
    if (crossing) {
        ss = (bb * ee - cc * dd) / det;
        tt = (aa * ee - bb * dd) / det;
    } else {
        ss = aa > 0 ? -dd / aa : 0; // a projected onto the first line
        tt = cc > 0 ? ee / cc : 0;  // p0 projected onto the second line
    }
    if (onFirst)
        *onFirst = p0 + d1 * ss;
    if (onSecond)
        *onSecond = a + d2 * tt;
    if (s)
        *s = ss;
    if (t)
        *t = tt;
    return crossing;
}

void ScreenToRay(D3DXVECTOR3* origin, D3DXVECTOR3* direction, float x, float y, const RECT* rect) {
    D3DApplication* app = D3DApplication::Get();
    if (!app)
        return;
    const float w = rect ? float(rect->right - rect->left) : float(app->presentParameters.BackBufferWidth);
    const float h = rect ? float(rect->bottom - rect->top) : float(app->presentParameters.BackBufferHeight);
    D3DXVECTOR3 v((2 * x / w - 1) / app->projection._11, -(2 * y / h - 1) / app->projection._22, 1);
    D3DXMATRIX worldView = D3DXMATRIX(app->world) * D3DXMATRIX(app->view), inverse;
    D3DXMatrixInverse(&inverse, nullptr, &worldView);
    D3DXVec3TransformNormal(direction, &v, &inverse);
    *origin = D3DXVECTOR3(inverse._41, inverse._42, inverse._43);
}

D3DXVECTOR3* PerpendicularTo(D3DXVECTOR3* out, const D3DXVECTOR3& n, const D3DXVECTOR3& v) {
    const D3DXVECTOR3 tries[3] = {v, D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 1)};
    for (const D3DXVECTOR3& u : tries) {
        const D3DXVECTOR3 p = u - n * CollisionDot(n, u);
        if (D3DXVec3Length(&p) >= 1e-6f || &u == &tries[2]) {
            D3DXVec3Normalize(out, &p);
            return out;
        }
    }
    return out;
}
