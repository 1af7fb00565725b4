// A yellow thunder beam 0.6 s into its life, seen from above at a slant, drawn on the headless device
// against a reference picture, with pictures of our own in place of the effect textures.
#include "effects/Beam.h"
#include "effects/Billboard.h"
#include "effects/Effect.h"
#include "effects/EffectView.h"
#include "effects/catalog/ThunderBeam.h"
#include "qlib/Xorshift.h"
#include "tests/effects/EffectGlFixture.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/qlib/ProgramFolder.h"

#include <algorithm>
#include <cmath>

namespace ThunderBeam_gl_test {

namespace {

// A soft disc, or for the ribbon texture a band across v, white, shaped by alpha.
std::vector<uint32_t> Shape(const std::string& name, uint32_t size) {
    std::vector<uint32_t> argb(size * size);
    const float r = (float)size / 2;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float dx = ((float)x + 0.5f - r) / r, dy = ((float)y + 0.5f - r) / r;
            float a = std::max(0.0f, 1 - std::hypot(dx, dy));
            if (name.rfind("beam", 0) == 0 || name.rfind("thunder", 0) == 0)
                a = std::max(0.0f, 1 - std::fabs(dx));
            argb[y * size + x] = ((uint32_t)(std::min(1.0f, a) * 255) << 24) | 0xFFFFFF;
        }
    return argb;
}

class ThunderBeamGl : public effecttest::EffectGlTest {
  protected:
    void SetUp() override {
        for (const char* name : {"beam_02", "thunder_04", "ball_02", "shine_00"})
            folder.Write(std::string("bmp/effect/") + name + ".png",
                         imagefixtures::PictureFile(d3dxpic::FileKind::Png, 32, 32, Shape(name, 32),
                                                    d3dxpic::PixelFormat::A8R8G8B8));
        EffectGlTest::SetUp();
        quillon::Xorshift::global_state = {123456789u, 362436069u, 521288629u, 88675123u};
    }
    testsupport::ProgramFolder folder;
};

TEST_F(ThunderBeamGl, YellowBeamAtSixTenths) {
    const D3DXVECTOR3 eye(0, 10, 15), at(0, 0, 24), up(0, 1, 0);
    app()->SetView(&eye, &at, &up);
    CEffectView::Get()->Update();
    const D3DXVECTOR3 centre(0, 0, 24);
    auto* beam = new efEffect::CThunderBeam(&centre, 0, 0, 0, 1.2, 0.4f, 16);
    EffectRef<efEffect::CThunderBeam> held(beam);
    CEffect::UpdateAll(0);
    for (int i = 0; i < 12; ++i)
        CEffect::UpdateAll(0.05);
    ASSERT_TRUE(held);
    EXPECT_GT(beam->trails[0]->PointCount(), 10);
    EXPECT_TRUE(beam->trails[0]->primitives[0]->texture) << "the head glows take their pictures";
    device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    EXPECT_EQ(device()->BeginScene(), S_OK);
    // The scene's blending for the effect layers.
    device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    CEffect::DrawLayer(5, -1); // the beam draws its ribbons and heads among the layer's strips and sparks
    device()->EndScene();
    const std::vector<uint32_t> pixels = ReadBack();
    int lit = 0;
    for (uint32_t p : pixels)
        lit += (p & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 100) << "the ribbons, their head glows, the strips and the sparks";
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0u) << "the corner stays dark";
    testsupport::ExpectGolden("effects/catalog", "thunder_beam_0.6s.png", pixels, kSize, kSize);
}

} // namespace

} // namespace ThunderBeam_gl_test
