// The standard hit (id 171) drawn on the headless device 0.1 s into its life, against a reference picture,
// with pictures of our own in place of the effect textures.
#include "effects/Effect.h"
#include "effects/EffectRequest.h"
#include "effects/catalog/CatalogEffects.h"
#include "qlib/Xorshift.h"
#include "tests/effects/EffectGlFixture.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/qlib/ProgramFolder.h"
#include "tests/support/platform/PictureFixtures.h"

#include <algorithm>
#include <cmath>

namespace HitPresets_gl_test {

namespace {

// A soft disc (ball_*), a four-pointed star (hit1) or an upright streak (hit2), white, shaped by alpha.
std::vector<uint32_t> Shape(const std::string& name, uint32_t size) {
    std::vector<uint32_t> argb(size * size);
    const float r = (float)size / 2;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float dx = ((float)x + 0.5f - r) / r, dy = ((float)y + 0.5f - r) / r;
            float a;
            if (name == "hit1")
                a = std::max(0.0f,
                             1 - std::min(std::fabs(dx), std::fabs(dy)) * 6 - std::hypot(dx, dy) * 0.5f);
            else if (name == "hit2")
                a = std::max(0.0f, 1 - std::fabs(dx) * 4) * std::max(0.0f, 1 - std::fabs(dy));
            else
                a = std::max(0.0f, 1 - std::hypot(dx, dy));
            argb[y * size + x] = ((uint32_t)(std::min(1.0f, a) * 255) << 24) | 0xFFFFFF;
        }
    return argb;
}

class CatalogDrawGl : public effecttest::EffectGlTest {
  protected:
    void SetUp() override {
        for (const char* name : {"ball_02", "ball_03", "hit1", "hit2"})
            folder.Write(std::string("bmp/effect/") + name + ".png",
                         imagefixtures::PictureFile(d3dxpic::FileKind::Png, 32, 32, Shape(name, 32),
                                                    d3dxpic::PixelFormat::A8R8G8B8));
        EffectGlTest::SetUp();
        SetEffectCatalog(&TheEffectCatalog());
    }
    void TearDown() override {
        SetEffectCatalog(nullptr);
        EffectGlTest::TearDown();
    }
    testsupport::ProgramFolder folder;
};

TEST_F(CatalogDrawGl, StandardHitAtATenthOfASecond) {
    quillon::Xorshift::global_state = {123456789u, 362436069u, 521288629u, 88675123u};
    SEffectRequest q;
    q.id = 171;
    q.position = D3DXVECTOR3(0, 0, 8);
    q.scale = D3DXVECTOR3(2.5f, 2.5f, 2.5f);
    q.SetValue(0.4f);
    CreateEffect(q);
    CEffect::UpdateAll(0);
    CEffect::UpdateAll(0.1);
    device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device()->BeginScene(), S_OK);
    CEffect::DrawLayer(5, -1);
    device()->EndScene();
    const std::vector<uint32_t> pixels = ReadBack();
    // Blue-white light around the hit point, darkness in the corners.
    const uint32_t centre = pixels[32 * kSize + 32];
    EXPECT_GT(centre & 0xFF, 0x40u);
    EXPECT_GE(centre & 0xFF, (centre >> 16) & 0xFF) << "blue at least as strong as red";
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0u);
    testsupport::ExpectGolden("effects/catalog", "standard_hit_id171.png", pixels, kSize, kSize);
}

} // namespace

} // namespace HitPresets_gl_test
