// The rune circles (id 415) at the moment they reach their full size and turn, and the resonance (id 585)
// in its fourth pulse, drawn on the headless device against reference pictures, with soft shapes of our own
// in place of the effect textures.
#include "effects/Effect.h"
#include "effects/EffectRequest.h"
#include "effects/catalog/CatalogEffects.h"
#include "qlib/Xorshift.h"
#include "tests/support/effects/EffectGlFixture.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/qlib/ProgramFolder.h"

namespace {

class RuneAndResonanceGl : public effecttest::EffectGlTest {
  protected:
    void SetUp() override {
        for (const char* name : {"magic_01", "magic_02", "circle_11", "circle_18", "effect01"})
            folder.Write(std::string("bmp/effect/") + name + ".png",
                         imagefixtures::PictureFile(d3dxpic::FileKind::Png, 32, 32,
                                                    effecttest::SoftShape(name, 32),
                                                    d3dxpic::PixelFormat::A8R8G8B8));
        EffectGlTest::SetUp();
        SetEffectCatalog(&TheEffectCatalog());
        quillon::Xorshift::global_state = {123456789u, 362436069u, 521288629u, 88675123u};
    }
    void TearDown() override {
        SetEffectCatalog(nullptr);
        EffectGlTest::TearDown();
    }
    std::vector<uint32_t> DrawAfter(int id, const D3DXVECTOR3& at, float s, double seconds) {
        SEffectRequest q;
        q.id = id;
        q.position = at;
        q.scale = D3DXVECTOR3(s, s, s);
        CreateEffect(q);
        CEffect::UpdateAll(0);
        for (double t = 0; t + 1e-9 < seconds; t += 0.05)
            CEffect::UpdateAll(0.05);
        device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        EXPECT_EQ(device()->BeginScene(), S_OK);
        device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        for (int layer : {5, 6})
            CEffect::DrawLayer(layer, -1);
        device()->EndScene();
        return ReadBack();
    }
    static int Lit(const std::vector<uint32_t>& pixels) {
        int lit = 0;
        for (uint32_t p : pixels)
            lit += (p & 0xFFFFFF) != 0;
        return lit;
    }
    testsupport::ProgramFolder folder;
};

TEST_F(RuneAndResonanceGl, RuneCirclesAtTheirFullTurn) {
    const std::vector<uint32_t> pixels = DrawAfter(415, D3DXVECTOR3(0, 0, 12), 2.0f, 1.2);
    EXPECT_GT(Lit(pixels), 300) << "two circles and their dark copies";
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0u) << "the corner stays dark";
    testsupport::ExpectGolden("effects/catalog", "rune_circles_id415_1.2s.png", pixels, kSize, kSize);
}

TEST_F(RuneAndResonanceGl, ResonanceInItsFourthPulse) {
    const std::vector<uint32_t> pixels = DrawAfter(585, D3DXVECTOR3(0, -4, 10), 2.0f, 0.3);
    EXPECT_GT(Lit(pixels), 150) << "the rings and the cone bands";
    testsupport::ExpectGolden("effects/catalog", "resonance_id585_0.3s.png", pixels, kSize, kSize);
}

} // namespace
