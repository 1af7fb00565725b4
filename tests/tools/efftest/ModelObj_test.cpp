// The model character on the demo figure: loading by short name and the refusal of names outside the game's
// folders, its own clock, animation sets started with and without a cross-fade and played once, the world
// matrix, and the colour's alpha faded into the vertices without a tint.
#include "tools/efftest/ModelObj.h"

#include "graphics/mesh/D3DObject.h"
#include "graphics/mesh/Model.h"
#include "tests/tools/efftest/BenchFixture.h"

#include <cmath>
#include <cstring>

namespace ModelObj_test {

namespace {

using namespace lumenta;

class ModelObjTest : public efftest::BenchTest {
  protected:
    void SetUp() override {
        BenchTest::SetUp();
        efftest::CopyDemoFile(folder.dir(), "mesh/figure.x");
        efftest::CopyDemoFile(folder.dir(), "mesh/figure.png");
    }
    std::shared_ptr<CModelObj> Figure() {
        return std::static_pointer_cast<CModelObj>(CreateTestObject(kObjectModel, u"figure"));
    }
};

int ContainerAlpha(D3DObject*, D3DFrame*, D3DMesh* container, void* out) {
    auto* alphas = static_cast<std::vector<int>*>(out);
    alphas->push_back(container->alpha);
    // The first vertex colour (of the mesh as loaded, for a skinned one) keeps the base colour's red, green
    // and blue.
    ID3DXMesh* mesh = container->bindPose ? container->bindPose : container->MeshData.pMesh;
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    mesh->GetDeclaration(decl);
    for (const D3DVERTEXELEMENT9* e = decl; e->Stream != 0xFF; ++e)
        if (e->Usage == D3DDECLUSAGE_COLOR) {
            uint8_t* v = nullptr;
            mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v));
            DWORD colour;
            std::memcpy(&colour, v + e->Offset, 4);
            mesh->UnlockVertexBuffer();
            alphas->push_back(int(colour >> 24));
            alphas->push_back((colour & 0xFFFFFF) == (container->baseColors[0] & 0xFFFFFF) ? 1 : 0);
        }
    return 1;
}

TEST_F(ModelObjTest, AFigureLoadsOnItsOwnClockOutsideTheSharedPass) {
    std::shared_ptr<CModelObj> figure = Figure();
    ASSERT_NE(figure, nullptr) << log.text();
    CModel* model = figure->Model();
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->flags & CModel::kUpdated);
    EXPECT_FALSE(model->flags & CModel::kGlobalClock);
    EXPECT_TRUE(figure->HasAnimation("walk"));
    EXPECT_TRUE(figure->HasAnimation("IDLE"));
    EXPECT_FALSE(figure->HasAnimation("STAND"));
    EXPECT_NEAR(figure->GetAnimationLength("idle"), 2.0, 1e-9);

    // The shared model pass leaves it alone; its own update advances it.
    figure->PlayAnimation("walk", true, 0.0);
    const double clock = model->clock;
    CModel::UpdateAll(nullptr, 0.5);
    EXPECT_EQ(model->clock, clock);
    figure->Update(0.5);
    EXPECT_NEAR(model->clock, clock + 0.5, 1e-9);
}

TEST_F(ModelObjTest, NamesOutsideTheGameFoldersAreRefused) {
    for (const char16_t* name : {u"\\tmp\\figure", u"..\\figure", u"C:\\figure"}) {
        log.clear();
        EXPECT_EQ(CreateTestObject(kObjectModel, name), nullptr);
        EXPECT_TRUE(log.contains("refused")) << log.text();
    }
    EXPECT_TRUE(ObjectList().empty());
}

TEST_F(ModelObjTest, AMotionChangeCrossFadesAndOneShotsPlayOnce) {
    std::shared_ptr<CModelObj> figure = Figure();
    ASSERT_NE(figure, nullptr);
    D3DObject* mesh = figure->Model()->object;
    figure->PlayAnimation("walk", true, 0.0);
    EXPECT_EQ(mesh->currentSet, mesh->FindAnimation("walk"));
    EXPECT_EQ(figure->currentAnim, "walk");
    EXPECT_EQ(mesh->flags & 0xF0000000u, 0u);
    // The first start jumps: the other track is off.
    D3DXTRACK_DESC previous{};
    mesh->controller->GetTrackDesc(UINT(mesh->currentTrack ^ 1), &previous);
    EXPECT_FALSE(previous.Enable);

    figure->PlayAnimation("idle", false, 0.0);
    EXPECT_EQ(mesh->currentSet, mesh->FindAnimation("idle"));
    EXPECT_EQ(mesh->flags & 0xF0000000u, 1u << 28);
    // The second fades: the walk's track still plays while the fade runs.
    mesh->controller->GetTrackDesc(UINT(mesh->currentTrack ^ 1), &previous);
    EXPECT_TRUE(previous.Enable);

    // The same name again starts nothing; an unknown one is logged by the mesh.
    const int track = mesh->currentTrack;
    figure->PlayAnimation("idle", false, 0.0);
    EXPECT_EQ(mesh->currentTrack, track);
    log.clear();
    figure->PlayAnimation("JUMP", true, 0.0);
    EXPECT_TRUE(log.contains("D3DObject::SetAnimation")) << log.text();
    EXPECT_EQ(mesh->currentSet, mesh->FindAnimation("idle"));
}

TEST_F(ModelObjTest, TheWorldMatrixTurnsAHalfTurnAboutTheTargetAndScales) {
    std::shared_ptr<CModelObj> figure = Figure();
    ASSERT_NE(figure, nullptr);
    figure->SetPosition(1, 2, 3);
    figure->SetOffset(0, 1, 0);
    figure->desc.heightOffset = 0.5f;
    figure->desc.scale = 2;
    figure->SetScale(1, 1, 1.5f);
    figure->Update(0.0);
    // (0, 0, 1) -> scaled (0, 0, 3) -> turned by pi (yaw 0 faces the viewer) -> (0, 0, -3) -> moved.
    D3DXVECTOR3 out;
    const D3DXVECTOR3 in(0, 0, 1);
    D3DXVec3TransformCoord(&out, &in, &figure->Model()->world);
    EXPECT_NEAR(out.x, 1, 1e-5);
    EXPECT_NEAR(out.y, 3.5f, 1e-5);
    EXPECT_NEAR(out.z, 0, 1e-5);
    // A yaw of a quarter turn: (0, 0, 1) -> (0, 0, 3) -> (-3, 0, 0).
    figure->SetYaw(1.5707964f);
    figure->Update(0.0);
    D3DXVec3TransformCoord(&out, &in, &figure->Model()->world);
    EXPECT_NEAR(out.x, -2, 1e-5);
    EXPECT_NEAR(out.z, 3, 1e-5);
}

TEST_F(ModelObjTest, TheColourFadesTheVerticesWithoutATint) {
    std::shared_ptr<CModelObj> figure = Figure();
    ASSERT_NE(figure, nullptr);
    figure->SetColor(1, 0, 0, 0.5f);
    figure->Update(0.0);
    D3DObject* mesh = figure->Model()->object;
    std::vector<int> seen;
    D3DObject::ForEachMeshContainer(mesh, mesh->root, &ContainerAlpha, &seen);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], 128); // the container's alpha
    EXPECT_EQ(seen[1], 128); // the vertex's alpha (an opaque base)
    EXPECT_EQ(seen[2], 1);   // red, green and blue as they were
}

} // namespace

} // namespace ModelObj_test
