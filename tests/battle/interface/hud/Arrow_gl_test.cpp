// The arched arrow on the headless GL device over a flat grey ground: its fill blends half red over the
// ground inside the ribbon and its outline is drawn opaque in dark red along the edge.
#include "battle/interface/hud/arrow_t.h"

#include "tests/support/scene/GlSceneFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace Arrow_gl_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;

class ArrowGlTest : public scenetest::GlDeviceTest {
  protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(0, 40, 0), at(0, 0, 0), up(0, 0, 1);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 0.785398f, 16.0f / 9.0f, 1.0f, 100.0f);
        d->SetTransform(D3DTS_VIEW, &view);
        d->SetTransform(D3DTS_PROJECTION, &projection);
    }
};

TEST_F(ArrowGlTest, TheFillBlendsHalfRedAndTheOutlineIsOpaqueDarkRed) {
    arrow_t arrow(0xFFFF0000, D3DXVECTOR3(-12, 0, 0), D3DXVECTOR3(12, 0, 0), 0.0f);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF808080, 1.0f, 0);
    d->BeginScene();
    arrow.render(render::param_t{nullptr, 7, 0, 0, 0});
    d->EndScene();
    // 0x7F of red over grey 0x80: red 0x7F + 0x80 x 0x80 / 0xFF, green and blue 0x80 x 0x80 / 0xFF.
    EXPECT_TRUE(scenetest::ColourNear(Pixel(640, 360), 0xBF4040, 3)) << std::hex << Pixel(640, 360);
    EXPECT_TRUE(scenetest::ColourNear(Pixel(640, 300), 0x808080, 1)) << "the ground beside the shaft";
    // The outline lies on the shaft's edge, a few pixels above the middle.
    bool outline = false;
    for (int y = 340; y < 360 && !outline; ++y)
        outline = scenetest::ColourNear(Pixel(640, y), 0x7F0000, 12);
    EXPECT_TRUE(outline);
    // The head is wider than the shaft: its barbs reach further from the line.
    const auto reach = [&](int x) {
        int y = 360;
        while (y > 200 && !scenetest::ColourNear(Pixel(x, y), 0x808080, 4))
            --y;
        return 360 - y;
    };
    EXPECT_GT(reach(850), reach(640) + 10) << reach(430) << " " << reach(850);
}

} // namespace

} // namespace Arrow_gl_test
