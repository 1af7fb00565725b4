// The blurred backdrop on the headless device: tap alphas by opacity, the texture size for a full-screen
// rectangle, nothing for empty or off-screen rectangles, the texture made again after a device reset, and
// the backdrop over a white area: darker than white, with the taps' spread beyond the sharp edge.
#include "ui/menu2/Bokeh.h"

#include "app/D3DApplication.h"
#include "tests/support/scene/GlSceneFixture.h"

#include <gtest/gtest.h>

namespace Bokeh_gl_test {

namespace {

using namespace menu2;

class BokehTest : public scenetest::GlDeviceTest {};

TEST_F(BokehTest, TapAlphasFollowTheOpacity) {
    int centre, diagonal, straight;
    BokehTapAlphas(0.5f, &centre, &diagonal, &straight);
    EXPECT_EQ(centre, 127);
    EXPECT_EQ(diagonal, 31);
    EXPECT_EQ(straight, 15);
    BokehTapAlphas(4.0f, &centre, &diagonal, &straight);
    EXPECT_EQ(centre, 255);
}

TEST_F(BokehTest, SizesEmptyRectanglesAndADeviceReset) {
    std::shared_ptr<bokeh_t> slot;
    d->BeginScene();
    RECT thin{100, 100, 101, 300};
    EXPECT_FALSE(DrawBokeh(slot, &thin, 1.0f)) << "half-extent 0";
    RECT off{2000, 100, 2400, 300};
    EXPECT_FALSE(DrawBokeh(slot, &off, 1.0f));
    RECT full{0, 0, 1280, 720};
    EXPECT_TRUE(DrawBokeh(slot, &full, 1.0f));
    d->EndScene();
    ASSERT_TRUE(slot->shared->texture);
    EXPECT_EQ(slot->shared->texture->width(), 1024u);

    auto other = std::make_shared<bokeh_t>();
    EXPECT_EQ(other->shared, slot->shared) << "one texture for every backdrop";

    ASSERT_EQ(D3DApplication::Get()->Reset(&g_presentParameters), S_OK);
    EXPECT_FALSE(slot->shared->texture);
    d->BeginScene();
    EXPECT_TRUE(DrawBokeh(slot, &full, 1.0f));
    d->EndScene();
    EXPECT_TRUE(slot->shared->texture) << "made again after the reset";
}

TEST_F(BokehTest, TheBackdropDarkensAndSpreadsWhatIsBehind) {
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    D3DRECT white{200, 200, 400, 400};
    d->Clear(1, &white, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    // Stage 0 as the device starts: the texture's alpha alone. The backdrop weighs its taps all the same and
    // leaves the stage as it found it.
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    std::shared_ptr<bokeh_t> slot;
    RECT area{150, 150, 450, 450};
    d->BeginScene();
    ASSERT_TRUE(DrawBokeh(slot, &area, 1.0f));
    d->EndScene();
    DWORD alphaOp = 0;
    d->GetTextureStageState(0, D3DTSS_ALPHAOP, &alphaOp);
    EXPECT_EQ(alphaOp, DWORD(D3DTOP_SELECTARG1));
    // The centre tap darkens white to 0xB2; the eight lighter taps lift it to about 0xF0.
    const uint32_t inside = Pixel(300, 300) & 0xFF;
    EXPECT_NEAR(double(inside), 0xF0, 3) << "darkened, under every tap's own weight";
    EXPECT_GT(Pixel(198, 300) & 0xFF, 0u) << "the taps spread the white past its edge";
    EXPECT_EQ(Pixel(100, 300) & 0xFF, 0u) << "outside the rectangle nothing changes";
}

} // namespace

} // namespace Bokeh_gl_test
