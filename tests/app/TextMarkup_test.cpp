// Markup of drawn text: colour, icon and rotation tags, the literal mode, extents, copies and quad clipping.
#include "app/TextMarkup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace TextMarkup_test {

namespace {

struct Event {
    std::u16string glyph; // empty for a line break or an icon
    D3DCOLOR colour = 0;
    bool rotating = false;
    float angle = 0, dx = 0, dy = 0;
    int icon = -1;
    bool newline = false;
};

std::vector<Event> Walk(const std::u16string& text, uint32_t flags, D3DCOLOR defaultColour = 0xFFFFFFFF,
                        LONG lfHeight = 20, D3DFont_MarkupState* out = nullptr) {
    D3DFont_MarkupState state;
    D3DCOLOR pending = 0;
    D3DFont_BeginColours(defaultColour, &pending, &state);
    std::vector<Event> events;
    D3DFont_MarkupHandlers h;
    h.on_glyph = [&](const GRAPHEME::SSEGMENT& s) {
        Event e;
        e.glyph = text.substr(s.begin, s.end - s.begin);
        e.colour = state.current;
        e.rotating = state.rotating;
        e.angle = state.rotation.angle;
        e.dx = state.rotation.dx;
        e.dy = state.rotation.dy;
        events.push_back(e);
    };
    h.on_newline = [&]() {
        Event e;
        e.newline = true;
        events.push_back(e);
    };
    h.on_icon = [&](uint32_t index) {
        Event e;
        e.icon = int(index);
        e.colour = state.icon_tint;
        events.push_back(e);
    };
    D3DFont_WalkMarkup(text.data(), int32_t(text.size()), flags, lfHeight, &state, h);
    if (out)
        *out = state;
    return events;
}

std::u16string Glyphs(const std::vector<Event>& events) {
    std::u16string s;
    for (const Event& e : events)
        s += e.newline ? u"|" : e.icon >= 0 ? u"#" : e.glyph;
    return s;
}

TEST(TextMarkupColours, ColourTagsChangeTheFollowingGlyphsAndEmptyTagRestores) {
    auto ev = Walk(u"a[ff0000]b[]c", 0, 0x80FFFFFF);
    ASSERT_EQ(Glyphs(ev), u"abc");
    EXPECT_EQ(ev[0].colour, 0x80FFFFFFu);
    EXPECT_EQ(ev[1].colour, 0x80FF0000u); // alpha 0xFF x 0x80 / 255
    EXPECT_EQ(ev[2].colour, 0x80FFFFFFu);
}

TEST(TextMarkupColours, TagAlphaIsScaledByTheDefaultAlpha) {
    auto ev = Walk(u"[40ff0000]x[00ff00]y[FF0000FF]z", 0, 0x80FFFFFF);
    EXPECT_EQ(ev[0].colour, 0x20FF0000u);
    EXPECT_EQ(ev[1].colour, 0x8000FF00u);
    EXPECT_EQ(ev[2].colour, 0x800000FFu);
    ev = Walk(u"[12345g]x", 0);
    EXPECT_EQ(ev[0].colour, 0xFF012345u); // digits up to the first other character
}

TEST(TextMarkupColours, IgnoredColourTagsRestoreTheDefault) {
    auto ev = Walk(u"[ff0000]a", D3DFONT_IGNORE_COLOUR_TAGS, 0xFF00FF00);
    EXPECT_EQ(ev[0].colour, 0xFF00FF00u);
}

TEST(TextMarkupColours, PendingColourIsUsedForOneDraw) {
    D3DFont_MarkupState state;
    D3DCOLOR pending = 0xFF00FF00;
    D3DFont_BeginColours(0xFFFFFFFF, &pending, &state);
    EXPECT_EQ(state.current, 0xFF00FF00u);
    EXPECT_EQ(pending, 0u);
    D3DFont_BeginColours(0xFFFFFFFF, &pending, &state);
    EXPECT_EQ(state.current, 0xFFFFFFFFu);
}

TEST(TextMarkupColours, IconTintIsWhiteOrTheLightnessGrey) {
    EXPECT_EQ(D3DFont_IconTint(0x80336699, 0), 0x80FFFFFFu);
    EXPECT_EQ(D3DFont_IconTint(0x80336699, D3DFONT_GREY_ICON_TINT), 0x80666666u);
    auto ev = Walk(u"[80ff0000]{1}", D3DFONT_GREY_ICON_TINT);
    EXPECT_EQ(ev[0].colour, 0x807F7F7Fu);
}

TEST(TextMarkupTags, LiteralModeDrawsBracketsAsText) {
    EXPECT_EQ(Glyphs(Walk(u"a[b]c", D3DFONT_NO_TAGS)), u"a[b]c");
    EXPECT_EQ(Glyphs(Walk(u"a{1}c", D3DFONT_NO_TAGS)), u"a{1}c");
    EXPECT_EQ(Glyphs(Walk(u"a[b]c", 0)), u"ac");
}

TEST(TextMarkupTags, DoubledOpenerIsTheLiteralCharacter) {
    EXPECT_EQ(Glyphs(Walk(u"[[x{{y", 0)), u"[x{y");
}

TEST(TextMarkupTags, IconTagsCarryTheirHexIndex) {
    auto ev = Walk(u"x{05}y{1F}\r\nz", 0);
    ASSERT_EQ(Glyphs(ev), u"x#y#|z");
    EXPECT_EQ(ev[1].icon, 5);
    EXPECT_EQ(ev[3].icon, 0x1F);
}

TEST(TextMarkupTags, RotationTagsOnlyWithTheirFlag) {
    EXPECT_EQ(Glyphs(Walk(u"<90>ab<>c", 0)), u"<90>ab<>c");
    auto ev = Walk(u"<90>ab<>c", D3DFONT_ROTATION_TAGS);
    ASSERT_EQ(Glyphs(ev), u"abc");
    EXPECT_TRUE(ev[0].rotating);
    EXPECT_NEAR(ev[0].angle, 1.5707963f, 1e-5);
    EXPECT_TRUE(ev[1].rotating);
    EXPECT_FALSE(ev[2].rotating);
}

TEST(TextMarkupTags, RotationOffsetsArePercentOfTheHeight) {
    auto ev = Walk(u"<45:10,-20>a<-30:50>b<+15>c", D3DFONT_ROTATION_TAGS, 0xFFFFFFFF, 20);
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_FLOAT_EQ(ev[0].dx, 2.0f);
    EXPECT_FLOAT_EQ(ev[0].dy, -4.0f);
    EXPECT_NEAR(ev[1].angle, -30 * 0.017453292f, 1e-6);
    EXPECT_FLOAT_EQ(ev[1].dx, 0.0f); // a new tag clears the record first
    EXPECT_FLOAT_EQ(ev[1].dy, 10.0f);
    EXPECT_NEAR(ev[2].angle, 15 * 0.017453292f, 1e-6);
    EXPECT_FLOAT_EQ(ev[2].dy, 0.0f);
}

TEST(TextMarkupCopy, CopySegmentsKeepsTextAndLineBreaksWithinCapacity) {
    struct Case {
        std::u16string text;
        size_t capacity;
        std::u16string expected;
    } cases[] = {
        {u"abcdef", 4, u"abc"},
        {u"a[ff0000]b\r\nc{01}d\re", 32, u"ab\ncd\ne"},
        {u"a\U0001F600b", 3, u"a\xD83D"}, // the grapheme that does not fit whole is cut
        {u"ab\r\ncd", 3, u"ab"},
        {u"", 8, u""},
        {u"x", 1, u""},
    };
    for (const Case& c : cases) {
        std::vector<WCHAR> buffer(c.capacity + 2, u'#');
        WCHAR* r =
            D3DFont_CopySegments(buffer.data(), c.capacity, c.text.data(), c.text.data() + c.text.size(), 0);
        EXPECT_EQ(r, buffer.data());
        EXPECT_EQ(std::u16string(buffer.data()), c.expected) << c.capacity;
        EXPECT_EQ(buffer[c.capacity], u'#'); // nothing written beyond the capacity
    }
    WCHAR one = u'#';
    EXPECT_EQ(D3DFont_CopySegments(&one, 0, u"a", u"a" + 1, 0), &one);
    EXPECT_EQ(one, u'#');
    EXPECT_EQ(D3DFont_CopySegments(nullptr, 4, u"a", u"a" + 1, 0), nullptr);
}

D3DFont_Advance TenEach(const D3DFont::SGlyphKey&) {
    return {10.0f, 0.0f};
}

TEST(TextMarkupExtent, EmptyLinesCountButAddNoHeight) {
    std::u16string t = u"ab\r\n\r\ncd";
    int lines = 0;
    SIZE s = D3DFont_MeasureText(t.data(), t.data() + t.size(), 0, 24, TenEach, -1, &lines);
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(s.cy, 48);
    EXPECT_EQ(s.cx, 20);
    s = D3DFont_MeasureText(t.data(), t.data(), 0, 24, TenEach, -1, &lines);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(s.cx, 0);
    EXPECT_EQ(s.cy, 0);
}

TEST(TextMarkupExtent, WidthIsTheLongestLineWithExtraPixels) {
    std::u16string t = u"abc\nd[ff0000]e";
    SIZE s = D3DFont_MeasureText(
        t.data(), t.data() + t.size(), 0, 20,
        [](const D3DFont::SGlyphKey& k) {
            return D3DFont_Advance{k.text[0] == u'c' ? 7.5f : 10.0f, 2.0f};
        },
        -1, nullptr);
    EXPECT_EQ(s.cx, 29); // trunc(27.5 + 2)
    EXPECT_EQ(s.cy, 40);
}

TEST(TextMarkupExtent, IconTagsCountOnlyWithTheirFlagAndATexture) {
    std::u16string t = u"a{01}";
    auto measure = [&](uint32_t flags, int icon) {
        return D3DFont_MeasureText(t.data(), t.data() + t.size(), flags, 20, TenEach, icon, nullptr).cx;
    };
    EXPECT_EQ(measure(D3DFONT_MEASURE_ICONS, 16), 26);
    EXPECT_EQ(measure(0, 16), 10);
    EXPECT_EQ(measure(D3DFONT_MEASURE_ICONS, -1), 10);
    std::u16string only = u"\n{01}";
    int lines = 0;
    SIZE s = D3DFont_MeasureText(only.data(), only.data() + only.size(), D3DFONT_MEASURE_ICONS, 20, TenEach,
                                 16, &lines);
    EXPECT_EQ(s.cx, 16);
    EXPECT_EQ(s.cy, 20);
    EXPECT_EQ(lines, 2);
}

TEST(TextMarkupGlyphs, PlanChoosesAtlasCellsOrNothing) {
    RECT rects[D3DFont::ASCII_COUNT];
    for (RECT& r : rects)
        r = RECT{0, 0, 11, 20};
    D3DFont_GlyphMetrics fixed;
    fixed.ascii_texture = true;
    fixed.cells = true;
    fixed.cell_width = 24;
    fixed.ascii_rects = rects;
    auto plan = [](const D3DFont_GlyphMetrics& m, const char16_t* t) {
        return D3DFont_PlanGlyph(m, D3DFont::MakeGlyphKey(t, int32_t(std::u16string(t).size())));
    };
    D3DFont_GlyphPlan p = plan(fixed, u"A");
    EXPECT_EQ(p.source, D3DFONT_GLYPH_ATLAS);
    EXPECT_FLOAT_EQ(p.advance, 9.0f);
    p = plan(fixed, u"\x7F"); // single but not printable: cells, half a cell
    EXPECT_EQ(p.source, D3DFONT_GLYPH_CELLS);
    EXPECT_FLOAT_EQ(p.advance, 12.0f);
    p = plan(fixed, u"\u3042"); // lfCharSet 0 draws nothing but still advances
    EXPECT_EQ(p.source, D3DFONT_GLYPH_NONE);
    EXPECT_FLOAT_EQ(p.advance, 24.0f);

    D3DFont_GlyphMetrics cjk = fixed;
    cjk.charset = 128;
    p = plan(cjk, u"\u3042");
    EXPECT_EQ(p.source, D3DFONT_GLYPH_CELLS);
    EXPECT_FLOAT_EQ(p.advance, 24.0f);
    p = plan(cjk, u"A"); // atlas glyph, half-cell advance
    EXPECT_EQ(p.source, D3DFONT_GLYPH_ATLAS);
    EXPECT_FLOAT_EQ(p.advance, 12.0f);
    cjk.cells = false;
    EXPECT_EQ(plan(cjk, u"\u3042").source, D3DFONT_GLYPH_NONE);

    D3DFont_GlyphMetrics prop = fixed;
    prop.flags = D3DFont::FLAG_PROPORTIONAL | D3DFont::FLAG_NO_ASCII;
    prop.ascii_texture = false;
    p = plan(prop, u"A");
    EXPECT_EQ(p.source, D3DFONT_GLYPH_CELLS);
    EXPECT_TRUE(p.cell_advance);
}

TEST(TextMarkupQuads, QuadIsPlacedScaledAndSnapped) {
    RECT clip{0, 0, 640, 480};
    D3DFont_Quad q;
    ASSERT_TRUE(D3DFont_ClipQuad(10.7f, 20.2f, RECT{30, 40, 38, 56}, 1, 1, nullptr, clip, &q));
    EXPECT_FLOAT_EQ(q.x0, 10);
    EXPECT_FLOAT_EQ(q.y0, 20);
    EXPECT_FLOAT_EQ(q.x1, 18);
    EXPECT_FLOAT_EQ(q.y1, 36);
    EXPECT_FLOAT_EQ(q.u0, 30);
    EXPECT_FLOAT_EQ(q.v1, 56);
    ASSERT_TRUE(D3DFont_ClipQuad(10.5f, 20, RECT{0, 0, 8, 16}, 2, 0.5f, nullptr, clip, &q));
    EXPECT_FLOAT_EQ(q.x0, 10.5f);
    EXPECT_FLOAT_EQ(q.x1, 26.5f);
    EXPECT_FLOAT_EQ(q.y1, 28);
    D3DFont_Rotation r;
    r.dx = 2;
    r.dy = -4;
    ASSERT_TRUE(D3DFont_ClipQuad(10, 20, RECT{0, 0, 8, 16}, 1, 1, &r, clip, &q));
    EXPECT_FLOAT_EQ(q.x0, 12);
    EXPECT_FLOAT_EQ(q.y0, 16);
}

TEST(TextMarkupQuads, QuadsAreCutAtTheClipOrSkipped) {
    RECT clip{0, 0, 640, 480};
    D3DFont_Quad q;
    EXPECT_FALSE(D3DFont_ClipQuad(640, 0, RECT{0, 0, 8, 16}, 1, 1, nullptr, clip, &q));
    EXPECT_FALSE(D3DFont_ClipQuad(-8, 0, RECT{0, 0, 8, 16}, 1, 1, nullptr, clip, &q));
    EXPECT_FALSE(D3DFont_ClipQuad(0, 480, RECT{0, 0, 8, 16}, 1, 1, nullptr, clip, &q));
    ASSERT_TRUE(D3DFont_ClipQuad(-3, 470, RECT{0, 0, 8, 16}, 1, 1, nullptr, clip, &q));
    EXPECT_FLOAT_EQ(q.x0, 0);
    EXPECT_FLOAT_EQ(q.u0, 3);
    EXPECT_FLOAT_EQ(q.y1, 480);
    EXPECT_FLOAT_EQ(q.v1, 10);
    ASSERT_TRUE(D3DFont_ClipQuad(-3, 0, RECT{0, 0, 8, 16}, 2, 2, nullptr, clip, &q));
    EXPECT_FLOAT_EQ(q.x0, 0);
    EXPECT_FLOAT_EQ(q.u0, 1.5f); // the source edge moves by the cut divided by the scale
    EXPECT_FLOAT_EQ(q.x1, 13);
}

TEST(TextMarkupIcons, IconIsCentredInTheCellAndScaled) {
    D3DFont_IconRect r = D3DFont_PlaceIcon(24, 30, 10.3f, 5, 0, 0, 1, 1);
    EXPECT_FLOAT_EQ(r.left, 10);
    EXPECT_FLOAT_EQ(r.top, 8);
    EXPECT_FLOAT_EQ(r.right, 34);
    EXPECT_FLOAT_EQ(r.bottom, 32);
    r = D3DFont_PlaceIcon(16, 16, 0, 0, 1, 2, 2, 0.5f);
    EXPECT_FLOAT_EQ(r.left, 1);
    EXPECT_FLOAT_EQ(r.top, 2);
    EXPECT_FLOAT_EQ(r.right, 33);
    EXPECT_FLOAT_EQ(r.bottom, 10);
}

} // namespace

} // namespace TextMarkup_test
