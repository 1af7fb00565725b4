// A glowing arrow half-way through its flight drawn on the headless device (its glow at the head, the
// glows and sparks it left behind; no mesh services here, so no model) against a reference picture, with
// pictures of our own in place of the effect textures.
#include "effects/Effect.h"
#include "effects/EffectView.h"
#include "effects/catalog/Projectile.h"
#include "qlib/Xorshift.h"
#include "tests/effects/EffectGlFixture.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/qlib/ProgramFolder.h"

#include <algorithm>
#include <cmath>

namespace Projectile_gl_test {

namespace {

// A soft white disc, or for the spark a thin cross, shaped by alpha.
std::vector<uint32_t> Shape(bool cross, uint32_t size) {
    std::vector<uint32_t> argb(size * size);
    const float r = (float)size / 2;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float dx = ((float)x + 0.5f - r) / r, dy = ((float)y + 0.5f - r) / r;
            float a = std::max(0.0f, 1 - std::hypot(dx, dy));
            if (cross)
                a = std::fabs(dx) < 0.15f || std::fabs(dy) < 0.15f
                        ? 1.0f - std::max(std::fabs(dx), std::fabs(dy))
                        : 0.0f;
            argb[y * size + x] = ((uint32_t)(std::min(1.0f, a) * 255) << 24) | 0xFFFFFF;
        }
    return argb;
}

class ProjectileGl : public effecttest::EffectGlTest {
  protected:
    void SetUp() override {
        for (bool cross : {false, true})
            folder.Write(cross ? "bmp/effect/cross_00.png" : "bmp/effect/ball_02.png",
                         imagefixtures::PictureFile(d3dxpic::FileKind::Png, 32, 32, Shape(cross, 32),
                                                    d3dxpic::PixelFormat::A8R8G8B8));
        EffectGlTest::SetUp();
        quillon::Xorshift::global_state = {123456789u, 362436069u, 521288629u, 88675123u};
    }
    testsupport::ProgramFolder folder;
};

TEST_F(ProjectileGl, GlowingArrowMidFlight) {
    CEffectView::Get()->Update();
    const D3DXVECTOR3 start(-4, -3, 7), end(4, -3, 7);
    CreateGlowingArrow(&start, &end, 1.0f, 1.0);
    CEffect::UpdateAll(0);
    for (int i = 0; i < 8; ++i)
        CEffect::UpdateAll(1.0 / 16);
    device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device()->BeginScene(), S_OK);
    CEffect::DrawLayer(5, -1);
    device()->EndScene();
    const std::vector<uint32_t> pixels = ReadBack();
    // The head glows at the middle of the frame; the top corners stay dark.
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0u);
    uint32_t brightest = 0;
    for (uint32_t c : pixels)
        brightest = std::max(brightest, (c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF));
    EXPECT_GT(brightest, 300u);
    testsupport::ExpectGolden("effects/catalog", "projectile_glowing_mid.png", pixels, kSize, kSize);
}

} // namespace

} // namespace Projectile_gl_test
