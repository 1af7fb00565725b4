// The glaciation of id 49 0.4 s into its life drawn on the headless device against a reference picture, with
// pictures of our own in place of the effect textures.
#include "effects/Effect.h"
#include "effects/EffectModel.h"
#include "effects/EffectRequest.h"
#include "effects/EffectView.h"
#include "effects/catalog/CatalogEffects.h"
#include "qlib/Xorshift.h"
#include "tests/effects/EffectGlFixture.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/qlib/ProgramFolder.h"

#include <algorithm>
#include <cmath>

namespace Glaciation_gl_test {

namespace {

// Soft white discs, and for the ice a pale blue stripe pattern.
std::vector<uint32_t> Shape(const std::string& name, uint32_t size) {
    std::vector<uint32_t> argb(size * size);
    const float r = (float)size / 2;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float dx = ((float)x + 0.5f - r) / r, dy = ((float)y + 0.5f - r) / r;
            const float a = std::max(0.0f, 1 - std::hypot(dx, dy));
            argb[y * size + x] = name == "ice_00" ? (((x / 4 + y / 8) % 2) ? 0xFFB0D0FF : 0xFF6080C0)
                                                  : ((uint32_t)(a * 255) << 24) | 0xFFFFFF;
        }
    return argb;
}

class GlaciationGl : public effecttest::EffectGlTest {
  protected:
    void SetUp() override {
        for (const char* name : {"ice_00", "cross_00", "cross_01", "circle_01", "ball_02", "wind_00"})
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
    testsupport::ProgramFolder folder;
};

TEST_F(GlaciationGl, Id49AtFourTenths) {
    SEffectRequest q;
    q.id = 49;
    q.position = D3DXVECTOR3(0, -14, 40);
    q.scale = D3DXVECTOR3(1, 1, 1);
    CreateEffect(q);
    CEffect::UpdateAll(0);
    for (int i = 0; i < 8; ++i)
        CEffect::UpdateAll(0.05);
    int crystals = 0;
    for (CEffect* e : CEffectTable::Get().entries)
        crystals += dynamic_cast<CEffectModel*>(e) != nullptr;
    EXPECT_EQ(crystals, 25);
    device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    EXPECT_EQ(device()->BeginScene(), S_OK);
    // The scene's blending for the effect layers.
    device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    for (int layer : {2, 5})
        CEffect::DrawLayer(layer, -1);
    device()->EndScene();
    const std::vector<uint32_t> pixels = ReadBack();
    int lit = 0;
    for (uint32_t p : pixels)
        lit += (p & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 300) << "the crystals, glows, swirls and twinkles";
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0u) << "the top corner stays dark";
    testsupport::ExpectGolden("effects/catalog", "glaciation_id49_0.4s.png", pixels, kSize, kSize);
}

} // namespace

} // namespace Glaciation_gl_test
