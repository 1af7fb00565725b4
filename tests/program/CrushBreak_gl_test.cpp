// The crush at 2.2 s, half faded, its blocks thrown apart by the demo rock model's own animation, drawn on
// the headless device against a reference picture. The model comes through the program's effect graphics
// services; its texture and the effect textures are plain pictures of our own.
#include "effects/Effect.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectView.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/CrushAndCriticalHit.h"
#include "program/EffectGraphicsServices.h"
#include "qlib/Xorshift.h"
#include "tests/support/effects/EffectGlFixture.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/qlib/ProgramFolder.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace CrushBreak_gl_test {

namespace {

class CrushBreakGl : public effecttest::EffectGlTest {
  protected:
    void SetUp() override {
        effecttest::WriteSoftTextures(folder, {"ball_02", "circle_11", "circle_18", "effect09"});
        effecttest::WriteDemoModel(folder, VELMORRA_DEMO_DIR, "mesh/obj/crush_break.x",
                                   "mesh/obj/crush_break.png");
        EffectGlTest::SetUp();
        program::InstallEffectGraphicsServices();
        SetEffectCatalog(&TheEffectCatalog());
        quillon::Xorshift::global_state = {123456789u, 362436069u, 521288629u, 88675123u};
    }
    void TearDown() override {
        SetEffectCatalog(nullptr);
        EffectGlTest::TearDown();
        SetEffectGraphics(nullptr);
    }
    void DrawFrame() {
        device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        EXPECT_EQ(device()->BeginScene(), S_OK);
        device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        for (int layer : {0, 2, 5})
            CEffect::DrawLayer(layer, -1);
        device()->EndScene();
    }
    testsupport::ProgramFolder folder;
};

TEST_F(CrushBreakGl, HalfFadedBlocksThrownApartAtTwoPointTwo) {
    const D3DXVECTOR3 eye(0, 0, 4), at(0, -1.5f, 10), up(0, 1, 0);
    app()->SetView(&eye, &at, &up);
    CEffectView::Get()->Update();
    const D3DXVECTOR3 position(0, -1, 10), size(2, 4, 2);
    auto* crush = dynamic_cast<efEffect::CCrush*>(
        CallCatalog(CatalogOp::CCrush, {CatalogArg::Point(position), CatalogArg::Point(size)}));
    ASSERT_NE(crush, nullptr);
    EffectRef<efEffect::CCrush> held(crush);
    ASSERT_NE(crush->model, nullptr) << "the demo rock loads through the graphics services";
    CEffect::UpdateAll(0);
    for (int i = 0; i < 44; ++i) {
        CEffect::UpdateAll(0.05);
        DrawFrame();
    }
    ASSERT_TRUE(held);
    EXPECT_NEAR(crush->time, 2.2, 1e-9);
    const std::vector<uint32_t> pixels = ReadBack();
    int rock = 0, lit = 0;
    for (uint32_t p : pixels) {
        const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        lit += (p & 0xFFFFFF) != 0;
        rock += g > 40 && g > r + 20 && g > b + 20;
    }
    EXPECT_GT(rock, 100) << "the half-faded blocks in their picture's green";
    testsupport::ExpectGolden("program", "crush_break_2.2s.png", pixels, kSize, kSize);
}

} // namespace

} // namespace CrushBreak_gl_test
