// Balloon panels on the headless GL device with a flat 64 x 64 balloon picture (16-pixel cells): the balloon
// sized and centred on the panel without a tail, the backdrop rectangle, the frame colour from the alpha,
// and the backdrop effect let go when switched off.
#include "ui/widget/panels.h"

#include "tests/support/qlib/ProgramFolder.h"
#include "tests/support/scene/GlSceneFixture.h"
#include "tests/support/ui/UiFixtures.h"

#include <gtest/gtest.h>

namespace panels_gl_test {

namespace {

using namespace quillon::widget;

class BalloonPanelGl : public scenetest::GlDeviceTest {
  protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        folder.Picture("bmp/balloon.png", 64, 64, 0xFFE0E0E0);
    }
    void Draw(balloon_box_t& box, double parentAlpha = 1.0) {
        box.prepare(uitest::context());
        d->BeginScene();
        box.draw(uitest::context(nullptr, true, parentAlpha));
        d->EndScene();
    }
    testsupport::ProgramFolder folder;
    uitest::FixedTextEngine engine;
};

TEST_F(BalloonPanelGl, TheBalloonIsCentredOnThePanelWithoutATailAndItsBackdropAroundIt) {
    balloon_box_t box(frect_t{150, 80, 250, 120}); // 100 x 40 centred at (200, 100)
    ASSERT_NE(box.balloon(), nullptr);
    EXPECT_EQ(box.balloon()->flags & (kBalloonOwnerDrawn | kBalloonKeepPlace | kBalloonCentred),
              kBalloonOwnerDrawn | kBalloonKeepPlace | kBalloonCentred);
    box.set_backdrop(true);
    box.set_alpha(0.5);
    Draw(box);
    const RECT r = box.balloon()->rect;
    EXPECT_EQ(r.right - r.left, 132);
    EXPECT_EQ(r.bottom - r.top, 72);
    EXPECT_EQ((r.left + r.right) / 2, 200);
    EXPECT_EQ((r.top + r.bottom) / 2, 100);
    EXPECT_EQ(box.balloon()->noTail, 1);
    EXPECT_EQ(box.backdrop_rect().left, 138);
    EXPECT_EQ(box.backdrop_rect().top, 68);
    EXPECT_EQ(box.backdrop_rect().right, 262);
    EXPECT_EQ(box.backdrop_rect().bottom, 132);
    EXPECT_EQ(box.balloon()->frameColor, 0x7FFFFFFFu) << "trunc(0.5 x 255)";
    EXPECT_TRUE(box.backdrop_effect()) << "made on the first draw";
    EXPECT_TRUE(box.balloon()->flags & kBalloonDrawn);
    // The balloon's frame is on the screen around the panel's centre.
    EXPECT_NE(Pixel(200, 100), 0u);
    EXPECT_EQ(Pixel(20, 20), 0u);

    const int32_t before = box.counter(geometry);
    box.set_backdrop(false);
    EXPECT_EQ(box.counter(geometry), before + 1);
    EXPECT_FALSE(box.backdrop_effect());
    box.set_backdrop(false);
    EXPECT_EQ(box.counter(geometry), before + 1) << "no change, no rebuild";
}

TEST_F(BalloonPanelGl, APanelLetsItsBalloonGoWithIt) {
    const size_t before = BalloonCount();
    {
        balloon_box_t box(frect_t{0, 0, 10, 10});
        EXPECT_EQ(BalloonCount(), before + 1);
        box.set_alpha(0);
        Draw(box);
        EXPECT_FALSE(box.balloon()->flags & kBalloonDrawn) << "an invisible panel draws nothing";
    }
    EXPECT_EQ(BalloonCount(), before);
}

} // namespace

} // namespace panels_gl_test
