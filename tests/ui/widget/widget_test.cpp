// Widgets on the recording device: change counters, colour composition, snapping, the box and gauge
// geometry, picture boxes from image rows, picture number texts and line segments.
#include "ui/widget/image_text.h"
#include "ui/widget/line_segment.h"
#include "ui/widget/solid_box.h"

#include "tests/support/scene/SceneFixtures.h"
#include "tests/support/ui/UiFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace widget_test {

namespace {

using namespace quillon::widget;
using uitest::NaN;

template <class V> std::vector<V> Drawn(const testsupport::FakeDevice& d) {
    std::vector<V> v(d.lastVertices.size() / sizeof(V));
    std::memcpy(v.data(), d.lastVertices.data(), v.size() * sizeof(V));
    return v;
}

class WidgetTest : public scenetest::FakeDeviceTest {
  protected:
    void SetUp() override {
        FakeDeviceTest::SetUp();
        quillon::image_table().invalidate();
        quillon::charcode_table().invalidate();
    }
    void TearDown() override {
        quillon::image_table().invalidate();
        quillon::charcode_table().invalidate();
        FakeDeviceTest::TearDown();
    }
    void SetImages(const std::vector<std::string>& rows) {
        files.set(u"btImage", uitest::table_file(rows, 64));
        quillon::image_table().invalidate();
    }
    void SetCharCodes(const std::vector<std::string>& rows) {
        files.set(u"btChCode", uitest::table_file(rows, 124));
        quillon::charcode_table().invalidate();
    }
    testsupport::FakeDataFiles files;
};

TEST(WidgetColour, OpacityScalesTheAlphaByteAndKeepsTheColour) {
    struct Case {
        D3DCOLOR colour;
        double alpha;
        D3DCOLOR expected;
    } cases[] = {
        {0xFF112233, 1.0, 0xFF112233},  // exactly 1: bit for bit
        {0xFF112233, 0.25, 0x3F112233}, // 255 x 0.25 = 63.75 -> 63
        {0x80FFFFFF, 2.0, 0xFFFFFFFF},  // clamped
        {0xFF000000, -1.0, 0x00000000}, {0x00ABCDEF, 0.5, 0x00ABCDEF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(apply_opacity(c.colour, c.alpha), c.expected) << std::hex << c.colour << " x " << c.alpha;
    EXPECT_FALSE(visible(0x00FFFFFF));
    EXPECT_TRUE(visible(0x01000000));
}

TEST(WidgetRounding, HalvesGoToTheEvenNeighbour) {
    for (auto [in, out] :
         {std::pair{2.5f, 2.0f}, {3.5f, 4.0f}, {-2.5f, -2.0f}, {10.5f, 10.0f}, {11.5f, 12.0f}})
        EXPECT_EQ(round_half_even(in), out) << in;
}

TEST_F(WidgetTest, EqualSettersMoveNoCounterAndChangesMoveTheirOwn) {
    solid_gauge_t g({0, 0, 10, 10}, right, 0xFFFFFFFF, 1.0);
    auto counters = [&] { return std::vector<int32_t>(g.counters, g.counters + 3); };
    const auto start = counters();
    g.set_rect({0, 0, 10, 10}).set_color(0xFFFFFFFF).set_alpha(1.0).set_value(0.0).set_range(0.0, 1.0);
    g.set_dir(right);
    EXPECT_EQ(counters(), start);

    struct Step {
        std::function<void()> change;
        int counter;
    } steps[] = {
        {[&] {
             g.set_rect({0, 0, 20, 10});
         },
         geometry},
        {[&] { g.set_dir(left); }, geometry},
        {[&] { g.set_value(0.5); }, content},
        {[&] { g.set_range(0.0, 2.0); }, content},
        {[&] { g.set_color(0xFF00FF00); }, colour},
        {[&] { g.set_alpha(0.5); }, colour},
    };
    for (const Step& s : steps) {
        const auto before = counters();
        s.change();
        auto after = counters();
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(after[k], before[k] + (k == s.counter ? 1 : 0)) << "counter " << k;
    }
}

TEST_F(WidgetTest, SolidBoxBuildsOnItsFirstUpdateAndSnapsToEvenPixels) {
    solid_box_t box({10.5f, 11.5f, 20.25f, 30}, 0xFF336699, 1.0);
    const auto ctx = uitest::context();
    box.prepare(ctx); // no setter called: still built
    EXPECT_EQ(box.corners()[2].x, 20.25f);
    box.draw(ctx);
    ASSERT_TRUE(device().Called("DrawPrimitiveUP(6, 2, 20)"));
    auto v = Drawn<screen_vertex_t>(device());
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].x, 9.5f);  // 10.5 -> 10 -> 9.5
    EXPECT_EQ(v[0].y, 11.5f); // 11.5 -> 12 -> 11.5
    EXPECT_EQ(v[2].x, 19.5f);
    EXPECT_EQ(v[0].rhw, 1.0f);
    EXPECT_EQ(v[0].color, 0xFF336699u);

    // Without the point flag the corners keep their fractions.
    box.draw(uitest::context(nullptr, false));
    v = Drawn<screen_vertex_t>(device());
    EXPECT_EQ(v[0].x, 10.0f);
    EXPECT_EQ(v[2].x, 19.75f);
}

TEST_F(WidgetTest, AlphaComposesWithTheContextAndTransparentDrawsNothing) {
    solid_box_t box({0, 0, 4, 4}, 0xFFFFFFFF, 0.5);
    const auto half = uitest::context(nullptr, true, 0.5);
    box.prepare(half);
    box.draw(half);
    EXPECT_EQ(Drawn<screen_vertex_t>(device())[0].color, 0x3FFFFFFFu);

    device().ClearCalls();
    box.set_color(0x00FFFFFF).set_alpha(1.0);
    box.draw(uitest::context());
    EXPECT_FALSE(device().Called("DrawPrimitiveUP(6, 2, 20)"));
}

TEST_F(WidgetTest, DrawingRestoresTheFvfAndTextureAndLeavesAFailedReadAlone) {
    device().SetFVF(0x142);
    solid_box_t box({0, 0, 4, 4}, 0xFFFFFFFF, 1.0);
    box.prepare(uitest::context());
    box.draw(uitest::context());
    EXPECT_TRUE(device().Called("SetFVF(68)"));
    EXPECT_EQ(device().fvf, 0x142u);

    device().Fail("GetFVF", E_FAIL);
    device().ClearCalls();
    box.draw(uitest::context());
    EXPECT_EQ(device().Count("SetFVF"), 1u); // set for the draw, not put back
}

TEST_F(WidgetTest, GaugeShowsThePartOfItsRectangleTheValueFills) {
    struct Case {
        frect_t rect;
        directional_t dir;
        double value, minimum, maximum;
        frect_t expected; // left, top, right, bottom of the drawn quad
    } cases[] = {
        {{10, 20, 110, 30}, right, 0.5, 0, 1, {10, 20, 60, 30}},
        {{0, 0, 10, 100}, up, 0.25, 0, 1, {0, 75, 10, 100}},
        {{0, 0, 10, 100}, down, 0.25, 0, 1, {0, 0, 10, 25}},
        {{0, 0, 100, 10}, left, 0.25, 0, 1, {75, 0, 100, 10}},
        {{0, 0, 100, 10}, right, -1, 0, 1, {0, 0, 0, 0}},    // below the minimum: empty
        {{0, 0, 100, 10}, right, 5, 0, 1, {0, 0, 100, 10}},  // above: full
        {{0, 0, 100, 10}, right, -7, 3, 3, {0, 0, 100, 10}}, // no range: full
        {{0, 0, 100, 10}, right, NaN, 0, 1, {0, 0, 100, 10}},
    };
    for (const Case& c : cases) {
        solid_gauge_t g(c.rect, c.dir, 0xFFFFFFFF, 1.0);
        g.set_range(c.minimum, c.maximum).set_value(c.value);
        g.prepare(uitest::context());
        const D3DXVECTOR3* k = g.corners();
        EXPECT_EQ((frect_t{k[0].x, k[0].y, k[2].x, k[2].y}), c.expected) << c.value << " dir " << c.dir;
    }
    // A later value change rebuilds.
    solid_gauge_t g({10, 20, 110, 30}, right, 0xFFFFFFFF, 1.0);
    g.prepare(uitest::context());
    EXPECT_EQ(g.corners()[1].x, 10.0f);
    g.set_value(1.0);
    g.prepare(uitest::context());
    EXPECT_EQ(g.corners()[1].x, 110.0f);
}

TEST_F(WidgetTest, GradationBandLiesAtItsSideAndCoversTheWholeBoxForNaN) {
    struct Case {
        float band;
        directional_t dir;
        float inner; // y of the band's inner edge (up/down) or x (left/right)
    } cases[] = {
        {30, up, 30},    {150, up, 100}, {NaN, up, 100},   {30, down, 70},
        {30, right, 70}, {30, left, 30}, {NaN, left, 100},
    };
    for (const Case& c : cases) {
        gradation_box_t g({0, 0, 100, 100}, c.dir, 0xFF0000FF, 0xFFFF0000, 1.0, c.band);
        g.prepare(uitest::context());
        const bool vertical = c.dir == up || c.dir == down;
        EXPECT_EQ(vertical ? g.corners()[0].y : g.corners()[0].x, c.inner) << c.band << " dir " << c.dir;
    }
    // A transparent first colour with an opaque second still draws; vertices 5 and 6 carry the second.
    gradation_box_t g({0, 0, 100, 100}, up, 0x000000FF, 0xFFFF0000, 1.0, 30);
    g.prepare(uitest::context());
    g.draw(uitest::context());
    ASSERT_TRUE(device().Called("DrawPrimitiveUP(6, 4, 20)"));
    auto v = Drawn<screen_vertex_t>(device());
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[3].color, 0x000000FFu);
    EXPECT_EQ(v[4].color, 0xFFFF0000u);
    EXPECT_EQ(v[4].y, -0.5f); // the outer edge at the top
}

TEST_F(WidgetTest, PictureBoxPlacesItsRowScaledAroundThePosition) {
    SetImages({uitest::image_row(5, NaN, NaN, 0, 0, 40, 20, "none"),
               uitest::image_row(6, -2, -3, 10, 10, 30, 20, "none"),
               uitest::image_row(7, 0, 0, 0, 0, NaN, NaN, "none")});
    image_box_t centred(5, {100, 50}, 1.0, 1.0f);
    EXPECT_EQ(centred.rect(), (frect_t{-20, -10, 20, 10}));
    centred.prepare(uitest::context());
    EXPECT_EQ(centred.scaled_rect(), (frect_t{80, 40, 120, 60}));

    image_box_t doubled(6, {100, 50}, 1.0, 2.0f);
    doubled.prepare(uitest::context());
    EXPECT_EQ(doubled.scaled_rect(), (frect_t{96, 44, 136, 64})) << "the origin scales too";

    // No picture loads on the recording device: NaN sizes stay and the coordinates are 0.
    image_box_t whole(7, {0, 0}, 1.0, 1.0f);
    EXPECT_TRUE(std::isnan(whole.rect().right));
    EXPECT_EQ(whole.vertices()[2].u, 0.0f);

    image_box_t missing(99, {0, 0}, 1.0, 1.0f);
    EXPECT_EQ(missing.rect(), frect_t{});
    EXPECT_FALSE(missing.texture());
}

TEST_F(WidgetTest, PictureBoxSetsLinearFiltersOnlyWhenScaled) {
    SetImages({uitest::image_row(5, 0, 0, 0, 0, 8, 8, "none")});
    for (float scale : {1.0f, 2.0f}) {
        image_box_t box(5, {0, 0}, 1.0, scale);
        box.prepare(uitest::context());
        device().SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device().ClearCalls();
        box.draw(uitest::context());
        EXPECT_EQ(device().Called("SetSamplerState(0, 6, 2)"), scale != 1.0f) << scale;
        EXPECT_EQ(device().samplerStates[(std::pair<DWORD, DWORD>{0, D3DSAMP_MINFILTER})],
                  DWORD(D3DTEXF_POINT));
        EXPECT_TRUE(device().Called("DrawPrimitiveUP(6, 2, 28)"));
    }
}

TEST_F(WidgetTest, NumberTextLaysOutGlyphsWithKerningAndAlignment) {
    // Digits 0..9 ten pixels wide (advance 8, width 10), 10 as a separator, a kerning pair (1, 2) of -3.
    std::vector<std::string> images;
    std::vector<uitest::charcode_entry> entries;
    for (int d = 0; d <= 10; ++d)
        images.push_back(uitest::image_row(100 + d, 0, -12, 0, 0, 10, 16, "none"));
    SetImages(images);
    std::vector<std::string> rows;
    for (int first = 0; first <= 10; first += 5) {
        std::vector<uitest::charcode_entry> e;
        for (int d = first; d < first + 5 && d <= 10; ++d)
            e.push_back(uitest::glyph{d, 100 + d, 1, 8, 10});
        rows.push_back(uitest::charcode_row(900, e));
    }
    rows.push_back(uitest::charcode_row(900, {uitest::kerning{1, 2, -3}, uitest::kerning{50, 2, -4}}));
    SetCharCodes(rows);

    image_text_t text(900, {100.0f, 50.0f}, 1.0, 1.0f);
    text.set_align(-1, -1).set_number(1205);
    text.prepare(uitest::context());
    EXPECT_EQ(text.codes(), (std::vector<int32_t>{1, 2, 0, 5}));
    ASSERT_EQ(text.glyphs().size(), 4u);
    EXPECT_EQ(text.glyphs()[1].kerning, -3.0f);
    EXPECT_EQ(text.total_width(), 8 - 3 + 8 + 8 + 8 + (10 - 8.0f));
    EXPECT_EQ(text.top_extent(), -12.0f);
    EXPECT_EQ(text.bottom_extent(), 4.0f);
    // Pen start 100.15 (100 rounds to itself), plus the first x offset; top aligned: y = 50 + 12.
    EXPECT_FLOAT_EQ(text.glyphs()[0].box->position().x, 101.15f);
    EXPECT_EQ(text.glyphs()[0].box->position().y, 62.0f);
    EXPECT_FLOAT_EQ(text.glyphs()[1].box->position().x, 101.15f + 8 - 3);

    const int32_t counters[3] = {text.counters[0], text.counters[1], text.counters[2]};
    text.set_number(1205);
    EXPECT_TRUE(std::equal(counters, counters + 3, text.counters));

    text.set_number(0);
    text.prepare(uitest::context());
    EXPECT_EQ(text.codes(), std::vector<int32_t>{0});

    // A prefix; a code beyond the set takes no room but still counts as the previous code for kerning.
    text.set_prefix(10).set_number(7);
    text.prepare(uitest::context());
    EXPECT_EQ(text.codes(), (std::vector<int32_t>{10, 7}));
    text.set_prefix(50).set_number(2);
    text.prepare(uitest::context());
    ASSERT_EQ(text.glyphs().size(), 1u);
    EXPECT_EQ(text.glyphs()[0].kerning, -4.0f);
}

TEST_F(WidgetTest, NumberTextPenStartsOffTheNearestPixelAndAlignsVertically) {
    SetImages({uitest::image_row(300, 0, -12, 0, 0, 10, 16, "none")});
    SetCharCodes({uitest::charcode_row(901, {uitest::glyph{0, 300, 0, 10, 10}})});
    struct Case {
        float x;
        int align_y;
        float pen, y;
    } cases[] = {
        {100.0f, 1, 100.15f, 50}, {100.4f, 1, 100.15f, 50},
        {100.6f, 1, 100.85f, 50}, {100.0f, 2, 100.15f, 46}, // the lowest extent (4) on the position
        {100.0f, 0, 100.15f, 54},                           // centred: 50 - (16 / 2 - 12)
    };
    for (const Case& c : cases) {
        image_text_t text(901, {c.x, 50.0f}, 1.0, 1.0f);
        text.set_align(-1, c.align_y).set_number(0);
        text.prepare(uitest::context());
        ASSERT_EQ(text.glyphs().size(), 1u);
        EXPECT_FLOAT_EQ(text.glyphs()[0].box->position().x, c.pen) << c.x;
        EXPECT_EQ(text.glyphs()[0].box->position().y, c.y) << c.align_y;
    }
}

TEST_F(WidgetTest, CharacterSetsSkipCodesOutOfRangeWithOneLogLine) {
    SetCharCodes(
        {uitest::charcode_row(902, {uitest::glyph{-5, 1, 0, 1, 1}, uitest::glyph{0x10000, 1, 0, 1, 1},
                                    uitest::glyph{3, 1, 0, 1, 1}})});
    auto set = glyph_set(902);
    ASSERT_EQ(set->size(), 4u); // sized by code 3, not by 0x10000
    EXPECT_EQ((*set)[3].code, 3);
    EXPECT_EQ((*set)[0].code, -1);
    EXPECT_TRUE(kerning_set(902)->empty());
    EXPECT_TRUE(glyph_set(903)->empty());
}

TEST_F(WidgetTest, LineSegmentDrawsThroughItsLineAndSkipsInvisibleColour) {
    line_segment_t line({10, 10}, {50, 10}, 0xFF00FF00, 3.0f, 1.0);
    ASSERT_NE(line.line(), nullptr);
    line.draw(uitest::context(nullptr, true, 0.0));
    EXPECT_EQ(device().Count("DrawIndexedPrimitiveUP"), 0u);
    line.set_color(0x00FFFFFF);
    line.draw(uitest::context());
    EXPECT_EQ(device().Count("DrawIndexedPrimitiveUP"), 0u);
    line.set_color(0x80FFFFFF).set_alpha(0.5);
    line.draw(uitest::context());
    ASSERT_EQ(device().Count("DrawIndexedPrimitiveUP(4, "), 1u);
    // Feathered: each end's row of edges runs clear, core, core, clear; the core carries
    // trunc(128 x 0.5) = 64.
    auto v = Drawn<screen_vertex_t>(device());
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[0].color, 0x00FFFFFFu);
    EXPECT_EQ(v[1].color, 0x40FFFFFFu);
    EXPECT_EQ(v[2].color, 0x40FFFFFFu);
    EXPECT_EQ(v[3].color, 0x00FFFFFFu);
}

} // namespace

} // namespace widget_test
