// The falling strike's drop, landing, squash, hold and fade on a field-model fake, its end without a model,
// and the column splash's columns, rings, waves and smoke.
#include "effects/EffectModel.h"
#include "effects/catalog/FallingStrike.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "tests/effects/catalog/CatalogKit.h"

namespace FallingStrike_test {

namespace {

using namespace catalogtest;

// One mesh whose uniform alpha is written down.
class AlphaMesh : public IFieldFadeMesh {
  public:
    void SetUniformAlpha(int a) override { alpha = a; }
    bool BeginColors() override { return false; }
    void EndColors() override {}
    size_t VertexCount() override { return 0; }
    size_t BaseColorCount() override { return 0; }
    D3DXVECTOR3 Position(size_t) override { return D3DXVECTOR3(0, 0, 0); }
    D3DCOLOR BaseColor(size_t) override { return 0; }
    void SetColor(size_t, D3DCOLOR) override {}
    int alpha = -1;
};

// Field models made of nothing: the path asked for, the matrices set and the alpha written.
class FieldGraphics : public IEffectGraphics {
  public:
    CFieldMap* LoadFieldMap(const WCHAR* p) override {
        for (const WCHAR* c = p; *c; ++c)
            path.push_back((char)*c);
        return loads ? reinterpret_cast<CFieldMap*>(&token) : nullptr;
    }
    void SetFieldModelMatrix(CFieldMap*, const D3DXMATRIX* m) override { matrices.push_back(*m); }
    void ForEachFieldMesh(CFieldMap*, const std::function<void(IFieldFadeMesh&)>& visit) override {
        visit(mesh);
    }
    bool loads = true;
    int token = 0;
    std::string path;
    std::vector<D3DXMATRIX> matrices;
    AlphaMesh mesh;
};

class StrikeTest : public CatalogTest {
  protected:
    void SetUp() override {
        CatalogTest::SetUp();
        SetEffectGraphics(&graphics);
    }
    void TearDown() override {
        CatalogTest::TearDown();
        SetEffectGraphics(nullptr);
    }
    EffectRef<efEffect::CVeskStrike> MakeStrike() {
        CreateEffect(Request(208, 7));
        const std::vector<efEffect::CVeskStrike*> live = Live<efEffect::CVeskStrike>();
        return EffectRef<efEffect::CVeskStrike>(live.empty() ? nullptr : live[0]);
    }
    FieldGraphics graphics;
};

TEST_F(StrikeTest, FallsLandsOnceSquashesHoldsFadesAndEnds) {
    effecttest::SoundRecorder sounds;
    EffectRef<efEffect::CVeskStrike> strike = MakeStrike();
    ASSERT_TRUE(strike);
    EXPECT_TRUE(graphics.path.ends_with("\\mesh\\effect\\obj033.x")) << graphics.path;
    ASSERT_EQ(graphics.matrices.size(), 1u);
    EXPECT_FLOAT_EQ(graphics.matrices[0]._42, 25) << "placed at the top of its fall";
    EXPECT_FLOAT_EQ(strike->modelScale, 1);
    EXPECT_EQ(sounds.Heard(), "ef70z");
    Step(0);
    Step(0.25);
    EXPECT_NEAR(graphics.matrices.back()._42, 12.5f, 1e-4f) << "half-way down";
    EXPECT_EQ(Live<efEffect::CSmoke>().size(), 0u);
    sounds.Clear();
    Step(0.25); // 0.5: the landing
    EXPECT_EQ(Live<efEffect::CSmoke>().size(), 2u);
    EXPECT_EQ(sounds.Heard(), "ef060 ef061 ef803");
    EXPECT_EQ(Live<CEffectModel>().size(), 2u);
    sounds.Clear();
    Step(0.175); // 0.675: the middle of the squash, twice as wide and half as high
    EXPECT_NEAR(std::fabs(graphics.matrices.back()._11), 2, 1e-3f) << "turned half round by the yaw";
    EXPECT_NEAR(graphics.matrices.back()._22, 0.5f, 1e-3f);
    EXPECT_NEAR(graphics.matrices.back()._42, 0, 1e-4f);
    Step(0.2); // 0.875: the squash is over
    EXPECT_NEAR(graphics.matrices.back()._22, 1, 1e-4f);
    EXPECT_EQ(sounds.Heard(), "") << "landed once";
    Step(0.1); // 0.975: holding
    EXPECT_EQ(graphics.mesh.alpha, -1);
    Step(0.275); // 1.25: half faded
    EXPECT_EQ(graphics.mesh.alpha, 127);
    Step(0.24);
    EXPECT_TRUE(strike);
    Step(0.02); // 1.51
    EXPECT_FALSE(strike);
}

TEST_F(StrikeTest, WithoutItsModelItEndsAtItsFirstUpdate) {
    graphics.loads = false;
    EffectRef<efEffect::CVeskStrike> strike = MakeStrike();
    ASSERT_TRUE(strike);
    EXPECT_TRUE(graphics.matrices.empty());
    Step(0);
    EXPECT_FALSE(strike);
}

TEST_F(CatalogTest, ColumnSplashRisesInTwoWavesWithRingsWavesAndSmoke) {
    effecttest::SoundRecorder sounds;
    CreateEffect(Request(180, 2));
    EXPECT_EQ(sounds.Heard(), "se910 ef060 ef073");
    const std::vector<CBillboard*> rings = PiecesOf("Circle_11");
    ASSERT_EQ(rings.size(), 6u) << "the rings ask for the name as spelled";
    EXPECT_NEAR(rings[5]->time, -0.3, 1e-9) << "the last of the second wave";
    EXPECT_EQ(Live<CEffectModel>().size(), 6u + 2) << "six columns and two ground waves";
    EXPECT_EQ(Live<efEffect::CSmoke>().size(), 2u);
    // Columns whose meshes cannot be built are left out; their rings and the rest go on.
    CEffect::ClearAll();
    device().Fail("CreateVertexBuffer", E_OUTOFMEMORY);
    CreateEffect(Request(180, 2));
    device().Fail("CreateVertexBuffer", D3D_OK);
    EXPECT_EQ(Live<CEffectModel>().size(), 0u);
    EXPECT_EQ(PiecesOf("Circle_11").size(), 6u);
    EXPECT_EQ(Live<efEffect::CSmoke>().size(), 2u);
}

} // namespace

namespace {

using namespace catalogtest;

TEST_F(CatalogTest, SplashWithRingsAddsTwoOrangeRingsAndAWhiteOne) {
    CreateEffect(Request(222, 2));
    const std::vector<CBillboard*> orange = PiecesOf("circle_11"), white = PiecesOf("circle_04");
    ASSERT_EQ(orange.size(), 2u);
    ASSERT_EQ(white.size(), 1u);
    EXPECT_EQ(orange[0]->initial.color, 0x64C86432u);
    EXPECT_NEAR(orange[1]->time, -0.08, 1e-9);
    EXPECT_FLOAT_EQ(orange[0]->sizeTrack.a.x, 4);
    EXPECT_FLOAT_EQ(white[0]->sizeTrack.a.x, 8);
    EXPECT_EQ(PiecesOf("Circle_11").size(), 6u) << "the splash's own rings";
}

} // namespace

} // namespace FallingStrike_test
