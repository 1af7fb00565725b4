// A locus trail on the headless GL device: a textured strip between two moving points, drawn in pass 4 over
// a dark background, its older samples faded, compared with a reference picture.
#include "battle/interface/puppet/attachments.h"

#include "tests/battle/interface/puppet/AttachmentFixture.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/qlib/ProgramFolder.h"
#include "tests/support/scene/GlSceneFixture.h"

#include <gtest/gtest.h>

namespace Locus_gl_test {

namespace {

using namespace quillon;
using namespace quillon::puppet;
using puppettest::FixedLocater;

class LocusGlTest : public scenetest::GlDeviceTest {
  protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        folder.Picture("bmp/edge.png", 8, 8, 0xFF505050);
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 0.785398f, 16.0f / 9.0f, 1.0f, 100.0f);
        d->SetTransform(D3DTS_VIEW, &view);
        d->SetTransform(D3DTS_PROJECTION, &projection);
        // Stage 0 modulates alpha as the field's drawing leaves it for the passes.
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    }

    testsupport::ProgramFolder folder;
};

TEST_F(LocusGlTest, ATexturedStripRunsBetweenItsEndsAndFadesBehind) {
    auto first = std::make_shared<D3DXVECTOR3>(-3.0f, -1.0f, 0.0f);
    auto second = std::make_shared<D3DXVECTOR3>(-3.0f, 1.0f, 0.0f);
    locus_param_t p;
    p.colour = 0xFF3060C0;
    p.fade_easing = 0;
    p.fade_time = 0.8;
    p.end_width = 1.0f;
    auto trail = pre_shared::make_pre_shared<implement_t::locus_t>(
        nullptr, std::make_unique<FixedLocater>(first), std::make_unique<FixedLocater>(second),
        std::make_shared<const locus_param_t>(p), trail_texture(wide_t(u"edge")), 0, 1.0f);
    trail->sample(0.0);
    for (int i = 0; i < 12; ++i) {
        first->x += 0.5f;
        second->x += 0.5f;
        trail->advance(0.05);
        trail->sample(0.05);
    }
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101010, 1.0f, 0);
    d->BeginScene();
    trail->render(render::param_t{nullptr, 4, 0, 0, 0});
    d->EndScene();
    // The newest end is brightest; the oldest samples have faded towards the background.
    const uint32_t newest = Pixel(640 + 160, 360), oldest = Pixel(640 - 260, 360);
    EXPECT_GT(newest & 0xFF, oldest & 0xFF) << std::hex << newest << " " << oldest;
    EXPECT_TRUE(scenetest::ColourNear(Pixel(640, 150), 0x101010, 1)) << "above the strip";
    testsupport::ExpectGolden("battle", "locus_strip.png", Region(320, 240, 640, 240), 640, 240);
}

} // namespace

} // namespace Locus_gl_test
