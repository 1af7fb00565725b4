// Field material drawing on the recording device: animation frames, scroll matrices, which passes draw a
// subset, the cull order of alpha kinds with and without reflection or mirroring, the depth and cull
// overrides, and the two-stage path of two-layer scrolls without shaders.
#include "graphics/field/FieldMaterialDraw.h"

#include "app/D3DApplication.h"
#include "graphics/field/FieldMap.h"
#include "graphics/field/FieldMaterial.h"
#include "graphics/mesh/SkinningPool.h"
#include "qlib/FileName.h"
#include "tests/support/graphics/SpriteFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace FieldMaterialDraw_test {

namespace {

TEST(FieldAnimationFrameTest, FramesFollowTheClockAndBadIntervalsShowTheFirst) {
    struct Case {
        size_t frames;
        double clock, interval;
        size_t frame;
    };
    const Case cases[] = {{4, 0.6, 2.0, 1},      {4, 2.1, 2.0, 0},  {4, 1.9, 2.0, 3}, {0, 5.0, 1.0, 0},
                          {4, 1.0, 0.0, 0},      {4, 1.0, -1.0, 0}, {4, 1.0, NAN, 0}, {4, -3.0, 1.0, 0},
                          {4, 1e300, 1e-300, 0}, {3, 7.5, 1.0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(FieldAnimationFrame(c.frames, c.clock, c.interval), c.frame)
            << c.frames << " frames at " << c.clock << " every " << c.interval;
}

TEST(FieldScrollTest, StageZeroMovesAndLaterStagesAlsoScaleAndTurn) {
    D3DXMATRIX m;
    BuildScrollMatrix(0.5f, -0.25f, false, 3.0, &m, 0);
    EXPECT_FLOAT_EQ(m._11, 1.0f);
    EXPECT_FLOAT_EQ(m._31, 0.5f);   // frac(1.5)
    EXPECT_FLOAT_EQ(m._32, -0.75f); // toward zero: -0.75
    BuildScrollMatrix(0.5f, 0.0f, false, 0.5, &m, 1);
    EXPECT_NEAR(m._11, 0.6f * std::cos(0.06283186f), 1e-6f);
    EXPECT_NEAR(m._22, 0.5f * std::cos(0.06283186f), 1e-6f);
    EXPECT_FLOAT_EQ(m._31, 0.25f);
    BuildScrollMatrix(0.5f, 0.0f, true, 0.5, &m, 1);
    EXPECT_NEAR(m._11, 0.98f * std::cos(0.06283186f), 1e-6f);
}

// Five named materials on five triangles: the set-up gives them the records of the material text.
const char* kFive = R"(xof 0303txt 0032
Frame F {
 Mesh five {
  15; 0;0;0;, 1;0;0;, 0;1;0;, 2;0;0;, 3;0;0;, 2;1;0;, 4;0;0;, 5;0;0;, 4;1;0;, 6;0;0;, 7;0;0;, 6;1;0;,
  8;0;0;, 9;0;0;, 8;1;0;;
  5; 3;0,1,2;, 3;3,4,5;, 3;6,7,8;, 3;9,10,11;, 3;12,13,14;;
  MeshNormals { 1; 0;0;-1;; 5; 3;0,0,0;, 3;0,0,0;, 3;0,0,0;, 3;0,0,0;, 3;0,0,0;; }
  MeshTextureCoords { 15; 0;0;, 1;0;, 0;1;, 0;0;, 1;0;, 0;1;, 0;0;, 1;0;, 0;1;, 0;0;, 1;0;, 0;1;, 0;0;, 1;0;,
   0;1;; }
  MeshMaterialList { 5; 5; 0, 1, 2, 3, 4;
   Material alpha { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; }
   Material culled { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; }
   Material mirror { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; }
   Material shown { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; }
   Material scroll2 { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } }
 }
}
)";

const char* kFiveText = R"(@material alpha
 @blend alpha
@material culled
 @cull ccw_cw
 @zwrite only
@material mirror
 @reflect
@material shown
 @reflect_caster 3
@material scroll2
 @scroll 2 0.5 0.25 2
)";

class FieldMaterialDrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The recording device makes no vertex declarations: the fixed-function formats serve here.
        D3DApplication::shaderSwitch = [] { return false; };
        folder.Write("mesh/map/five.x", kFive);
        folder.Write("mesh/map/five.txt", kFiveText);
        InstallFieldModels();
        map = new CFieldMap();
        const LPCWSTR path = CreateFileName(21, u"five");
        std::unique_ptr<CXFileExtend> extend = CreateXFileExtend(path);
        model = map->Load(path, extend.get(), nullptr, 0, 0, 0x110);
        ASSERT_NE(model, nullptr) << log.text();
        container = static_cast<D3DMesh*>(model->object->root->pMeshContainer);
        device().ClearCalls();
    }
    void TearDown() override {
        map->Release();
        WaitSkinning();
        SetFieldModels(nullptr);
        SetModelFieldHooks({});
        D3DApplication::shaderSwitch = keptSwitch;
    }
    testsupport::FakeDevice& device() { return world.device(); }
    CModelSubset* Subset(int i) { return container->subsets[size_t(i)]; }
    // The cull mode in force at each draw.
    std::vector<DWORD> CullsAtDraws() {
        std::vector<DWORD> culls;
        DWORD cull = D3DCULL_CCW;
        for (const std::string& call : device().calls) {
            if (call.rfind("SetRenderState(22, ", 0) == 0)
                cull = DWORD(std::stoul(call.substr(19)));
            if (call.rfind("DrawIndexedPrimitive(", 0) == 0)
                culls.push_back(cull);
        }
        return culls;
    }

    spritetest::ProgramFolder folder;
    spritetest::FakeDeviceWorld world;
    testsupport::LogCapture log;
    CFieldMap* map = nullptr;
    CModel* model = nullptr;
    D3DMesh* container = nullptr;
    bool (*keptSwitch)() = D3DApplication::shaderSwitch;
};

TEST_F(FieldMaterialDrawTest, AlphaKindsDrawBackFacesFirstAndReflectionOrMirroringSwapsThem) {
    ASSERT_EQ(Subset(0)->kind, 9);
    struct Case {
        bool reflection, mirrored;
        std::vector<DWORD> culls;
    };
    const Case cases[] = {{false, false, {D3DCULL_CW, D3DCULL_CCW}},
                          {true, false, {D3DCULL_CCW, D3DCULL_CW}},
                          {false, true, {D3DCULL_CCW, D3DCULL_CW}},
                          {true, true, {D3DCULL_CW, D3DCULL_CCW}}};
    for (const Case& c : cases) {
        device().ClearCalls();
        device().SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        ASSERT_EQ(DrawSubsetWithOverrides(container, Subset(0), c.reflection, c.mirrored), S_OK);
        EXPECT_EQ(CullsAtDraws(), c.culls) << c.reflection << c.mirrored;
        EXPECT_EQ(device().renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE)) << "the cull mode comes back";
    }
}

TEST_F(FieldMaterialDrawTest, CullAndDepthOverridesAreSetAndPutBack) {
    device().SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device().SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device().ClearCalls();
    ASSERT_EQ(DrawSubsetWithOverrides(container, Subset(1), false, false), S_OK);
    EXPECT_EQ(CullsAtDraws(), (std::vector<DWORD>{D3DCULL_CCW, D3DCULL_CW})); // "ccw_cw"
    EXPECT_TRUE(device().Called("SetRenderState(14, 1)"));                    // depth writes only
    EXPECT_TRUE(device().Called("SetRenderState(19, 1)"));                    // source blend zero
    EXPECT_EQ(device().renderStates[D3DRS_ZWRITEENABLE], DWORD(FALSE));
    EXPECT_EQ(device().renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
}

TEST_F(FieldMaterialDrawTest, PassesChooseWhatIsDrawn) {
    struct Case {
        int subset;
        uint32_t pass;
        bool drawn;
    };
    // A reflecting surface stays out of the reflection and under-water views; "@reflect_caster 3" (0x200)
    // shows only in the reflection.
    const Case cases[] = {{2, kPassMain, true},      {2, kPassReflect, false},     {2, kPassUnder, false},
                          {3, kPassMain, false},     {3, kPassReflect, true},      {0, kPassReflect, true},
                          {0, kPassShadowMap, true}, {0, kPassShadowReceive, true}};
    // Without shaders the set-up dropped both bits; the drawing rule is what is looked at here.
    Subset(2)->mask |= kMaterialReflect;
    Subset(3)->mask |= kMaterialReflectCaster;
    for (const Case& c : cases) {
        FieldState().passBits = c.pass;
        device().ClearCalls();
        EXPECT_EQ(Subset(c.subset)->draw(model, model->object->root, container, Subset(c.subset), nullptr),
                  1);
        // Without a shadow map the shadow sweeps draw nothing.
        const bool expected = c.drawn && !(c.pass & (kPassShadowMap | kPassShadowReceive));
        EXPECT_EQ(device().Count("DrawIndexedPrimitive(") > 0, expected) << c.subset << " in pass " << c.pass;
    }
    FieldState().passBits = 0;
}

TEST_F(FieldMaterialDrawTest, TwoLayerScrollWithoutShadersUsesTwoStagesAndCleansUp) {
    model->clock = 0.5; // period 2: |cos(pi/2)| = 0, so both offsets are 0
    device().ClearCalls();
    EXPECT_EQ(FieldMaterialDraw(model, model->object->root, container, Subset(4), nullptr), 1);
    EXPECT_TRUE(device().Called("SetTextureStageState(1, 11, 0)")); // stage 1 reads coordinate set 0
    EXPECT_TRUE(device().Called("SetTextureStageState(1, 1, 4)"));  // stage 1 modulates
    EXPECT_TRUE(device().Called("SetTextureStageState(0, 4, 5)"));  // stage 0 alpha modulate x2
    EXPECT_EQ(device().Count("DrawIndexedPrimitive("), 1u);
    // Afterwards: transforms off on both scrolled stages, stage 1 disabled and back to set 1.
    EXPECT_EQ((device().stageStates[{0, D3DTSS_TEXTURETRANSFORMFLAGS}]), DWORD(D3DTTFF_DISABLE));
    EXPECT_EQ((device().stageStates[{1, D3DTSS_TEXTURETRANSFORMFLAGS}]), DWORD(D3DTTFF_DISABLE));
    EXPECT_EQ((device().stageStates[{1, D3DTSS_COLOROP}]), DWORD(D3DTOP_DISABLE));
    EXPECT_EQ((device().stageStates[{1, D3DTSS_TEXCOORDINDEX}]), 1u);
    // The sway: at clock 1.0 the cosine is -1, so the offsets are the negated speeds' fractions.
    model->clock = 1.0;
    device().ClearCalls();
    FieldMaterialDraw(model, model->object->root, container, Subset(4), nullptr);
    const D3DMATRIX& t0 = device().transforms[D3DTS_TEXTURE0];
    EXPECT_FLOAT_EQ(t0._31, -0.5f);
    EXPECT_FLOAT_EQ(t0._32, -0.25f);
}

} // namespace

} // namespace FieldMaterialDraw_test
