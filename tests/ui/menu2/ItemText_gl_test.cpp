// Item texts with a text engine of fixed advances: trailing full-width punctuation measured half-width
// (marks taken as characters, so pattern characters in a translation are harmless), shrinking to the width
// with its one-pixel offset, the default alignment, the layout cache and the shadow ring's alpha.
#include "ui/menu2/ItemText.h"

#include "tests/support/scene/GlSceneFixture.h"
#include "tests/support/ui/UiFixtures.h"
#include "ui/menu2/MenuLock.h"

#include <gtest/gtest.h>

namespace ItemText_gl_test {

namespace {

using namespace menu2;

class ItemTextTest : public scenetest::GlDeviceTest {
  protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        engine = std::make_unique<uitest::FixedTextEngine>();
        SFontStyle style;
        style.fontSet = 0;
        style.size = 20;
        font = GetFont(style);
        ASSERT_TRUE(font);
    }
    void TearDown() override {
        font.reset();
        engine.reset();
        SetPunctuationPairs(u"\u3001\u3002", u"\uFF64\uFF61");
        GlDeviceTest::TearDown();
    }
    std::unique_ptr<uitest::FixedTextEngine> engine;
    std::shared_ptr<D3DFont> font;
};

TEST_F(ItemTextTest, TrailingMarksAreMeasuredHalfWidthAndPatternCharactersStayCharacters) {
    SetPunctuationPairs(u"\u3001\u3002", u"\uFF64\uFF61");
    EXPECT_EQ(PunctuationMeasuredText(u"Done\u3002  "), u"Done\uFF61  ") << "the spaces kept";
    EXPECT_EQ(PunctuationMeasuredText(u"Done\u3002x"), u"Done\u3002x");
    EXPECT_EQ(PunctuationMeasuredText(u""), u"");
    SetPunctuationPairs(u"(*\\", u"[+/");
    EXPECT_EQ(PunctuationMeasuredText(u"a("), u"a[");
    EXPECT_EQ(PunctuationMeasuredText(u"a*"), u"a+");
    EXPECT_EQ(PunctuationMeasuredText(u"a\\ "), u"a/ ");
    EXPECT_EQ(PunctuationMeasuredText(u"ab"), u"ab");
}

TEST_F(ItemTextTest, ShadowAlphaFollowsTheTextAlpha) {
    EXPECT_EQ(TextShadowAlpha(128), 14u);
    EXPECT_EQ(TextShadowAlpha(255), 90u);
    EXPECT_EQ(TextShadowAlpha(0), 0u);
}

TEST_F(ItemTextTest, ShrinksToTheWidthAndCentresOnePixelIn) {
    SItemTextTarget target{0, 7, 100, 50, 100, 40};
    STextLayoutCache cache;
    const std::u16string text(30, u'x'); // 30 x 10 = 300 pixels
    DrawItemText(target, *font, 0xFFFFFFFF, 0, nullptr, text.c_str(), -1, kTextShrinkWidth | kTextCentre,
                 &cache);
    EXPECT_FLOAT_EQ(cache.fittedScaleX, 98.0f / 300.0f);
    EXPECT_FLOAT_EQ(cache.offsetX, 1.0f);
    ASSERT_EQ(engine->draws.size(), 1u);
    EXPECT_EQ(engine->draws[0].x, 101);
    EXPECT_EQ(engine->draws[0].y, 50 + 10) << "centred vertically: (40 - 20) / 2";
    EXPECT_FLOAT_EQ(font->scaleX, 1.0f) << "the font's scale is put back";

    const int measures = engine->measures;
    DrawItemText(target, *font, 0xFFFFFFFF, 0, nullptr, text.c_str(), -1, kTextShrinkWidth | kTextCentre,
                 &cache);
    EXPECT_EQ(engine->measures, measures) << "an unchanged key keeps the layout";
    target.revision = 8;
    DrawItemText(target, *font, 0xFFFFFFFF, 0, nullptr, text.c_str(), -1, kTextShrinkWidth | kTextCentre,
                 &cache);
    EXPECT_EQ(engine->measures, measures + 1);
}

TEST_F(ItemTextTest, DefaultAlignmentIsLeftAndCentredAndTheShadowRingComesFirst) {
    SItemTextTarget target{0, 1, 10, 20, 200, 60};
    STextLayoutCache cache;
    DrawItemText(target, *font, 0xFFFFFFFF, 0xFF000000, nullptr, u"Item", 4, 0, &cache);
    ASSERT_EQ(engine->draws.size(), 2u);
    EXPECT_EQ(engine->draws[0].offsets.size(), 8u);
    EXPECT_EQ(engine->draws[0].colour, 0x5A000000u) << "alpha 90 at a text alpha of 255";
    EXPECT_EQ(engine->draws[0].flags & 0x900u, 0x900u);
    EXPECT_EQ(engine->draws[1].x, 10);
    EXPECT_EQ(engine->draws[1].y, 20 + 20);
    EXPECT_EQ(engine->draws[1].colour, 0xFFFFFFFFu);

    engine->draws.clear();
    DrawItemText(target, *font, 0x00FFFFFF, 0, nullptr, u"Item", 4, 0, &cache);
    DrawItemText(target, *font, 0xFFFFFFFF, 0, nullptr, u"", -1, 0, &cache);
    EXPECT_TRUE(engine->draws.empty()) << "transparent or empty texts draw nothing";
}

} // namespace

} // namespace ItemText_gl_test
