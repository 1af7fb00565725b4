// Mesh drawing on the recording device, vertex alpha, declaration helpers, bounding boxes and material
// search.
#include "graphics/mesh/MeshDraw.h"

#include "app/D3DApplication.h"
#include "graphics/mesh/SkinningPool.h"
#include "qlib/FileName.h"
#include "tests/support/graphics/MeshFixtures.h"
#include "tests/support/graphics/SpriteFixtures.h"

#include <cfloat>
#include <cstring>

namespace MeshDraw_test {

namespace {

const char* kTwoBoxes = R"(xof 0303txt 0032
Frame A {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
 Mesh left {
  3; 0;0;0;, 1;0;0;, 0;1;0;;
  1; 3; 0,1,2;;
  MeshMaterialList { 2; 1; 1;; Material Skin { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } Material Cloth { 1;0;0;1;; 1; 0;0;0;; 0;0;0;; } }
 }
 Frame B {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,5,1;; }
  Mesh right {
   3; 0;0;0;, 2;0;0;, 0;3;0;;
   1; 3; 0,1,2;;
   MeshMaterialList { 1; 1; 0;; Material SKIN { 0;0;1;1;; 1; 0;0;0;; 0;0;0;; } }
  }
 }
}
)";

class MeshDrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.Write("mesh/boxes.x", kTwoBoxes);
        folder.Write("mesh/skin.x", meshtest::kSkinnedFigure);
    }
    void TearDown() override {
        for (D3DObject* object : held)
            object->Release();
        WaitSkinning();
    }
    D3DObject* Load(const char16_t* name) {
        D3DObject* object = D3DObject::Create(CreateFileName(20, name), 0);
        EXPECT_NE(object, nullptr) << log.text();
        if (object)
            held.push_back(object);
        return object;
    }
    static D3DMesh* Named(D3DObject* object, const char* name) {
        std::pair<const char*, D3DMesh*> query{name, nullptr};
        D3DObject::ForEachMeshContainer(
            object, object->root,
            [](D3DObject*, D3DFrame*, D3DMesh* c, void* user) {
                auto* q = static_cast<std::pair<const char*, D3DMesh*>*>(user);
                if (std::strcmp(c->Name, q->first) == 0)
                    q->second = c;
                return 1;
            },
            &query);
        return query.second;
    }
    static std::vector<DWORD> Colours(ID3DXMesh* mesh) {
        int offset = FindVertexElement(mesh, D3DDECLUSAGE_COLOR, 0);
        std::vector<DWORD> out;
        const uint8_t* v = nullptr;
        mesh->LockVertexBuffer(D3DLOCK_READONLY, (void**)&v);
        for (DWORD i = 0; i < mesh->GetNumVertices() && offset >= 0; ++i) {
            DWORD c;
            std::memcpy(&c, v + size_t(i) * mesh->GetNumBytesPerVertex() + offset, 4);
            out.push_back(c);
        }
        mesh->UnlockVertexBuffer();
        return out;
    }

    spritetest::ProgramFolder folder;
    spritetest::FakeDeviceWorld world;
    testsupport::LogCapture log;
    std::vector<D3DObject*> held;
};

} // namespace

TEST_F(MeshDrawTest, RenderDrawsEverySubsetWithItsMaterialAtItsFramesTransform) {
    D3DObject* object = Load(u"boxes");
    ASSERT_NE(object, nullptr);
    object->Update(0);
    world.device().ClearCalls();
    ASSERT_EQ(object->Render(), S_OK);
    // "left": two materials, drawn by index; "right": one. Textures none.
    EXPECT_EQ(world.device().Count("SetMaterial"), 3u);
    EXPECT_EQ(world.device().Count("SetTexture(0, "), 3u);
    EXPECT_EQ(world.device().textures[0], nullptr);
    EXPECT_EQ(world.device().Count("DrawIndexedPrimitive"), 2u); // material 0 of "left" has no faces
    // The world transform of the last container: B's combined matrix (10, 0, 5).
    const D3DMATRIX& worldMatrix = world.device().transforms[D3DTS_WORLD];
    EXPECT_EQ(worldMatrix._41, 10.0f);
    EXPECT_EQ(worldMatrix._43, 5.0f);
    EXPECT_EQ(D3DApplication::Get()->world._43, 5.0f);

    // A failing draw ends the walk and is logged.
    world.device().Fail("DrawIndexedPrimitive", E_FAIL);
    EXPECT_EQ(object->Render(), E_FAIL);
    EXPECT_NE(log.text().find("D3DMesh::Draw: E_FAIL"), std::string::npos);
    EXPECT_NE(log.text().find("D3DObject::Render: E_FAIL"), std::string::npos);
    world.device().Fail("DrawIndexedPrimitive", D3D_OK);
}

TEST_F(MeshDrawTest, SkinnedContainersDrawTheirRangesInWorldSpace) {
    D3DObject* object = Load(u"skin");
    ASSERT_NE(object, nullptr);
    meshtest::Bend(object);
    D3DMesh* skin = static_cast<D3DMesh*>(object->root->pMeshContainer);
    ASSERT_EQ(skin->attributes.size(), 1u);
    world.device().ClearCalls();
    ASSERT_EQ(object->Render(), S_OK);
    const D3DMATRIX& worldMatrix = world.device().transforms[D3DTS_WORLD];
    EXPECT_EQ(worldMatrix._41, 0.0f);
    EXPECT_EQ(worldMatrix._11, 1.0f);
    EXPECT_EQ(world.device().Count("DrawIndexedPrimitive"), 1u);
}

TEST_F(MeshDrawTest, VertexAlphaFadesFromTheWhiteBaseAndIsClamped) {
    D3DObject* object = Load(u"boxes");
    ASSERT_NE(object, nullptr);
    D3DMesh* left = Named(object, "left");
    ASSERT_EQ(FindVertexElement(left->MeshData.pMesh, D3DDECLUSAGE_COLOR, 0), -1);
    ASSERT_EQ(D3DMesh::SetAlpha(left, 128), S_OK);
    EXPECT_NE(FindVertexElement(left->MeshData.pMesh, D3DDECLUSAGE_COLOR, 0), -1);
    EXPECT_EQ(Colours(left->MeshData.pMesh), std::vector<DWORD>(3, 0x80FFFFFF));
    ASSERT_EQ(D3DMesh::SetAlpha(left, 64), S_OK);
    EXPECT_EQ(Colours(left->MeshData.pMesh), std::vector<DWORD>(3, 0x40FFFFFF));
    EXPECT_EQ(D3DMesh::SetAlpha(left, 300), S_OK);
    EXPECT_EQ(left->alpha, 255);
    EXPECT_EQ(D3DMesh::SetAlpha(left, -5), S_OK);
    EXPECT_EQ(left->alpha, 0);
    EXPECT_EQ(Colours(left->MeshData.pMesh), std::vector<DWORD>(3, 0x00FFFFFF));

    // The stored alpha again changes nothing, even colours someone else changed.
    uint8_t* v = nullptr;
    int offset = FindVertexElement(left->MeshData.pMesh, D3DDECLUSAGE_COLOR, 0);
    left->MeshData.pMesh->LockVertexBuffer(0, (void**)&v);
    DWORD odd = 0x12345678;
    std::memcpy(v + offset, &odd, 4);
    left->MeshData.pMesh->UnlockVertexBuffer();
    ASSERT_EQ(D3DMesh::SetAlpha(left, 0), S_OK);
    EXPECT_EQ(Colours(left->MeshData.pMesh)[0], odd);

    // A base colour of alpha 200 faded by 128 gives 100.
    left->baseColors.assign(3, 0xC8102030);
    ASSERT_EQ(D3DMesh::SetAlpha(left, 128), S_OK);
    EXPECT_EQ(Colours(left->MeshData.pMesh), std::vector<DWORD>(3, 0x64102030));

    // A whole object through the walk.
    int alpha = 32;
    EXPECT_EQ(D3DObject::ForEachMeshContainer(object, object->root, SetAlphaCallback, &alpha), 1);
    EXPECT_EQ(Named(object, "right")->alpha, 32);
}

TEST_F(MeshDrawTest, SkinnedContainersFadeTheirBindPoseAndTheSkinFollows) {
    D3DObject* object = Load(u"skin");
    ASSERT_NE(object, nullptr);
    D3DMesh* skin = static_cast<D3DMesh*>(object->root->pMeshContainer);
    ASSERT_EQ(D3DMesh::SetAlpha(skin, 128), S_OK);
    EXPECT_EQ(Colours(skin->bindPose), std::vector<DWORD>(4, 0x80FFFFFF));
    EXPECT_NE(FindVertexElement(skin->MeshData.pMesh, D3DDECLUSAGE_COLOR, 0), -1);
    ASSERT_EQ(D3DMesh::SkinNow(skin), S_OK);
    EXPECT_EQ(Colours(skin->MeshData.pMesh), std::vector<DWORD>(4, 0x80FFFFFF));
}

TEST(MeshDeclarationHelpers, AddVertexElementAppendsOnceAtTheVertexEnd) {
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(D3DXDeclaratorFromFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, decl), S_OK);
    const D3DVERTEXELEMENT9 colour{0, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0};
    ASSERT_EQ(AddVertexElement(decl, colour), S_OK);
    EXPECT_EQ(D3DXGetDeclLength(decl), 4u);
    EXPECT_EQ(decl[3].Offset, 32);
    EXPECT_EQ(decl[3].Usage, D3DDECLUSAGE_COLOR);
    ASSERT_EQ(AddVertexElement(decl, colour), S_OK);
    EXPECT_EQ(D3DXGetDeclLength(decl), 4u);
}

TEST_F(MeshDrawTest, BoundingBoxesGrowByEveryContainersWorldCorners) {
    D3DObject* object = Load(u"boxes");
    ASSERT_NE(object, nullptr);
    object->Update(0);
    D3DXVECTOR3 min(FLT_MAX, FLT_MAX, FLT_MAX), max(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    ASSERT_EQ(ComputeBoundingBoxMesh(object->root, &min, &max), S_OK);
    // left: (10..11, 0..1, 0); right: (10..12, 0..3, 5).
    EXPECT_EQ(min, D3DXVECTOR3(10, 0, 0));
    EXPECT_EQ(max, D3DXVECTOR3(12, 3, 5));

    D3DXVECTOR3 low, high;
    D3DXMATRIX twice;
    D3DXMatrixScaling(&twice, 2, 2, 2);
    ASSERT_EQ(ComputeMeshBoundingBox(Named(object, "right")->MeshData.pMesh, &low, &high, &twice), S_OK);
    EXPECT_EQ(high, D3DXVECTOR3(4, 6, 0));
    ASSERT_EQ(ComputeMeshBoundingBox(Named(object, "right")->MeshData.pMesh, &low, &high, nullptr), S_OK);
    EXPECT_EQ(high, D3DXVECTOR3(2, 3, 0));
}

TEST_F(MeshDrawTest, MaterialQueriesFindEveryContainerWithTheNameInAnyCase) {
    D3DObject* object = Load(u"boxes");
    ASSERT_NE(object, nullptr);
    MaterialQuery query;
    query.name = "skin";
    EXPECT_EQ(D3DObject::ForEachMeshContainer(object, object->root, FindMaterialCallback, &query), 1);
    ASSERT_EQ(query.containers.size(), 2u);
    EXPECT_STREQ(query.containers[0]->Name, "left");
    EXPECT_STREQ(query.containers[1]->Name, "right");
    EXPECT_EQ(query.index, 0);
    MaterialQuery cloth;
    cloth.name = "CLOTH";
    D3DObject::ForEachMeshContainer(object, object->root, FindMaterialCallback, &cloth);
    EXPECT_EQ(cloth.index, 1);
    EXPECT_EQ(cloth.containers.size(), 1u);
}

} // namespace MeshDraw_test
