// Widgets drawn for real on the headless device: a half gauge, picture boxes at scale 1 and 2 and a
// picture gauge over a picture made here, an anti-aliased line (also after a device reset) and an outlined
// font text against a reference picture (tests/ui/golden/, VELMORRA_UPDATE_GOLDEN=1 rewrites it).
#include "ui/widget/font_text.h"
#include "ui/widget/image_box.h"
#include "ui/widget/line_segment.h"
#include "ui/widget/solid_box.h"

#include "app/D3DFont.h"
#include "app/GdiPlus.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/qlib/DataFixtures.h"
#include "tests/support/qlib/ProgramFolder.h"
#include "tests/support/scene/GlSceneFixture.h"
#include "tests/support/ui/UiFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace widget_gl_test {

namespace {

using namespace quillon::widget;
using scenetest::ColourNear;

class WidgetGl : public scenetest::GlDeviceTest {
  protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        quillon::image_table().invalidate();
    }
    void TearDown() override {
        quillon::image_table().invalidate();
        GlDeviceTest::TearDown();
    }
    void Clear(D3DCOLOR colour = 0xFF000000) {
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0);
    }
    // Runs the widget's two walks inside the flat 2D state, as a scene's draw tree does.
    void Draw(quillon::draw::node_t& widget, const quillon::graphic::draw_context_t& context) {
        widget.prepare(context);
        d->BeginScene();
        {
            quillon::graphic::flat_state_t flat;
            widget.draw(context);
        }
        d->EndScene();
    }
};

TEST_F(WidgetGl, HalfGaugeFillsTheLeftHalfColumnsOnly) {
    Clear();
    solid_gauge_t gauge({10, 20, 110, 30}, right, 0xFFFFFFFF, 1.0);
    gauge.set_value(0.5);
    Draw(gauge, uitest::context());
    for (int y : {20, 25, 29}) {
        EXPECT_TRUE(ColourNear(Pixel(9, y), 0x000000)) << y;
        EXPECT_TRUE(ColourNear(Pixel(10, y), 0xFFFFFF)) << y;
        EXPECT_TRUE(ColourNear(Pixel(59, y), 0xFFFFFF)) << y;
        EXPECT_TRUE(ColourNear(Pixel(60, y), 0x000000)) << y;
    }
    EXPECT_TRUE(ColourNear(Pixel(30, 19), 0x000000));
    EXPECT_TRUE(ColourNear(Pixel(30, 30), 0x000000));
}

TEST_F(WidgetGl, PictureBoxesDrawTheirPictureAtScaleOneAndTwoAndTheGaugeCropsIt) {
    testsupport::ProgramFolder folder;
    // 8 x 8: red left half, blue right half, a green top-left texel.
    std::vector<uint32_t> px(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            px[size_t(y) * 8 + x] = x == 0 && y == 0 ? 0xFF00FF00 : x < 4 ? 0xFFFF0000 : 0xFF0000FF;
    folder.Write("bmp/widget_test.png", imagefixtures::PictureFile(d3dxpic::FileKind::Png, 8, 8, px,
                                                                   d3dxpic::PixelFormat::A8R8G8B8));
    testsupport::FakeDataFiles files;
    files.set(
        u"btImage",
        uitest::table_file({uitest::image_row(1, 0, 0, 0, 0, uitest::NaN, uitest::NaN, "widget_test")}, 64));
    quillon::image_table().invalidate();

    Clear();
    image_box_t one(1, {100, 100}, 1.0, 1.0f);
    ASSERT_TRUE(one.texture());
    EXPECT_EQ(one.rect(), (frect_t{0, 0, 8, 8}));
    Draw(one, uitest::context());
    EXPECT_TRUE(ColourNear(Pixel(100, 100), 0x00FF00));
    EXPECT_TRUE(ColourNear(Pixel(101, 100), 0xFF0000));
    EXPECT_TRUE(ColourNear(Pixel(103, 107), 0xFF0000));
    EXPECT_TRUE(ColourNear(Pixel(104, 107), 0x0000FF));
    EXPECT_TRUE(ColourNear(Pixel(108, 100), 0x000000));

    Clear();
    image_box_t two(1, {200, 100}, 1.0, 2.0f);
    Draw(two, uitest::context());
    EXPECT_TRUE(ColourNear(Pixel(202, 108), 0xFF0000)); // linear, away from the colour edge
    EXPECT_TRUE(ColourNear(Pixel(213, 108), 0x0000FF));
    EXPECT_TRUE(ColourNear(Pixel(215, 115), 0x0000FF));
    EXPECT_TRUE(ColourNear(Pixel(216, 108), 0x000000));
    EXPECT_TRUE(ColourNear(Pixel(205, 116), 0x000000));

    Clear();
    image_gauge_t gauge(1, right, {300, 100}, 1.0f, 1.0);
    gauge.set_value(0.5);
    Draw(gauge, uitest::context());
    EXPECT_TRUE(ColourNear(Pixel(303, 104), 0xFF0000)); // the left half, undistorted
    EXPECT_TRUE(ColourNear(Pixel(304, 104), 0x000000));
    gauge.set_value(0.0);
    Clear();
    Draw(gauge, uitest::context());
    EXPECT_TRUE(ColourNear(Pixel(300, 100), 0x000000));
}

TEST_F(WidgetGl, ThreePixelLineBlendsItsAlphaAndSurvivesADeviceReset) {
    line_segment_t line({20, 40}, {120, 40}, 0x80FFFFFF, 3.0f, 1.0);
    for (int round = 0; round < 2; ++round) {
        Clear(0xFF000000);
        Draw(line, uitest::context());
        for (int y : {39, 40, 41})
            EXPECT_TRUE(ColourNear(Pixel(70, y), 0x808080, 3)) << "round " << round << " y " << y;
        EXPECT_TRUE(ColourNear(Pixel(70, 37), 0x000000, 3)) << round;
        EXPECT_TRUE(ColourNear(Pixel(70, 43), 0x000000, 3)) << round;
        ASSERT_EQ(D3DApplication::Get()->Reset(&g_presentParameters), S_OK);
    }
}

TEST_F(WidgetGl, OutlinedFontTextMatchesItsReferencePicture) {
    ASSERT_TRUE(GDIPLUS::Initialize());
    Clear(0xFF406080);
    {
        // The text holds its font: it goes before ReleaseAll deletes every font.
        font_text_t text(24, {20, 20}, 0xFFFFFFFF, 1.0);
        text.style = 0; // the proportional set of the built-in English settings
        text.outline_mode = 2;
        text.outline_color = 0xFF000000;
        text.set_align(-1, -1).set_text(u"Gauge 1205");
        Draw(text, uitest::context());
        ASSERT_TRUE(text.font());
        testsupport::ExpectGolden("ui", "font_text_outline.png", Region(10, 10, 180, 40), 180, 40);
    }
    D3DFont::ReleaseAll();
    GDIPLUS::Uninitialize();
}

} // namespace

} // namespace widget_gl_test
