// Collision meshes: a walkable surface built from an X-file mesh (its triangles are the ground, its open
// border edges the walls), with the per-face data and the border outlines precomputed, and the queries that
// move a vertical cylinder (a body) over it: placing, stepping, sliding along walls, keeping off outline
// corners, falling and landing. Window thread only: the searches share the collision's marks and best
// distance.
#pragma once

#include "platform/d3dx9/d3dx9mesh.h"

#include <cstdint>
#include <string>
#include <vector>

class D3DTexture;

struct CollisionFace {
    D3DXVECTOR3 normal;
    D3DXVECTOR3 edgeNormal[3]; // horizontal normal of edge k (corner k to corner k + 1)
};

// Outline information of a vertex; all zero unless the vertex lies on a border outline.
struct CollisionPoint {
    float corner = 0; // how the outline turns here: negative at an outer corner
    float angleIn = 0, angleOut = 0;
    D3DXVECTOR3 back{0, 0, 0}, forward{0, 0, 0}; // horizontal unit vectors to the previous and next point
    uint16_t previous = 0, next = 0;
    D3DXVECTOR3 normalIn{0, 0, 0}, normalOut{0, 0, 0};
};

// A body: a vertical cylinder standing at its foot position.
struct CollisionMover {
    static constexpr int32_t kAirborne = 1;

    CollisionMover() = default;
    CollisionMover(const D3DXVECTOR3& at, float r, float h) : position(at), radius(r), height(h) {}

    D3DXVECTOR3 position{0, 0, 0};
    D3DXVECTOR3 contact{0, 0, 0}; // the ground point found by the last step
    float radius = 0;
    float height = 0;
    int32_t face = -1;
    int32_t extra[3] = {-1, -1, -1}; // the owner's, carried through
    int32_t contactFace = -1;
    int32_t contactEdge = -1;
    int32_t flags = 0;
};

class Collision {
  public:
    Collision();
    ~Collision();
    Collision(const Collision&) = delete;
    Collision& operator=(const Collision&) = delete;

    // Puts a body at a point: its face, or -1 (the body unchanged) when there is no place near it.
    int Place(CollisionMover* body, const D3DXVECTOR3& point);
    // Moves a body in steps of at most 0.9 x radius (on `collision`, or the current one when null); the
    // result of the last step.
    static int MoveBy(Collision* collision, CollisionMover* body, const D3DXVECTOR3& movement);
    int Step(CollisionMover* body, const D3DXVECTOR3& movement);
    // The next border edge around vertex v after arriving in `face` through `edge`; false when none.
    bool NextBorderEdge(int face, int edge, uint32_t v, int* nextFace, int* nextEdge) const;

    // Searches (a face or -1); the recursive ones expect cleared marks and best = FLT_MAX.
    struct Move;
    int FindGroundAt(const D3DXVECTOR3& point, D3DXVECTOR3* out, float* distance) const;
    int FindNearestEdgePoint(const D3DXVECTOR3& point, float radius, D3DXVECTOR3* out, float* distance) const;
    int FindPlace(const D3DXVECTOR3& point, float radius, D3DXVECTOR3* out) const;
    int FindGroundBelow(const D3DXVECTOR3& point, D3DXVECTOR3* out = nullptr) const;
    int FindGroundNear(const D3DXVECTOR3& target, float reach, int start, D3DXVECTOR3* out = nullptr);
    int ProjectToGround(const D3DXVECTOR3& target, float reach, int start, D3DXVECTOR3* out);
    int FindCrossedEdge(const Move& m, const D3DXVECTOR3& from, const D3DXVECTOR2& direction, int start,
                        int* face);
    int FindCornerOnPath(const Move& m, const D3DXVECTOR3& from, const D3DXVECTOR3& to, int start, int* face);

    size_t FaceCount() const { return indices.size() / 3; }
    const D3DXVECTOR3& Corner(size_t face, int k) const { return positions[indices[face * 3 + size_t(k)]]; }
    bool IsBorder(size_t face, int k) const { return adjacency[face * 3 + size_t(k)] == 0xFFFFFFFFu; }
    void ClearMarks();

    std::u16string name;
    std::vector<D3DXATTRIBUTERANGE> subsets;
    std::vector<D3DXMATERIAL> materials; // diffuse colours only (no texture names kept)
    std::vector<uint16_t> indices;
    std::vector<uint32_t> adjacency;
    std::vector<D3DXVECTOR3> positions;
    std::vector<D3DXVECTOR3> normals;
    std::vector<uint32_t> marks;
    std::vector<D3DXVECTOR3> centroids;
    std::vector<D3DXVECTOR3> boxCentres;
    std::vector<float> radii;
    std::vector<CollisionFace> faces;
    std::vector<D3DXPLANE> planes;
    std::vector<CollisionPoint> points;
    std::vector<std::vector<uint16_t>> groundByMaterial;
    std::vector<std::vector<uint16_t>> facesByMaterial;
    std::vector<uint32_t> faceMaterial;
    float best = 0;
    D3DTexture* displayTexture = nullptr; // for test tools; no query reads it

  private:
    int WalkGround(const D3DXVECTOR3& target, float reach, int start, D3DXVECTOR3* out, bool inside);
    bool FaceMarked(size_t f) const;
    void MarkFace(size_t f);
    bool EdgeMarked(size_t f, int k) const;
    void MarkEdge(size_t f, int k);
    void ReleaseDisplay();
    friend bool CreatePointInfo(Collision* collision);
    friend HRESULT SetCollisionFromMesh(Collision*, ID3DXMesh*, ID3DXBuffer*, const D3DXMATERIAL*, DWORD);
};

// Loads an X file (a wide path) into a new collision, which becomes the current one.
HRESULT Collision_Load(Collision** out, const WCHAR* path);
// Rebuilds the collision from a mesh (copies kept; no reference to the mesh); "invalid mesh-data." for an
// empty mesh or one beyond 16-bit vertex numbers.
HRESULT SetCollisionFromMesh(Collision* collision, ID3DXMesh* mesh, ID3DXBuffer* materialsBuffer,
                             const D3DXMATERIAL* materials, DWORD materialCount);
bool CreateFaceInfo(Collision* collision);
bool CreatePointInfo(Collision* collision);
// The collision Collision_Load made last (whoever destroys it clears it).
Collision*& CurrentCollision();
// Every live collision.
const std::vector<Collision*>& Collisions();
// The ground limit: a face whose normal's y is above it is ground (the single-precision cosine of pi / 2).
float CollisionGroundLimit();

// Geometry helpers.
bool PointInTriangleXZ(const D3DXVECTOR3& p, const D3DXVECTOR3& a, const D3DXVECTOR3& b,
                       const D3DXVECTOR3& c);
bool ClosestPointsOfLines(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& a,
                          const D3DXVECTOR3& b, D3DXVECTOR3* onFirst, D3DXVECTOR3* onSecond, float* s,
                          float* t);
void ScreenToRay(D3DXVECTOR3* origin, D3DXVECTOR3* direction, float x, float y, const RECT* rect);
D3DXVECTOR3* PerpendicularTo(D3DXVECTOR3* out, const D3DXVECTOR3& n, const D3DXVECTOR3& v);
