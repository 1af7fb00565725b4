// The fan of burning spears as the last of them fly (id 439 at 2.3 s) and the thunder talismans spinning
// over their target with their crackle (id 447 at 1.0 s), drawn on the headless device against reference
// pictures, with pictures of our own in place of the effect textures.
#include "effects/Effect.h"
#include "effects/EffectRequest.h"
#include "effects/catalog/CatalogEffects.h"
#include "qlib/Xorshift.h"
#include "tests/support/effects/EffectGlFixture.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/qlib/ProgramFolder.h"

#include <string>

namespace {

class SpearsAndTalismansGl : public effecttest::EffectGlTest {
  protected:
    void SetUp() override {
        for (const char* name : {"ball_02", "ball_03", "ball_05", "circle_02", "circle_04", "circle_11",
                                 "smoke", "smoke_00", "wind_00", "spear_f", "fuda", "thunder_00"})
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
    // The request run for `seconds` in steps of 0.05 s, then layers 2, 5 and 6 drawn with alpha blending.
    std::vector<uint32_t> Play(int id, const D3DXVECTOR3& position, const D3DXVECTOR3& target, float scale,
                               int steps) {
        SEffectRequest q;
        q.id = id;
        q.position = position;
        q.target = target;
        q.scale = D3DXVECTOR3(scale, scale, scale);
        CreateEffect(q);
        CEffect::UpdateAll(0);
        for (int i = 0; i < steps; ++i)
            CEffect::UpdateAll(0.05);
        device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        EXPECT_EQ(device()->BeginScene(), S_OK);
        device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        for (int layer : {2, 5, 6})
            CEffect::DrawLayer(layer, -1);
        device()->EndScene();
        return ReadBack();
    }
    static int Lit(const std::vector<uint32_t>& pixels, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
        int n = 0;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x)
                n += (pixels[y * kSize + x] & 0xFFFFFF) != 0;
        return n;
    }
    testsupport::ProgramFolder folder;
};

TEST_F(SpearsAndTalismansGl, SpearFanInFlight) {
    const std::vector<uint32_t> pixels = Play(439, D3DXVECTOR3(0, -6, 24), D3DXVECTOR3(0, -6, 44), 3.0f, 46);
    EXPECT_GT(Lit(pixels, 0, kSize, 0, kSize), 100) << "spears and flames show";
    testsupport::ExpectGolden("effects/catalog", "spear_fan_id439_2.3s.png", pixels, kSize, kSize);
}

TEST_F(SpearsAndTalismansGl, ThunderTalismansSpinningHigh) {
    const std::vector<uint32_t> pixels = Play(447, D3DXVECTOR3(0, -6, 20), D3DXVECTOR3(0, -6, 36), 4.0f, 20);
    // The papers hang at height 12, above the middle of the frame.
    EXPECT_GT(Lit(pixels, 0, kSize, 0, kSize / 2), 30) << "the papers and their glows above";
    testsupport::ExpectGolden("effects/catalog", "thunder_talismans_id447_1.0s.png", pixels, kSize, kSize);
}

} // namespace
