// The effects' graphics services: a mesh object loaded by its effect name and shared by its key, and a field
// model loaded for an effect, bounded, faded and placed by a matrix.
#include "program/EffectGraphicsServices.h"

#include "effects/EffectGraphics.h"
#include "effects/EffectResources.h"
#include "graphics/field/FieldMap.h"
#include "graphics/mesh/D3DObject.h"
#include "graphics/mesh/MeshDraw.h"
#include "graphics/mesh/Model.h"
#include "platform/win32/byteorder.h"
#include "qlib/FileName.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/qlib/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace EffectGraphicsServices_test {

namespace {

// Two triangles, one a unit up and across, the other 5 deep and 3 high.
const char* kStone = R"(xof 0303txt 0032
Frame Stone {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
 Mesh rock {
  6; 0;0;0;, 1;0;0;, 0;1;0;, 0;0;5;, 2;0;5;, 0;3;5;;
  2; 3; 0,1,2;, 3; 3,4,5;;
  MeshMaterialList { 1; 2; 0, 0;; Material Grey { 0.5;0.5;0.5;1;; 1; 0;0;0;; 0;0;0;; } }
 }
}
)";

class EffectGraphicsServicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        folder.Write("mesh/obj/shard.x", kStone);
        folder.Write("mesh/stone_a.x", kStone);
        InstallFieldModels();
        program::InstallEffectGraphicsServices();
    }
    void TearDown() override { SetEffectGraphics(nullptr); }
    testsupport::ProgramFolder folder;
    testsupport::LogCapture log;
};

TEST_F(EffectGraphicsServicesTest, AMeshLoadsByItsEffectNameAndIsSharedByItsKey) {
    D3DObject* first = nullptr;
    ASSERT_TRUE(LoadEffectObject(&first, u"shard", u"shard_key")) << log.text();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->RefCount(), 1);
    D3DObject* second = nullptr;
    ASSERT_TRUE(LoadEffectObject(&second, u"missing", u"shard_key")) << "found by its key, nothing read";
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->RefCount(), 2);
    ReleaseD3DObjectRef(second);
    EXPECT_EQ(first->RefCount(), 1);
    ReleaseD3DObjectRef(first);
    D3DObject* none = nullptr;
    EXPECT_FALSE(LoadEffectObject(&none, u"missing", nullptr));
    EXPECT_EQ(none, nullptr);
}

TEST_F(EffectGraphicsServicesTest, AFieldModelLoadsWithItsBoundsAndTakesAMatrix) {
    {
        SEffectField stone;
        ASSERT_TRUE(stone.Load(u"stone_a.x", 20, true)) << log.text();
        ASSERT_NE(stone.fieldMap, nullptr);
        EXPECT_EQ(CFieldMap::Count(), 1u);
        EXPECT_EQ(stone.boxMin, D3DXVECTOR3(0, 0, 0));
        EXPECT_EQ(stone.boxMax, D3DXVECTOR3(2, 3, 5));
        // A shared load finds the same map; a private one makes its own.
        SEffectField shared;
        ASSERT_TRUE(shared.Load(u"stone_a.x", 20, false));
        EXPECT_EQ(shared.fieldMap, stone.fieldMap);
        SEffectField own;
        ASSERT_TRUE(own.Load(u"stone_a.x", 20, true));
        EXPECT_NE(own.fieldMap, stone.fieldMap);
        EXPECT_EQ(CFieldMap::Count(), 2u);
        // The matrix reaches the map's model.
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, 4, 5, 6);
        EffectGraphics().SetFieldModelMatrix(stone.fieldMap, &m);
        ASSERT_NE(stone.fieldMap->model, nullptr);
        EXPECT_EQ(stone.fieldMap->model->world._42, 5.0f);
        // A uniform fade reaches every container without trouble.
        int containers = 0;
        EffectGraphics().ForEachFieldMesh(stone.fieldMap, [&](IFieldFadeMesh& mesh) {
            ++containers;
            mesh.SetUniformAlpha(128);
        });
        EXPECT_EQ(containers, 1);
        stone.SetAlpha(0.5f);
        SEffectField missing;
        EXPECT_FALSE(missing.Load(u"nothing.x", 20, true));
        EXPECT_EQ(missing.fieldMap, nullptr);
    }
    EXPECT_EQ(CFieldMap::Count(), 0u) << "every map goes with its last holder";
}

// The demo arrow loads by its effect name; an effect sets its world matrix as given and its frames follow
// at the next update.
TEST_F(EffectGraphicsServicesTest, TheDemoArrowLoadsAndTakesItsWorldAsGiven) {
    std::ifstream file(std::string(VELMORRA_DEMO_DIR) + "/mesh/obj/arrow01.x", std::ios::binary);
    ASSERT_TRUE(file) << "demo/mesh/obj/arrow01.x";
    std::stringstream text;
    text << file.rdbuf();
    folder.Write("mesh/obj/arrow01.x", text.str());
    D3DObject* arrow = nullptr;
    ASSERT_TRUE(LoadEffectObject(&arrow, u"arrow01", u"arrow")) << log.text();
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(arrow->root, nullptr);
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 3, 4, 5);
    world._11 = 2;
    IEffectGraphics& graphics = EffectGraphics();
    graphics.SetMeshObjectWorld(arrow, &world);
    graphics.UpdateMeshObject(arrow, 0);
    EXPECT_EQ(arrow->worldMatrix, world);
    EXPECT_EQ(arrow->root->combined, world) << "the root frame's own matrix is the identity";
    graphics.UpdateMeshObject(arrow, 0);
    EXPECT_EQ(arrow->root->combined, world) << "an update does not rebuild it from the object's placement";
    ReleaseD3DObjectRef(arrow);
}

} // namespace

namespace {

// A placement by position, scale and yaw is composed into the world matrix at the next update; the
// animation and alpha calls on a model without animation sets leave it whole.
TEST_F(EffectGraphicsServicesTest, AMeshIsPlacedByPositionScaleAndYaw) {
    D3DObject* object = nullptr;
    ASSERT_TRUE(LoadEffectObject(&object, u"shard", u"placed")) << log.text();
    IEffectGraphics& graphics = EffectGraphics();
    graphics.PlaceMeshObject(object, D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(2, 2, 2), 3.1415927f / 2);
    graphics.SetMeshObjectAnimation(object, 0, 0);
    graphics.SetMeshObjectAlpha(object, 127);
    graphics.UpdateMeshObject(object, 0);
    const D3DXVECTOR3 x(1, 0, 0);
    D3DXVECTOR3 placed;
    D3DXVec3TransformCoord(&placed, &x, &object->worldMatrix);
    EXPECT_NEAR(placed.x, 1, 1e-4f);
    EXPECT_NEAR(placed.y, 2, 1e-4f);
    EXPECT_NEAR(placed.z, 3 - 2, 1e-4f) << "+x turned a quarter about y points to -z, twice as far";
    EXPECT_EQ(object->flags & D3DObject::kRecomposeWorld, 0u);
    ReleaseD3DObjectRef(object);
}

} // namespace

namespace {

// The demo ice cluster as an effect's field model: its grow animation starts, its frames follow its world
// matrix at once, and it is hidden and shown by its drawn bit.
TEST_F(EffectGraphicsServicesTest, TheDemoIceClusterAnimatesPlacesItsFramesAndHides) {
    std::ifstream file(std::string(VELMORRA_DEMO_DIR) + "/mesh/effect/ice04.x", std::ios::binary);
    ASSERT_TRUE(file) << "demo/mesh/effect/ice04.x";
    std::stringstream text;
    text << file.rdbuf();
    folder.Write("mesh/effect/ice04.x", text.str());
    SEffectField ice;
    ASSERT_TRUE(ice.Load(u"ice04", 26, false)) << log.text();
    ASSERT_NE(ice.fieldMap->model, nullptr);
    CModel* model = ice.fieldMap->model;
    ASSERT_NE(model->object, nullptr);
    EXPECT_NEAR(ice.boxMax.y - ice.boxMin.y, 60, 1e-3) << "60 units high";
    ice.StartAnimation(0, 0);
    EXPECT_EQ(model->object->currentSet, 0);
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 3, 4, 5);
    EffectGraphics().SetFieldModelMatrix(ice.fieldMap, &world);
    ice.RebuildFrames();
    EXPECT_EQ(model->object->root->combined._42, 4.0f) << "the frames placed for the world";
    EXPECT_TRUE(model->flags & CModel::kDrawn);
    ice.SetVisible(false);
    EXPECT_FALSE(model->flags & CModel::kDrawn);
    ice.SetVisible(true);
    EXPECT_TRUE(model->flags & CModel::kDrawn);
    SEffectField none;
    none.StartAnimation(0, 0); // nothing to start, place or hide
    none.RebuildFrames();
    none.SetVisible(false);
}

} // namespace

namespace {

// The vertex alphas of a field model's containers by vertex height.
std::map<float, int> AlphasByHeight(CFieldMap* map) {
    std::map<float, int> alphas;
    D3DObject::ForEachMeshContainer(
        map->model->object, map->model->object->root,
        [](D3DObject*, D3DFrame*, D3DMesh* container, void* user) {
            ID3DXMesh* mesh = container->MeshData.pMesh;
            const int colour = FindVertexElement(mesh, D3DDECLUSAGE_COLOR, 0);
            const int position = FindVertexElement(mesh, D3DDECLUSAGE_POSITION, 0);
            uint8_t* v = nullptr;
            if (colour < 0 || position < 0 || FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, (void**)&v)))
                return 1;
            for (DWORD i = 0; i < mesh->GetNumVertices(); ++i) {
                const uint8_t* vertex = v + size_t(i) * mesh->GetNumBytesPerVertex();
                D3DXVECTOR3 p;
                std::memcpy(&p, vertex + position, sizeof p);
                (*static_cast<std::map<float, int>*>(user))[p.y] = int(le_u32(vertex + colour) >> 24);
            }
            mesh->UnlockVertexBuffer();
            return 1;
        },
        &alphas);
    return alphas;
}

// A gradient fade reaches a field model without vertex colours: each vertex's alpha follows its height in
// the model's box, from the colours it had before any fade; a uniform fade afterwards makes them all one
// again.
TEST_F(EffectGraphicsServicesTest, AGradientFadeWritesEachVertexAlphaByItsHeight) {
    SEffectField stone;
    ASSERT_TRUE(stone.Load(u"stone_a.x", 20, true)) << log.text();
    ASSERT_EQ(stone.boxMax.y, 3.0f);
    const auto kinds = [&] {
        std::vector<int32_t> out;
        D3DObject::ForEachMeshContainer(
            stone.fieldMap->model->object, stone.fieldMap->model->object->root,
            [](D3DObject*, D3DFrame*, D3DMesh* container, void* user) {
                for (CModelSubset* subset : container->subsets)
                    static_cast<std::vector<int32_t>*>(user)->push_back(subset->kind);
                return 1;
            },
            &out);
        return out;
    };
    ASSERT_EQ(kinds(), std::vector<int32_t>{1}) << "an opaque subset";
    stone.SetFade(1.0f, 0.0f); // transparent at the bottom, opaque at the top
    const std::map<float, int> rising = {{0.0f, 0}, {1.0f, 85}, {3.0f, 255}};
    EXPECT_EQ(AlphasByHeight(stone.fieldMap), rising);
    EXPECT_EQ(kinds(), std::vector<int32_t>{9}) << "drawn with the alpha surfaces while translucent";
    stone.SetFade(0.0f, 1.0f);
    const std::map<float, int> falling = {{0.0f, 255}, {1.0f, 169}, {3.0f, 0}};
    EXPECT_EQ(AlphasByHeight(stone.fieldMap), falling) << "from the saved colours, not the faded ones";
    stone.SetAlpha(1.0f);
    const std::map<float, int> whole = {{0.0f, 255}, {1.0f, 255}, {3.0f, 255}};
    EXPECT_EQ(AlphasByHeight(stone.fieldMap), whole) << "a uniform fade after a gradient";
    EXPECT_EQ(kinds(), std::vector<int32_t>{1}) << "opaque again";
    stone.SetAlpha(0.5f);
    const std::map<float, int> half = {{0.0f, 127}, {1.0f, 127}, {3.0f, 127}};
    EXPECT_EQ(AlphasByHeight(stone.fieldMap), half);
    EXPECT_EQ(kinds(), std::vector<int32_t>{9});
}

} // namespace

} // namespace EffectGraphicsServices_test
