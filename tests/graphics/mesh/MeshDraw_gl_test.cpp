// Meshes on the headless device: textures found beside the mesh ("#" names, '@' pictures, shared by
// duplicates) and a skinned two-bone figure drawn in two poses against small reference pictures.
#include "graphics/mesh/MeshDraw.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "graphics/mesh/SkinningPool.h"
#include "qlib/FileName.h"
#include "tests/support/graphics/MeshFixtures.h"
#include "tests/support/graphics/SpriteFixtures.h"
#include "tests/support/platform/GoldenPicture.h"

#include <cstring>

namespace MeshDraw_gl_test {

namespace {

constexpr uint32_t kSize = 48;

class MeshGlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(D3DApplication::Create(false));
        InitPresentParameters(&g_presentParameters, kSize, kSize, nullptr, true, true);
        DisplaySettings().ApplyDisplaySettings(&g_presentParameters);
        ASSERT_EQ(app()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL), S_OK)
            << "headless OpenGL unavailable";
        D3DVIEWPORT9 vp{0, 0, kSize, kSize, 0, 1};
        app()->SetViewport(&vp);
    }
    void TearDown() override {
        for (D3DObject* object : held)
            object->Release();
        WaitSkinning();
        D3DTexture::ReleaseAll();
        D3DApplication::Release();
    }
    D3DApplication* app() { return D3DApplication::Get(); }
    IDirect3DDevice9Ex* device() { return app()->device; }
    D3DObject* Load(const char16_t* name) {
        D3DObject* object = D3DObject::Create(CreateFileName(20, name), 0);
        EXPECT_NE(object, nullptr) << log.text();
        if (object)
            held.push_back(object);
        return object;
    }
    std::vector<uint32_t> ReadBack() {
        std::vector<uint32_t> pixels(kSize * kSize);
        IDirect3DSurface9* back = nullptr;
        EXPECT_EQ(device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
        for (uint32_t y = 0; y < kSize; ++y)
            std::memcpy(&pixels[y * kSize], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                        kSize * 4);
        back->UnlockRect();
        back->Release();
        return pixels;
    }

    spritetest::ProgramFolder folder;
    testsupport::LogCapture log;
    std::vector<D3DObject*> held;
};

} // namespace

TEST_F(MeshGlTest, TexturesAreFoundBesideTheMeshAndSharedByDuplicates) {
    folder.Picture("mesh/wood.png", 4, 4, 0xFF806040);
    folder.Picture("mesh/@glow.png", 4, 4, 0xFFFFFFFF);
    folder.Picture("up.png", 4, 4, 0xFFFF0000); // outside the mesh folder
    folder.Write("mesh/textured.x", R"(xof 0303txt 0032
Frame F { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;;
 MeshMaterialList { 4; 1; 0;;
  Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; TextureFilename { "C:\\art\\wood#floor.png"; } }
  Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; TextureFilename { "@glow.png"; } }
  Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; TextureFilename { "..\\up.png"; } }
  Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; TextureFilename { "#mark.png"; } } } } }
)");
    D3DObject* object = Load(u"textured");
    ASSERT_NE(object, nullptr);
    D3DMesh* c = static_cast<D3DMesh*>(object->root->pMeshContainer);
    ASSERT_EQ(c->textures.size(), 4u);
    ASSERT_NE(c->textures[0], nullptr) << log.text();
    EXPECT_NE(std::u16string(c->textures[0]->name()).find(u"wood.png"), std::u16string::npos);
    EXPECT_EQ(c->atSign[0], 0);
    ASSERT_NE(c->textures[1], nullptr);
    EXPECT_EQ(c->atSign[1], 1);
    EXPECT_EQ(c->textures[2], nullptr); // "up.png" is looked for in the mesh folder only
    EXPECT_EQ(c->textures[3], nullptr);
    EXPECT_EQ(*c->materialNames[0], "floor");
    EXPECT_EQ(*c->materialNames[3], "mark");

    LONG before = c->textures[0]->refCount();
    D3DObject* copy = object->Duplicate();
    ASSERT_NE(copy, nullptr);
    held.push_back(copy);
    D3DMesh* d = static_cast<D3DMesh*>(copy->root->pMeshContainer);
    EXPECT_EQ(d->textures[0], c->textures[0]);
    EXPECT_EQ(c->textures[0]->refCount(), before + 1);
}

TEST_F(MeshGlTest, ASkinnedFigureDrawsInItsBindPoseAndBent) {
    folder.Write("mesh/skin.x", meshtest::kSkinnedFigure);
    D3DObject* object = Load(u"skin");
    ASSERT_NE(object, nullptr);
    const D3DXVECTOR3 eye(0, 1, -4), at(0, 1, 0), up(0, 1, 0);
    app()->SetView(&eye, &at, &up);
    app()->SetPerspective(3.14159265f / 3, 1.0f, 0.5f, 20.0f);
    device()->SetRenderState(D3DRS_LIGHTING, FALSE);
    device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device()->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device()->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    int alpha = 255;
    // Vertex colours give the figure a colour without lights: white, faded to nothing but kept opaque here.
    D3DObject::ForEachMeshContainer(object, object->root, SetAlphaCallback, &alpha);
    D3DMesh::SetAlpha(static_cast<D3DMesh*>(object->root->pMeshContainer), 254);

    object->Update(0);
    device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(object->Render(), S_OK);
    std::vector<uint32_t> straight = ReadBack();
    auto lit = [&](const std::vector<uint32_t>& px, int x, int y) {
        return (px[y * kSize + x] & 0xFFFFFF) != 0;
    };
    // About ten pixels a unit: the figure stands from y = 33 up to y = 14 around x = 24.
    EXPECT_TRUE(lit(straight, 24, 16)); // the upper half stands up
    EXPECT_FALSE(lit(straight, 16, 22));
    testsupport::ExpectGolden("graphics", "mesh_skin_straight.png", straight, kSize, kSize, 24);

    meshtest::Bend(object);
    device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(object->Render(), S_OK);
    std::vector<uint32_t> bent = ReadBack();
    EXPECT_FALSE(lit(bent, 24, 16)); // the upper half turned to the left
    EXPECT_TRUE(lit(bent, 16, 22));
    testsupport::ExpectGolden("graphics", "mesh_skin_bent.png", bent, kSize, kSize, 24);
}

TEST_F(MeshGlTest, TheDemoFigureLoadsWithItsTextureNamesTransformAndFootstep) {
    setenv("VELMORRA_PROGRAM_DIR", VELMORRA_GAME_DIR, 1); // the folder's destructor puts the old value back
    D3DObject* object = Load(u"figure");
    ASSERT_NE(object, nullptr);
    D3DMesh* c = static_cast<D3DMesh*>(D3DXFrameFind(object->root, "Root")->pMeshContainer);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->pSkinInfo, nullptr);
    EXPECT_EQ(c->pSkinInfo->GetNumBones(), 2u);
    ASSERT_EQ(c->textures.size(), 1u);
    EXPECT_NE(c->textures[0], nullptr) << log.text();
    EXPECT_EQ(*c->materialNames[0], "skin");
    ASSERT_TRUE(object->eventLists);
    const D3DObjEventList& walk = object->eventLists->at("walk");
    ASSERT_EQ(walk.keys.size(), 1u);
    EXPECT_EQ(walk.keys[0].data.type, 0); // a sound key (no sound device here: its sound stays null)
    ASSERT_NE(object->controller, nullptr);
    EXPECT_EQ(object->FindAnimation("walk"), 0);
    EXPECT_EQ(object->FindAnimation("idle"), 1);
    EXPECT_NEAR(object->GetAnimationPeriod(1), 2.0, 1e-6);
    ASSERT_EQ(object->SetAnimation(0, 1), S_OK);

    const D3DXVECTOR3 eye(0, 1, -4), at(0, 1, 0), up(0, 1, 0);
    app()->SetView(&eye, &at, &up);
    app()->SetPerspective(3.14159265f / 3, 1.0f, 0.5f, 20.0f);
    device()->SetRenderState(D3DRS_LIGHTING, FALSE);
    device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    object->Update(0);
    device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(object->Render(), S_OK);
    std::vector<uint32_t> px = ReadBack();
    EXPECT_NE(px[16 * kSize + 24] & 0xFFFFFF, 0u); // the textured column stands in the middle
    EXPECT_EQ(px[24 * kSize + 4] & 0xFFFFFF, 0u);
}

} // namespace MeshDraw_gl_test
