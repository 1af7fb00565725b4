// Collision meshes: faces and outlines built from meshes, loading from X files, and bodies placed and moved
// over the ground (walls, slides, corners, landing), with the geometry helpers.
#include "graphics/collision/Collision.h"

#include "app/D3DApplication.h"
#include "qlib/FileName.h"
#include "tests/support/graphics/SpriteFixtures.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace Collision_test {

namespace {

struct Tri {
    uint16_t a, b, c;
    DWORD material = 0;
};

// A mesh of positions and triangles (no device: read, never drawn) with an attribute table per material run.
ID3DXMesh* MakeMesh(const std::vector<D3DXVECTOR3>& positions, const std::vector<Tri>& tris,
                    bool table = true) {
    ID3DXMesh* mesh = nullptr;
    EXPECT_EQ(D3DXCreateMeshFVF(DWORD(tris.size()), DWORD(positions.size()), D3DXMESH_SYSTEMMEM, D3DFVF_XYZ,
                                nullptr, &mesh),
              S_OK);
    D3DXVECTOR3* v = nullptr;
    mesh->LockVertexBuffer(0, (void**)&v);
    std::copy(positions.begin(), positions.end(), v);
    mesh->UnlockVertexBuffer();
    uint16_t* ix = nullptr;
    mesh->LockIndexBuffer(0, (void**)&ix);
    DWORD* attributes = nullptr;
    mesh->LockAttributeBuffer(0, &attributes);
    std::vector<D3DXATTRIBUTERANGE> ranges;
    for (size_t f = 0; f < tris.size(); ++f) {
        ix[f * 3] = tris[f].a;
        ix[f * 3 + 1] = tris[f].b;
        ix[f * 3 + 2] = tris[f].c;
        attributes[f] = tris[f].material;
        if (ranges.empty() || ranges.back().AttribId != tris[f].material)
            ranges.push_back({tris[f].material, DWORD(f), 0, 0, DWORD(positions.size())});
        ++ranges.back().FaceCount;
    }
    mesh->UnlockAttributeBuffer();
    mesh->UnlockIndexBuffer();
    if (table)
        mesh->SetAttributeTable(ranges.data(), DWORD(ranges.size()));
    return mesh;
}

D3DXMATERIAL Colour(float r, float g, float b) {
    D3DXMATERIAL m{};
    m.MatD3D.Diffuse = {r, g, b, 1};
    return m;
}

// A 10 x 10 floor at y = 0 (two triangles, wound so that their normals point up).
const std::vector<D3DXVECTOR3> kSquare = {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}};
const std::vector<Tri> kSquareTris = {{0, 1, 2}, {0, 2, 3}};

class CollisionTest : public ::testing::Test {
  protected:
    Collision* Build(const std::vector<D3DXVECTOR3>& p, const std::vector<Tri>& t,
                     std::vector<D3DXMATERIAL> materials = {Colour(1, 1, 1)}, bool table = true) {
        ID3DXMesh* mesh = MakeMesh(p, t, table);
        auto* c = new Collision();
        owned.emplace_back(c);
        EXPECT_EQ(SetCollisionFromMesh(c, mesh, nullptr, materials.data(), DWORD(materials.size())), S_OK)
            << log.text();
        mesh->Release();
        return c;
    }
    static float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
        D3DXVECTOR3 d = a - b;
        return D3DXVec3Length(&d);
    }

    testsupport::LogCapture log;
    std::vector<std::unique_ptr<Collision>> owned;
};

} // namespace

TEST_F(CollisionTest, OneTriangleMakesAThreePointCycleOfHorizontalDirections) {
    Collision* c = Build({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}}, {{0, 1, 2}});
    ASSERT_EQ(c->points.size(), 3u);
    for (uint16_t v = 0; v < 3; ++v) {
        const CollisionPoint& p = c->points[v];
        EXPECT_EQ(c->points[p.next].previous, v);
        EXPECT_NE(p.next, v);
        EXPECT_NEAR(D3DXVec3Length(&p.back), 1.0f, 1e-5);
        EXPECT_NEAR(D3DXVec3Length(&p.forward), 1.0f, 1e-5);
        EXPECT_EQ(p.back.y, 0.0f);
        EXPECT_GT(p.corner, 0.0f); // a triangle turns outward at every corner
    }
    EXPECT_EQ(c->faces[0].normal, D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(c->faces[0].edgeNormal[0], D3DXVECTOR3(1, 0, 0)); // into the face
    EXPECT_EQ(log.text().find("warning"), std::string::npos);
}

TEST_F(CollisionTest, TwoTrianglesSharingAnEdgeMakeOneFourPointOutline) {
    Collision* c = Build(kSquare, kSquareTris);
    int onOutline = 0;
    for (uint16_t v = 0; v < 4; ++v) {
        onOutline += c->points[v].next != v;
        EXPECT_EQ(c->points[c->points[v].next].previous, v);
    }
    EXPECT_EQ(onOutline, 4);
    EXPECT_EQ(log.text().find("warning"), std::string::npos) << log.text();
    EXPECT_EQ(c->adjacency[0 * 3 + 2], 1u); // the shared diagonal
}

TEST_F(CollisionTest, VerticalFacesAreGroundAndFacesWithoutATableGoToMaterialZero) {
    Collision* c = Build({{0, 0, 0}, {0, 5, 0}, {5, 5, 0}, {0, 0, 1}, {0, 0, 2}, {1, 0, 1}},
                         {{0, 1, 2}, {3, 4, 5, 1}}, {Colour(1, 1, 1), Colour(0, 1, 0)}, false);
    EXPECT_EQ(c->faces[0].normal.y, 0.0f);
    EXPECT_GT(c->faces[0].normal.y, CollisionGroundLimit());
    ASSERT_EQ(c->groundByMaterial.size(), 2u);
    EXPECT_EQ(c->groundByMaterial[0].size(), 2u); // no attribute table: everything is material 0
    EXPECT_EQ(c->facesByMaterial[1].size(), 0u);
}

TEST_F(CollisionTest, BrokenMeshesAreRefusedWithTheirLogLines) {
    auto* c = new Collision();
    owned.emplace_back(c);
    ID3DXMesh* big = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(1, 70000, D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, D3DFVF_XYZ, nullptr, &big),
              S_OK);
    EXPECT_EQ(SetCollisionFromMesh(c, big, nullptr, nullptr, 0), E_FAIL);
    EXPECT_NE(log.text().find("Collision: SetCollisionFromMesh: : invalid mesh-data."), std::string::npos);
    big->Release();
    // Without materials the face information cannot be built.
    ID3DXMesh* mesh = MakeMesh(kSquare, kSquareTris);
    EXPECT_EQ(SetCollisionFromMesh(c, mesh, nullptr, nullptr, 0), E_FAIL);
    EXPECT_NE(log.text().find("Collision: CreateFaceInfo: : error."), std::string::npos);
    mesh->Release();
    Collision* loaded = reinterpret_cast<Collision*>(1);
    EXPECT_EQ(Collision_Load(&loaded, u"/nonexistent/way.x"), E_FAIL);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_NE(log.text().find("loading error. /nonexistent/way.x"), std::string::npos);
}

TEST_F(CollisionTest, BodiesStopAtTheirRadiusFromAWallAndSlideAlongIt) {
    Collision* c = Build(kSquare, kSquareTris);
    CollisionMover body(D3DXVECTOR3(5, 0, 5), 0.5f, 4.0f);
    ASSERT_GE(c->Place(&body, D3DXVECTOR3(5, 0, 5)), 0);
    EXPECT_NEAR(body.position.x, 5.0f, 1e-4);
    EXPECT_GE(Collision::MoveBy(c, &body, D3DXVECTOR3(20, 0, 0)), 0);
    EXPECT_NEAR(body.position.x, 9.5f, 1e-3); // stopped a radius short of the wall
    EXPECT_NEAR(body.position.z, 5.0f, 1e-3);
    EXPECT_GE(Collision::MoveBy(c, &body, D3DXVECTOR3(3, 0, 2)), 0);
    EXPECT_NEAR(body.position.x, 9.5f, 1e-3);
    EXPECT_NEAR(body.position.z, 7.0f, 1e-2); // slid by the part along the wall
    EXPECT_EQ(body.position.y, 0.0f);
    // Placing outside the floor puts the body inside, a radius from the edge.
    CollisionMover outside(D3DXVECTOR3(0, 0, 0), 0.5f, 4.0f);
    ASSERT_GE(c->Place(&outside, D3DXVECTOR3(-3, 0, 5)), 0);
    EXPECT_NEAR(outside.position.x, 0.5f, 1e-3);
}

TEST_F(CollisionTest, AirborneBodiesLandExceptOnPureRedGround) {
    for (bool red : {false, true}) {
        Collision* c = Build(kSquare, kSquareTris, {red ? Colour(1, 0, 0) : Colour(0.9f, 0.9f, 0.9f)});
        CollisionMover body(D3DXVECTOR3(5, 0, 5), 0.5f, 4.0f);
        ASSERT_GE(c->Place(&body, D3DXVECTOR3(5, 0, 5)), 0);
        body.position.y = 2;
        body.flags |= CollisionMover::kAirborne;
        c->Step(&body, D3DXVECTOR3(0, 0.5f, 0)); // rising: stays in the air
        EXPECT_TRUE(body.flags & CollisionMover::kAirborne);
        EXPECT_NEAR(body.position.y, 2.5f, 1e-5);
        c->Step(&body, D3DXVECTOR3(0, -3, 0)); // the target reaches the ground
        EXPECT_EQ((body.flags & CollisionMover::kAirborne) != 0, red) << (red ? "red" : "grey");
        EXPECT_NEAR(body.contact.y, 0.0f, 1e-5);
    }
}

TEST_F(CollisionTest, PathsPastAnOuterWallCornerKeepARadiusFromIt) {
    // An L: the square without its upper right quarter; the corner at (5, 5) reaches into the walkable area.
    Collision* c = Build({{0, 0, 0}, {0, 0, 10}, {5, 0, 10}, {5, 0, 5}, {10, 0, 5}, {10, 0, 0}, {5, 0, 0}},
                         {{0, 1, 2}, {0, 2, 3}, {0, 3, 6}, {6, 3, 4}, {6, 4, 5}});
    EXPECT_LT(c->points[3].corner, 0.0f);
    CollisionMover body(D3DXVECTOR3(2, 0, 8), 0.5f, 4.0f);
    ASSERT_GE(c->Place(&body, D3DXVECTOR3(2, 0, 8)), 0); // heading straight for the corner
    float closest = 100;
    for (int i = 0; i < 40; ++i) {
        Collision::MoveBy(c, &body, D3DXVECTOR3(0.2f, 0, -0.2f));
        closest = std::min(closest, Distance(body.position, D3DXVECTOR3(5, 0, 5)));
    }
    EXPECT_GE(closest, 0.5f - 1e-3);
    EXPECT_GT(body.position.x, 5.0f); // it got round
}

TEST(CollisionGeometry, PointsOnTrianglesEdgesAndCornersAreInside) {
    const D3DXVECTOR3 a(0, 0, 0), b(0, 0, 4), c(4, 0, 0);
    struct Case {
        D3DXVECTOR3 p;
        bool inside;
    } cases[] = {{{1, 5, 1}, true}, {{0, 0, 2}, true},  {{2, 0, 2}, true},
                 {{4, 0, 0}, true}, {{3, 0, 3}, false}, {{-0.01f, 0, 1}, false}};
    for (const Case& k : cases)
        EXPECT_EQ(PointInTriangleXZ(k.p, a, b, c), k.inside) << k.p.x << "," << k.p.z;
}

TEST(CollisionGeometry, PerpendicularsFallBackWhenTheVectorIsParallel) {
    D3DXVECTOR3 out;
    PerpendicularTo(&out, D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(1, 1, 0));
    EXPECT_EQ(out, D3DXVECTOR3(0, 1, 0));
    PerpendicularTo(&out, D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(2, 0, 0));
    EXPECT_EQ(out, D3DXVECTOR3(0, 1, 0));
    PerpendicularTo(&out, D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(out, D3DXVECTOR3(0, 0, 1));
    D3DXVECTOR3 p, q;
    float s, t;
    EXPECT_TRUE(ClosestPointsOfLines({0, 0, 0}, {2, 0, 0}, {1, -1, 1}, {1, 1, 1}, &p, &q, &s, &t));
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FALSE(ClosestPointsOfLines({0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {3, 1, 0}, &p, &q, &s, &t));
}

TEST(CollisionGeometry, ScreenPointsBecomeRaysFromTheCamera) {
    spritetest::FakeDeviceWorld world;
    D3DApplication* app = D3DApplication::Get();
    const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    app->SetView(&eye, &at, &up);
    app->SetPerspective(3.14159265f / 2, 16.0f / 9, 1, 100);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    app->SetTransform(D3DTS_WORLD, &identity);
    D3DXVECTOR3 origin, direction;
    ScreenToRay(&origin, &direction, 640, 360, nullptr);
    EXPECT_NEAR(origin.z, -10.0f, 1e-4);
    EXPECT_NEAR(direction.x, 0.0f, 1e-5);
    EXPECT_NEAR(direction.z, 1.0f, 1e-5);
    ScreenToRay(&origin, &direction, 1280, 0, nullptr); // the top right corner: 45 degrees up
    EXPECT_NEAR(direction.y, 1.0f, 1e-4);
    EXPECT_NEAR(direction.x, 16.0f / 9, 1e-4);
}

TEST(CollisionFiles, AnXFileLoadsAsTheCurrentCollision) {
    spritetest::ProgramFolder folder;
    testsupport::LogCapture log;
    folder.Write("mesh/map/testwayB.x", R"(xof 0303txt 0032
Frame Ground {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
 Mesh { 4; 0;0;0;, 0;0;10;, 10;0;10;, 10;0;0;; 2; 3; 0,1,2;, 3; 0,2,3;;
  MeshMaterialList { 1; 2; 0, 0;; Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } } }
}
Frame Step {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 20,1,0,1;; }
 Mesh { 3; 0;0;0;, 0;0;1;, 1;0;0;; 1; 3; 0,1,2;;
  MeshMaterialList { 1; 1; 0;; Material { 1;0;0;1;; 1; 0;0;0;; 0;0;0;; } } }
}
)");
    Collision* c = nullptr;
    ASSERT_EQ(Collision_Load(&c, CreateFileName(21, u"testwayB")), S_OK) << log.text();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(CurrentCollision(), c);
    EXPECT_EQ(c->FaceCount(), 3u);
    EXPECT_EQ(c->materials.size(), 2u);
    EXPECT_EQ(c->faceMaterial[2], 1u);
    EXPECT_EQ(c->positions[4], D3DXVECTOR3(20, 1, 0)); // placed by its frame
    delete c;
    EXPECT_EQ(CurrentCollision(), nullptr);
}

TEST(CollisionFiles, TheDemoWayHasItsWallsRampAndRedPatch) {
    const char* source = std::getenv("VELMORRA_TEST_SOURCE");
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/demo/mesh/map/demo01wayB.x", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    spritetest::ProgramFolder folder;
    testsupport::LogCapture log;
    folder.Write("mesh/map/demo01wayB.x", text);
    Collision* c = nullptr;
    ASSERT_EQ(Collision_Load(&c, CreateFileName(21, u"demo01wayB")), S_OK) << log.text();
    EXPECT_EQ(log.text().find("warning"), std::string::npos) << log.text();
    CollisionMover body(D3DXVECTOR3(0, 0, 0), 0.1f, 4.0f);
    ASSERT_GE(c->Place(&body, D3DXVECTOR3(2, 0, 2)), 0);
    Collision::MoveBy(c, &body, D3DXVECTOR3(0, 0, -3)); // up the ramp
    EXPECT_NEAR(body.position.y, 0.25f, 1e-2);
    Collision::MoveBy(c, &body, D3DXVECTOR3(0, 0, -5)); // to its top edge, not beyond
    EXPECT_NEAR(body.position.z, -3.9f, 1e-2);
    delete c;
}

} // namespace Collision_test
