// Menu appearances over frame pictures made by the test: the standard frame (size 0, unset corners with zero
// frame data, alpha composition, rectangles), the arrow buttons, the scroll bar (caps only at page fraction
// 0, an empty range) and the pulsing cursor; every draw leaves the device's states as it found them.
#include "ui/menu2/Appearance.h"

#include "tests/support/qlib/ProgramFolder.h"
#include "tests/support/scene/GlSceneFixture.h"
#include "ui/menu2/DrawScopes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Appearance_gl_test {

namespace {

using namespace menu2;

class AppearanceTest : public scenetest::GlDeviceTest {
  protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        folder = std::make_unique<testsupport::ProgramFolder>();
        folder->Picture("bmp/frame0.png", 32, 32);
        folder->Picture("bmp/frame1.png", 16, 32);
        folder->Picture("bmp/frame2.png", 32, 16);
        folder->Picture("bmp/frame3.png", 32, 32);
        folder->Picture("bmp/frame4.png", 64, 64);
        folder->Picture("bmp/frame5.png", 64, 32);
    }
    void TearDown() override {
        folder.reset();
        GlDeviceTest::TearDown();
    }
    std::unique_ptr<testsupport::ProgramFolder> folder;
};

TEST_F(AppearanceTest, TransformsShareTheIdentityAndCopiesDropTheirMatrix) {
    SDrawTransform plain;
    EXPECT_EQ(plain.GetMatrix(), SDrawTransform::SharedIdentity());
    SRect r = TransformRect(1, 2, 3, 4, &plain);
    EXPECT_EQ(r.right, 4);
    SDrawTransform moved(10, 20, 2, 1);
    r = TransformRect(1, 2, 3, 4, &moved);
    EXPECT_FLOAT_EQ(r.left, 12);
    EXPECT_FLOAT_EQ(r.bottom, 32);
    SDrawTransform copy = moved;
    EXPECT_EQ(copy.cached, nullptr);
    EXPECT_EQ(WhiteWithAlpha(0.25f), 0x40FFFFFFu);
    EXPECT_EQ(WhiteWithAlpha(-1), 0x00FFFFFFu);
}

TEST_F(AppearanceTest, FrameOfSizeZeroDrawsBackgroundAndCornersFromHalfPictures) {
    CStandardFrameAppearance frame(0, 0);
    frame.SetScale(1.0f);
    int32_t cw, ch;
    frame.GetCornerSize(&cw, &ch);
    EXPECT_EQ(cw, INT_MIN) << "no frame data: unset";
    float l, t, r, b;
    frame.GetMargins(&l, &t, &r, &b);
    EXPECT_FLOAT_EQ(l, 16 - 1);
    EXPECT_FLOAT_EQ(r, 16);
    EXPECT_FLOAT_EQ(b, 16);
    frame.Build();
    EXPECT_EQ(frame.background.quads, 1);
    EXPECT_EQ(frame.verticalEdges.quads, 0);
    EXPECT_EQ(frame.horizontalEdges.quads, 0);
    EXPECT_EQ(frame.cornerBatch.quads, 4);
    // The top-left corner quad: the picture's top-left quadrant; trunc(-16 + 0.5) rounds toward zero.
    EXPECT_FLOAT_EQ(frame.cornerBatch.corners[0].x, -15.5f);
    EXPECT_FLOAT_EQ(frame.cornerBatch.corners[2].x, 0.5f);
    EXPECT_FLOAT_EQ(frame.cornerBatch.vertices[2].u, 0.5f);

    frame.SetSize(100, 40);
    frame.cornerWidth = 8;
    frame.Build();
    EXPECT_EQ(frame.verticalEdges.quads, 2);
    EXPECT_EQ(frame.horizontalEdges.quads, 2);
    EXPECT_FLOAT_EQ(frame.verticalEdges.corners[0].y, 0.5f) << "the edge starts one pixel lower";
    SDrawTransform at(0, 0, 1, 1);
    SRect outer = frame.GetOuterRect(&at);
    EXPECT_FLOAT_EQ(outer.left, -(8 - 1.0f));
    EXPECT_FLOAT_EQ(outer.right, 108);
}

TEST_F(AppearanceTest, FrameAlphaComposesWithTheTransformAndStatesComeBack) {
    CStandardFrameAppearance frame(64, 32);
    frame.SetAlpha(0.5f);
    SDrawTransform t(100, 100, 1, 0.5f);
    DWORD addressU = 0, fvf = 0;
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetFVF(D3DFVF_XYZ);
    d->BeginScene();
    {
        CFvfScope keepFvf;
        CTextureScope keepTexture;
        frame.Render(&t);
    }
    d->EndScene();
    d->GetSamplerState(0, D3DSAMP_ADDRESSU, &addressU);
    d->GetFVF(&fvf);
    EXPECT_EQ(addressU, DWORD(D3DTADDRESS_CLAMP));
    EXPECT_EQ(fvf, DWORD(D3DFVF_XYZ));
    EXPECT_EQ(frame.background.vertices[0].color >> 24, 64u) << "trunc(0.25 x 255 + 0.5)";
}

TEST_F(AppearanceTest, ButtonPicturesSitAroundTheOrigin) {
    CStandardButtonAppearance button;
    button.SetKind(0);
    ASSERT_TRUE(button.pictures[0].deviceTexture);
    // Kind 0: the right half of frame4's lower half, inset by one pixel: (33, 33)-(63, 63), 30 x 30.
    EXPECT_FLOAT_EQ(button.pictures[0].source.left, 33);
    EXPECT_FLOAT_EQ(button.pictures[0].source.bottom, 63);
    EXPECT_FLOAT_EQ(button.pictures[0].x, -15);
    EXPECT_FLOAT_EQ(button.pictures[1].x - button.pictures[0].x, 1);
    EXPECT_FLOAT_EQ(button.pictures[1].y - button.pictures[0].y, 2);
    EXPECT_FLOAT_EQ(button.pictures[2].x - button.pictures[0].x, -1);
    EXPECT_FLOAT_EQ(button.pictures[2].y - button.pictures[0].y, -2);
    SDrawTransform at(200, 100, 1, 1);
    EXPECT_TRUE(button.HitTest({200, 100}, &at));
    EXPECT_FALSE(button.HitTest({215, 100}, &at));
    button.SetKind(3);
    EXPECT_FLOAT_EQ(button.pictures[0].source.left, 33);
    EXPECT_FLOAT_EQ(button.pictures[0].source.bottom, 31);
    button.SetKind(-1); // nothing changes
    EXPECT_FLOAT_EQ(button.pictures[0].source.left, 33);
}

TEST_F(AppearanceTest, ScrollBarCapsOnlyAtPageFractionZeroAndAnEmptyRangeStartsTheThumb) {
    CStandardScrollBarAppearance bar(0, 200, 0, 0, 1, 1, 1, 1);
    bar.value = 50;
    bar.Build();
    EXPECT_EQ(bar.quads, 2) << "only the caps";
    EXPECT_FLOAT_EQ(bar.corners[3].y, bar.corners[4].y) << "touching at the thumb position";
    EXPECT_FLOAT_EQ(bar.corners[3].y, 100 - 0.5f);

    bar.pageFraction = 0.25f;
    bar.Build();
    EXPECT_EQ(bar.quads, 3);
    SDrawTransform at;
    SRect thumb = bar.GetThumbRect(&at);
    EXPECT_FLOAT_EQ(thumb.top, 75 - 32);
    EXPECT_FLOAT_EQ(thumb.bottom, 75 + 50 + 32);

    bar.minimum = bar.maximum = 10;
    bar.value = 10;
    bar.Build();
    EXPECT_FLOAT_EQ(bar.GetThumbRect(&at).top, -32) << "thumb at the start, no division by zero";

    CStandardScrollBarAppearance across(1, 100, 0, 0, 1, 1, 1, 1);
    SRect track = across.GetTrackRect(&at);
    EXPECT_LT(track.left, 0.0f) << "turned by -90 degrees: the bar runs along -x";
    EXPECT_LT(track.bottom - track.top, track.right - track.left);
}

TEST_F(AppearanceTest, CursorPulsesFromOpaqueAndStatesOneAndTwoDrawNothing) {
    CStandardCursorAppearance cursor(40, 20);
    SDrawTransform t;
    cursor.Restart();
    d->BeginScene();
    cursor.Render(&t);
    EXPECT_EQ(cursor.current[0] >> 24, 0xFFu);
    EXPECT_EQ(cursor.vertices[0].color, 0xFF0000A0u);
    cursor.Advance(M_PI / 4);
    cursor.Draw(&t);
    EXPECT_EQ(cursor.current[0] >> 24, 0u);
    cursor.state = 1;
    cursor.Restart();
    cursor.vertices[0].color = 0x12345678;
    cursor.Draw(&t);
    EXPECT_EQ(cursor.vertices[0].color, 0x12345678u) << "nothing drawn";
    d->EndScene();
    EXPECT_FLOAT_EQ(cursor.corners[2].x, 39.5f);
}

} // namespace

} // namespace Appearance_gl_test
