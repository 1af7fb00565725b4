// Font texts over a text engine with fixed advances: the font follows the transform's vertical scale, fonts
// are shared by pixel height, alignment offsets, the outline pass and its kernels.
#include "ui/widget/font_text.h"

#include "tests/support/scene/SceneFixtures.h"
#include "tests/support/ui/UiFixtures.h"

#include <gtest/gtest.h>

namespace font_text_test {

namespace {

using namespace quillon::widget;
using quillon::basic_string_t;

class FontTextTest : public scenetest::FakeDeviceTest {
  protected:
    uitest::FixedTextEngine engine;
};

D3DXMATRIX Scaling(float x, float y) {
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, x, y, 1.0f);
    return m;
}

TEST_F(FontTextTest, FontHeightFollowsTheVerticalScaleOfTheTransform) {
    struct Case {
        int32_t nominal;
        float scale;
        int height;
    } cases[] = {{20, 1.5f, 30}, {1, 0.2f, 1}, {21, 0.5f, 10}, {20, -2.0f, 40}};
    for (const Case& c : cases) {
        font_text_t text(c.nominal, {0, 0}, 0xFFFFFFFF, 1.0);
        const D3DXMATRIX m = Scaling(1.0f, c.scale);
        text.prepare(uitest::context(&m));
        ASSERT_TRUE(text.font());
        EXPECT_EQ(engine.PixelHeight(*text.font()), c.height) << c.nominal << " x " << c.scale;
    }
    // Style 6 asks for font set 8, description 0 (second flag on), a 512-texel glyph texture at scale 1.
    menu2::SFontStyle style;
    style.size = 40;
    style.fontSet = 8;
    style.variant2 = true;
    const INTERNATIONAL::font_description expected = menu2::FontDescriptionFor(style);
    EXPECT_EQ(std::memcmp(&engine.made.back().logfont, &expected.logfont, sizeof expected.logfont), 0);
    EXPECT_EQ(engine.texture_sizes.back(), 0x200);
}

TEST_F(FontTextTest, TextsOfOneHeightShareTheirFontUntilTheLastLetsGo) {
    auto a = std::make_shared<font_text_t>(20, D3DXVECTOR2{0, 0}, 0xFFFFFFFF, 1.0);
    auto b = std::make_shared<font_text_t>(20, D3DXVECTOR2{5, 5}, 0xFFFFFFFF, 1.0);
    a->prepare(uitest::context());
    b->prepare(uitest::context());
    EXPECT_EQ(a->font(), b->font());
    EXPECT_EQ(engine.made.size(), 1u);
    a.reset();
    b.reset();
    font_text_t c(20, {0, 0}, 0xFFFFFFFF, 1.0);
    c.prepare(uitest::context());
    EXPECT_EQ(engine.made.size(), 2u);
}

TEST_F(FontTextTest, AlignmentOffsetsComeFromTheMeasuredText) {
    struct Case {
        int32_t x, y;
        float dx, dy;
    } cases[] = {{-1, -1, 0, 0}, {0, 0, -20, -9}, {1, 1, -40, -16}, {5, 2, -40, -20}};
    for (const Case& c : cases) {
        font_text_t text(20, {0, 0}, 0xFFFFFFFF, 1.0);
        text.set_text(u"abcd").set_align(c.x, c.y);
        text.prepare(uitest::context());
        EXPECT_EQ(text.x_offset(), c.dx) << c.x;
        EXPECT_EQ(text.y_offset(), c.dy) << c.y;
    }
}

TEST_F(FontTextTest, SameTextTwiceMovesNothingAndAnEmptyTextKeepsItsFont) {
    font_text_t text(20, {0, 0}, 0xFFFFFFFF, 1.0);
    text.set_text(u"hello");
    const int32_t content = text.counter(quillon::widget::content);
    text.set_text(basic_string_t<WCHAR>(u"hello"));
    EXPECT_EQ(text.counter(quillon::widget::content), content);
    text.prepare(uitest::context());
    const int measured = engine.measures;
    text.prepare(uitest::context());
    EXPECT_EQ(engine.measures, measured); // nothing moved: no new measurement

    text.set_text(basic_string_t<WCHAR>());
    text.draw(uitest::context());
    EXPECT_TRUE(engine.draws.empty());
    EXPECT_TRUE(text.font());
}

TEST_F(FontTextTest, DrawsAtTheRoundedPositionWithTheOutlineFirst) {
    font_text_t text(20, {100.4f, 50.6f}, 0xFFFFFFFF, 1.0);
    text.outline_mode = 1;
    text.set_align(-1, -1).set_text(u"ab");
    text.draw(uitest::context());
    ASSERT_EQ(engine.draws.size(), 2u);
    const auto& shadow = engine.draws[0];
    EXPECT_EQ(shadow.offsets.size(), 5u);
    EXPECT_EQ(shadow.colour, 0x72000000u); // trunc(255 / sqrt 5) = 114
    EXPECT_EQ(shadow.flags, 0x10F00u);
    const auto& plain = engine.draws[1];
    EXPECT_EQ(plain.x, 100);
    EXPECT_EQ(plain.y, 51);
    EXPECT_TRUE(plain.offsets.empty());
    EXPECT_EQ(plain.colour, 0xFFFFFFFFu);
    EXPECT_EQ(plain.flags, 0x10C00u);

    engine.draws.clear();
    text.outline_color = 0x00000000;
    text.outline_mode = 3;
    text.draw(uitest::context());
    EXPECT_EQ(engine.draws.size(), 1u); // a transparent outline colour turns the pass off
}

TEST(OutlineKernels, FactorsRingsAndAlphasFollowTheFontSize) {
    EXPECT_EQ(outline_factor(12), 2.0);
    EXPECT_EQ(outline_factor(24), 1.0);
    EXPECT_EQ(outline_factor(48), 2.0);
    EXPECT_EQ(outline_kernel(2, 12).offsets.size(), 8u);
    EXPECT_EQ(outline_kernel(2, 12).offsets[0][1], -1.0f);
    EXPECT_FLOAT_EQ(scaled_outline(2, 12)[0][1], -2.0f);
    EXPECT_FLOAT_EQ(scaled_outline(2, 24)[0][1], -1.0f);
    EXPECT_EQ(outline_kernel(3, 12).offsets.size(), 16u);
    // The thick outline of large fonts: rings of 8, 10, 12 and 13 points.
    const auto& rings = outline_kernel(3, 30).offsets;
    ASSERT_EQ(rings.size(), 43u);
    for (size_t i : {0u, 8u, 18u, 30u, 42u}) {
        const float r = std::hypot(rings[i][0], rings[i][1]);
        const float expected = i < 8 ? 5 / 3.0f : i < 18 ? 7 / 3.0f : i < 30 ? 3.0f : 11 / 3.0f;
        EXPECT_NEAR(r, expected, 1e-5) << i;
    }
    EXPECT_EQ(outline_alpha(255, 1, 20), 114u);
    EXPECT_EQ(outline_alpha(255, 2, 20), 135u); // 255 x 1.5 / sqrt 8
    EXPECT_EQ(outline_alpha(0, 2, 20), 0u);
}

} // namespace

} // namespace font_text_test
