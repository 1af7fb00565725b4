// Model, lightning and beam effects on the headless device: a gradient cylinder through a texture window
// cut by clip plane 0, a lightning strip and a tapering beam, checked by pixels and against reference
// pictures.
#include "effects/Beam.h"
#include "effects/EffectModel.h"
#include "effects/EffectView.h"
#include "effects/Lightning.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "platform/win32/paths.h"
#include "qlib/FileName.h"
#include "tests/effects/EffectGlFixture.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace EffectShapes_gl_test {

namespace {

class EffectShapesGl : public effecttest::EffectGlTest {
  protected:
    void SetUp() override {
        EffectGlTest::SetUp();
        if (HasFatalFailure())
            return;
        CEffectView::Get()->Update();
        device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(device()->BeginScene(), S_OK);
    }
    std::vector<uint32_t> ReadBack() {
        device()->EndScene();
        return EffectGlTest::ReadBack();
    }
    static uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[y * kSize + x] & 0xFFFFFF; }
    static int Channel(uint32_t c, int shift) { return (int)((c >> shift) & 0xFF); }

    testsupport::TempDir dir;
    testsupport::LogCapture log;
};

TEST_F(EffectShapesGl, GradientCylinderThroughATextureWindowCutByClipPlaneZero) {
    // A 4 x 1 texture: white, white, black, black. The window u 0..0.25 keeps the whole mesh on white;
    // without the texture transform the half of the mesh with u above 0.5 would be black.
    D3DTexture* texture = nullptr;
    const std::vector<uint32_t> texels = {0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000};
    dir.write("window.png", imagefixtures::PictureFile(d3dxpic::FileKind::Png, 4, 1, texels,
                                                       d3dxpic::PixelFormat::A8R8G8B8));
    ASSERT_EQ(
        D3DTexture::Acquire(GamePathFromHostPath((dir.path() / "window.png").string()).c_str(), &texture),
        S_OK);
    device()->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device()->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);

    // Radius 1.5, from y = -1 to 1, centred 4 ahead: its front at distance 2.5.
    SModelParam param;
    param.position = D3DXVECTOR3(0, -1, 4);
    param.scale = D3DXVECTOR3(1.5f, 2, 1.5f);
    param.topColor = 0xFFFF0000;
    param.bottomColor = 0xFF0000FF;
    param.uv = D3DXVECTOR4(0, 0, 0.25f, 1);
    auto* model = new CEffectModel(10.0, &param, 5);
    ASSERT_TRUE(model->model.CreateCone(32, 1, 1));
    ASSERT_TRUE(model->model.SetColorGradient(1, 0, 0, 1, 0, 0, 1, 1, nullptr));
    model->texture.reset(texture);
    texture->Release();
    // Keep y <= 0.3 in world space.
    model->clipEnable = true;
    const float plane[4] = {0, -1, 0, 0.3f};
    std::memcpy(model->clipPlane, plane, sizeof plane);
    ASSERT_TRUE(model->Draw());
    const std::vector<uint32_t> pixels = ReadBack();

    // Row 40 meets the front at y = -0.625: mostly blue, some red, on both sides of the seam.
    for (int x : {26, 32, 38}) {
        const uint32_t c = At(pixels, x, 40);
        EXPECT_GT(Channel(c, 0), 150) << x;
        EXPECT_GT(Channel(c, 16), 20) << x;
        EXPECT_LT(Channel(c, 16), 90) << x;
        EXPECT_EQ(Channel(c, 8), 0) << x;
    }
    // Row 30 (y = 0.16) is below the plane; row 24 (y = 0.63) is cut away, and the back wall is higher up.
    EXPECT_NE(At(pixels, 32, 30), 0u);
    EXPECT_GT(Channel(At(pixels, 32, 30), 16), Channel(At(pixels, 32, 40), 16)) << "redder higher up";
    EXPECT_EQ(At(pixels, 32, 24), 0u);
    EXPECT_EQ(At(pixels, 32, 20), 0u);
    EXPECT_EQ(At(pixels, 2, 40), 0u);
    testsupport::ExpectGolden("effects", "model_clip.png", pixels, kSize, kSize, 8);
    // The guards put the states back.
    DWORD value = 1;
    device()->GetRenderState(D3DRS_CLIPPLANEENABLE, &value);
    EXPECT_EQ(value, 0u);
    device()->GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, &value);
    EXPECT_EQ(value, (DWORD)D3DTTFF_DISABLE);
}

// Models that follow one another in the draw pass share their states; the picture is the one each model
// makes drawn on its own with its guards: a clipped cone, an unclipped one after it, one culled and one
// without depth test behind the first.
TEST_F(EffectShapesGl, ModelsDrawnInARowByThePassMatchModelsDrawnOneByOne) {
    auto cones = [] {
        const struct {
            float x, z;
            bool clip, cull, depth;
            D3DCOLOR colour;
        } rows[] = {{-1.2f, 4, true, false, true, 0xFFFF0000},
                    {0, 4, false, false, true, 0xFF00FF00},
                    {1.2f, 4, false, true, true, 0xFF0000FF},
                    {-0.6f, 6, false, false, false, 0xFFFFFF00}};
        std::vector<CEffectModel*> made;
        for (const auto& r : rows) {
            SModelParam param;
            param.position = D3DXVECTOR3(r.x, -1, r.z);
            param.scale = D3DXVECTOR3(0.5f, 2, 0.5f);
            param.topColor = param.bottomColor = r.colour;
            auto* model = new CEffectModel(10.0, &param, 3);
            EXPECT_TRUE(model->model.CreateCone(16, 1, 1));
            model->clipEnable = r.clip;
            const float plane[4] = {0, -1, 0, 0.3f};
            std::memcpy(model->clipPlane, plane, sizeof plane);
            model->cullBack = r.cull;
            model->depthTest = r.depth;
            model->flags |= EFFECT_UPDATED;
            made.push_back(model);
        }
        return made;
    };
    for (CEffectModel* model : cones())
        ASSERT_TRUE(model->Draw());
    const std::vector<uint32_t> alone = ReadBack();
    CEffect::ClearAll();
    device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device()->BeginScene(), S_OK);
    cones();
    CEffect::DrawLayer(3, -1);
    const std::vector<uint32_t> inPass = ReadBack();
    EXPECT_GT(std::count_if(alone.begin(), alone.end(), [](uint32_t c) { return (c & 0xFFFFFF) != 0; }),
              long(kSize * kSize / 20))
        << "the cones show";
    EXPECT_TRUE(inPass == alone) << "the pass draws the models as each draws alone";
}

TEST_F(EffectShapesGl, LightningStripKeepsItsWorldWidth) {
    const D3DXVECTOR3 from(-3, 0, 8), via(0, 0, 8), to(3, 0, 8);
    auto* bolt = new CEffectThunder(&from, &via, &to, 1.0f, 0.0f, 0.0f);
    bolt->segments = 4;
    bolt->lastVisible = 4;
    bolt->Generate();
    ASSERT_TRUE(bolt->Draw());
    const std::vector<uint32_t> pixels = ReadBack();
    // 32 pixels per unit at distance 1: at distance 8 the width 1 is 4 pixels each side of row 32.
    EXPECT_EQ(At(pixels, 32, 32), 0xFFA0FFu);
    EXPECT_EQ(At(pixels, 24, 30), 0xFFA0FFu);
    EXPECT_EQ(At(pixels, 32, 26), 0u);
    EXPECT_EQ(At(pixels, 32, 38), 0u);
    EXPECT_EQ(At(pixels, 16, 32), 0u) << "the strip ends at x = -3";
    testsupport::ExpectGolden("effects", "lightning.png", pixels, kSize, kSize, 8);
}

TEST_F(EffectShapesGl, BeamTapersToItsTail) {
    auto* beam = new CEffectBeam(0xFF00FF00, false, 1.0, 1.0f, 0.0f);
    const D3DXVECTOR3 points[3] = {{-3, 0, 8}, {0, 0, 8}, {3, 0, 8}};
    for (const D3DXVECTOR3& p : points)
        beam->AddPoint(&p);
    ASSERT_TRUE(beam->Draw());
    const std::vector<uint32_t> pixels = ReadBack();
    EXPECT_EQ(At(pixels, 32, 32), 0x00FF00u);
    EXPECT_EQ(At(pixels, 42, 29), 0x00FF00u) << "full width at the head";
    EXPECT_EQ(At(pixels, 22, 29), 0u) << "narrow near the tail";
    EXPECT_EQ(At(pixels, 22, 32), 0x00FF00u);
    testsupport::ExpectGolden("effects", "beam.png", pixels, kSize, kSize, 8);
}

} // namespace

} // namespace EffectShapes_gl_test
