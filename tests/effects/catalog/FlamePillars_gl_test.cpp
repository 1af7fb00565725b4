// The ring of flame pillars (id 582) drawn on the headless device against a reference picture, with
// pictures of our own in place of the effect textures.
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

namespace {

class FlamePillarsGl : public effecttest::EffectGlTest {
  protected:
    void SetUp() override {
        for (const char* name :
             {"ball_02", "ball_05", "circle_02", "circle_04", "effect01", "effect06", "wind_00"})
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
    testsupport::ProgramFolder folder;
};

TEST_F(FlamePillarsGl, RingOfPillarsAtAQuarterSecond) {
    SEffectRequest q;
    q.id = 582;
    q.position = D3DXVECTOR3(0, -8, 26);
    q.scale = D3DXVECTOR3(1, 1, 1);
    CreateEffect(q);
    CEffect::UpdateAll(0);
    for (int i = 0; i < 5; ++i)
        CEffect::UpdateAll(0.05);
    device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device()->BeginScene(), S_OK);
    device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    for (int layer : {2, 5})
        CEffect::DrawLayer(layer, -1);
    device()->EndScene();
    const std::vector<uint32_t> pixels = ReadBack();
    // Pillars stand on both sides of the ring: lit pixels left and right of the middle column.
    int left = 0, right = 0;
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
            if ((pixels[y * kSize + x] & 0xFFFFFF) != 0)
                (x < kSize / 2 ? left : right) += 1;
    EXPECT_GT(left, 50);
    EXPECT_GT(right, 50);
    testsupport::ExpectGolden("effects/catalog", "pillar_ring_id582_0.25s.png", pixels, kSize, kSize);
}

} // namespace
