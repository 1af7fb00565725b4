// Framed panels on the recording device: the frame placed in whole screen pixels from the transform's scale
// and translation, rebuilt when the transform moves, its alpha, the backdrop switch, and the states put back.
#include "ui/widget/panels.h"

#include "tests/support/scene/SceneFixtures.h"
#include "tests/support/ui/UiFixtures.h"

#include <gtest/gtest.h>

namespace panels_test {

namespace {

using namespace quillon::widget;

class PanelsTest : public scenetest::FakeDeviceTest {};

D3DXMATRIX ScaleThenMove(float s, float dx, float dy) {
    D3DXMATRIX scale, move, m;
    D3DXMatrixScaling(&scale, s, s, 1.0f);
    D3DXMatrixTranslation(&move, dx, dy, 0.0f);
    D3DXMatrixMultiply(&m, &scale, &move);
    return m;
}

TEST_F(PanelsTest, TheFrameTakesTheTransformsScaleAndTranslationInWholePixels) {
    frame_box_t box(frect_t{10, 10, 110, 60});
    const D3DXMATRIX m = ScaleThenMove(1.5f, 100, 0);
    box.prepare(uitest::context(&m));
    EXPECT_EQ(box.x(), 115.0f);
    EXPECT_EQ(box.y(), 15.0f);
    EXPECT_EQ(box.width(), 150.0f);
    EXPECT_EQ(box.height(), 75.0f);
    EXPECT_EQ(box.appearance()->width, 150.0f);
    EXPECT_EQ(box.appearance()->height, 75.0f);

    // Moving the transform alone rebuilds; the identity puts the frame on the rectangle itself.
    const D3DXMATRIX moved = ScaleThenMove(1.5f, 100, 20);
    box.prepare(uitest::context(&moved));
    EXPECT_EQ(box.y(), 35.0f);
    box.prepare(uitest::context());
    EXPECT_EQ(box.x(), 10.0f);
    EXPECT_EQ(box.width(), 100.0f);
    // Halves round to even.
    box.set_rect(frect_t{0.5f, 1.5f, 3.0f, 4.0f});
    box.prepare(uitest::context());
    EXPECT_EQ(box.x(), 0.0f);
    EXPECT_EQ(box.y(), 2.0f);
    EXPECT_EQ(box.width(), 2.0f);
}

TEST_F(PanelsTest, TheFrameDrawsAtTheCombinedAlphaAndPutsItsStatesBack) {
    frame_box_t box(frect_t{10, 10, 110, 60});
    box.set_alpha(0.5);
    box.prepare(uitest::context());
    const scenetest::DeviceSnapshot before(device());
    box.draw(uitest::context(nullptr, true, 0.5));
    EXPECT_EQ(box.appearance()->frameAlpha, 0.25f);
    const scenetest::DeviceSnapshot after(device());
    EXPECT_TRUE(before == after) << before.Diff(after);
    box.set_alpha(4.0);
    box.draw(uitest::context());
    EXPECT_EQ(box.appearance()->frameAlpha, 1.0f) << "never above 1";
    box.set_alpha(0.0);
    box.appearance()->frameAlpha = 0.75f;
    box.draw(uitest::context());
    EXPECT_EQ(box.appearance()->frameAlpha, 0.75f) << "an invisible panel does nothing";
}

TEST_F(PanelsTest, NewFramesTakeTheBackdropWhileTheProgramWideSwitchIsOn) {
    EXPECT_FALSE(frame_box_t(frect_t{}).appearance()->backdrop);
    frame_backdrop_enabled() = true;
    EXPECT_TRUE(frame_box_t(frect_t{}).appearance()->backdrop);
    frame_backdrop_enabled() = false;
}

} // namespace

} // namespace panels_test
