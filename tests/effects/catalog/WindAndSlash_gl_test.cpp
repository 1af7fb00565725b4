// The tornado (id 59) 0.3 s into its life and the medium slash hit (id 322) at 0.15 s, drawn on the headless
// device against reference pictures, with pictures of our own in place of the effect textures.
#include "effects/Effect.h"
#include "effects/EffectRequest.h"
#include "effects/catalog/CatalogEffects.h"
#include "qlib/Xorshift.h"
#include "tests/effects/EffectGlFixture.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/qlib/ProgramFolder.h"

#include <algorithm>
#include <cmath>

namespace WindAndSlash_gl_test {

namespace {

// A soft disc, or for the wind sheets a ring with a gap (so their turning shows), white, shaped by alpha.
std::vector<uint32_t> Shape(const std::string& name, uint32_t size) {
    std::vector<uint32_t> argb(size * size);
    const float r = (float)size / 2;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float dx = ((float)x + 0.5f - r) / r, dy = ((float)y + 0.5f - r) / r;
            const float d = std::hypot(dx, dy);
            float a = std::max(0.0f, 1 - d);
            if (name.rfind("wind", 0) == 0)
                a = dx > 0 && std::fabs(dy) < 0.2f ? 0 : std::max(0.0f, 1 - std::fabs(d - 0.7f) * 4);
            argb[y * size + x] = ((uint32_t)(std::min(1.0f, a) * 255) << 24) | 0xFFFFFF;
        }
    return argb;
}

class WindAndSlashGl : public effecttest::EffectGlTest {
  protected:
    void SetUp() override {
        for (const char* name : {"wind_00", "wind_03", "spark_ball", "hit1", "ball_02", "ball_03",
                                 "circle_11", "circle_04", "effect06", "thunder_04"})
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
    std::vector<uint32_t> DrawAfter(const SEffectRequest& q, double seconds, D3DCOLOR background) {
        CreateEffect(q);
        CEffect::UpdateAll(0);
        for (double t = 0; t + 1e-9 < seconds; t += 0.05)
            CEffect::UpdateAll(0.05);
        device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
        EXPECT_EQ(device()->BeginScene(), S_OK);
        for (int layer : {2, 5})
            CEffect::DrawLayer(layer, -1);
        device()->EndScene();
        return ReadBack();
    }
    testsupport::ProgramFolder folder;
};

TEST_F(WindAndSlashGl, TornadoAtThreeTenths) {
    SEffectRequest q;
    q.id = 59;
    q.position = D3DXVECTOR3(0, -30, 40);
    q.scale = D3DXVECTOR3(1, 1, 1);
    // The sheets and swirls are on the darkening layer: drawn over grey.
    const std::vector<uint32_t> pixels = DrawAfter(q, 0.3, 0xFF808080);
    int changed = 0;
    for (uint32_t p : pixels)
        changed += (p & 0xFFFFFF) != 0x808080;
    EXPECT_GT(changed, 200) << "the sheets cover part of the picture";
    EXPECT_EQ(pixels[1] & 0xFFFFFF, 0x808080u) << "the top corner untouched";
    testsupport::ExpectGolden("effects/catalog", "tornado_id59.png", pixels, kSize, kSize);
}

TEST_F(WindAndSlashGl, MediumSlashAtFifteenHundredths) {
    SEffectRequest q;
    q.id = 322;
    q.position = D3DXVECTOR3(0, 0, 8);
    q.scale = D3DXVECTOR3(2.5f, 2.5f, 2.5f);
    q.direction.x = 1;
    q.SetValue(-30.0f);
    const std::vector<uint32_t> pixels = DrawAfter(q, 0.15, 0xFF000000);
    EXPECT_GT(pixels[32 * kSize + 32] & 0xFFFFFF, 0u) << "light at the hit point";
    testsupport::ExpectGolden("effects/catalog", "slash_id322.png", pixels, kSize, kSize);
}

} // namespace

} // namespace WindAndSlash_gl_test
