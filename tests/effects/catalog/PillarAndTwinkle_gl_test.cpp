// The sword pillar (id 197) with its funnels and rising flame smoke, and the downer's twinkle (id 391), drawn
// on the headless device against reference pictures, with pictures of our own in place of the effect
// textures.
#include "effects/Effect.h"
#include "effects/EffectRequest.h"
#include "effects/catalog/CatalogEffects.h"
#include "qlib/Xorshift.h"
#include "tests/support/effects/EffectGlFixture.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/qlib/ProgramFolder.h"

#include <algorithm>
#include <cmath>

namespace PillarAndTwinkle_gl_test {

namespace {

// A soft white disc shaped by alpha; the cone and beam textures are bands across v.
std::vector<uint32_t> Shape(const std::string& name, uint32_t size) {
    std::vector<uint32_t> argb(size * size);
    const float r = (float)size / 2;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float dx = ((float)x + 0.5f - r) / r, dy = ((float)y + 0.5f - r) / r;
            float a = std::max(0.0f, 1 - std::hypot(dx, dy));
            if (name.rfind("effect", 0) == 0 || name.rfind("beam", 0) == 0 || name.rfind("thunder", 0) == 0)
                a = std::max(0.0f, 1 - std::fabs(dx));
            argb[y * size + x] = ((uint32_t)(std::min(1.0f, a) * 255) << 24) | 0xFFFFFF;
        }
    return argb;
}

class PillarAndTwinkleGl : public effecttest::EffectGlTest {
  protected:
    void SetUp() override {
        for (const char* name : {"ball_02", "ball_03", "beam_02", "circle_01", "circle_04", "circle_11",
                                 "cross_01", "effect06", "effect09", "smoke_00", "thunder_00", "thunder_04"})
            folder.Write(std::string("bmp/effect/") + name + ".png",
                         imagefixtures::PictureFile(d3dxpic::FileKind::Png, 32, 32, Shape(name, 32),
                                                    d3dxpic::PixelFormat::A8R8G8B8));
        EffectGlTest::SetUp();
        SetEffectCatalog(&TheEffectCatalog());
        quillon::Xorshift::global_state = {123456789u, 362436069u, 521288629u, 88675123u};
    }
    void TearDown() override {
        SetEffectCatalog(nullptr);
        EffectGlTest::TearDown();
    }
    std::vector<uint32_t> DrawAfter(const SEffectRequest& q, double seconds) {
        CreateEffect(q);
        CEffect::UpdateAll(0);
        for (double t = 0; t + 1e-9 < seconds; t += 0.05)
            CEffect::UpdateAll(0.05);
        device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        EXPECT_EQ(device()->BeginScene(), S_OK);
        device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        for (int layer : {2, 5})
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

TEST_F(PillarAndTwinkleGl, SwordPillarAtFourTenths) {
    SEffectRequest q;
    q.id = 197;
    q.position = D3DXVECTOR3(0, -5, 9);
    q.scale = D3DXVECTOR3(1, 1, 1);
    const std::vector<uint32_t> pixels = DrawAfter(q, 0.4);
    EXPECT_GT(Lit(pixels), 300) << "the funnels and the flame smoke";
    testsupport::ExpectGolden("effects/catalog", "sword_pillar_id197_0.4s.png", pixels, kSize, kSize);
}

TEST_F(PillarAndTwinkleGl, DownerTwinkleAtThreeTenths) {
    SEffectRequest q;
    q.id = 391;
    q.position = D3DXVECTOR3(0, -2, 8);
    q.scale = D3DXVECTOR3(2, 2, 2);
    const std::vector<uint32_t> pixels = DrawAfter(q, 0.3);
    EXPECT_GT(Lit(pixels), 100) << "the twinkles";
    testsupport::ExpectGolden("effects/catalog", "downer_twinkle_id391_0.3s.png", pixels, kSize, kSize);
}

} // namespace

} // namespace PillarAndTwinkle_gl_test
