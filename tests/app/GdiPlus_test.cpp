// GDI+ services and the FreeType-backed rasteriser: caches, scratch sizes, metrics rules and glyph coverage.
#include "app/GdiPlus.h"
#include "qlib/PickInstalledFontFace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace GdiPlus_test {

namespace {

LOGFONTW Describe(const char16_t* face, LONG height, LONG weight = FW_NORMAL) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    std::u16string f(face);
    std::copy(f.begin(), f.end(), lf.lfFaceName);
    return lf;
}

TEST(GdiPlusServices, SecondInitializeIsRefusedQuietly) {
    EXPECT_TRUE(GDIPLUS::Initialize());
    EXPECT_FALSE(GDIPLUS::Initialize());
    EXPECT_NE(GDIPLUS::WhiteBrush(), nullptr);
    GDIPLUS::Uninitialize();
    EXPECT_FALSE(GDIPLUS::IsStarted());
}

TEST(GdiPlusServices, ScratchBitmapGrowsByTheRules) {
    auto a = GDIPLUS::GetScratchBitmap(30, 30);
    EXPECT_EQ(a->GetWidth(), 256u);
    EXPECT_EQ(a->GetHeight(), 256u);
    auto b = GDIPLUS::GetScratchBitmap(300, 10);
    EXPECT_EQ(b->GetWidth(), 332u);
    EXPECT_EQ(b->GetHeight(), 256u);
    auto c = GDIPLUS::GetScratchBitmap(100, 300);
    EXPECT_EQ(c->GetWidth(), 256u);
    EXPECT_EQ(c->GetHeight(), 332u);
    EXPECT_EQ(a->GetWidth(), 256u); // holders keep their bitmap
    GDIPLUS::Uninitialize();
}

TEST(GdiPlusServices, FontCacheKeepsAtMostThirtyThreeAndComparesNamesUpToTheTerminator) {
    ASSERT_TRUE(GDIPLUS::Initialize());
    for (int i = 0; i < 34; ++i)
        GDIPLUS::GetFont(Describe(u"Arial", -(10 + i)), nullptr);
    EXPECT_EQ(GDIPLUS::FontCacheSize(), 33u);
    LOGFONTW a = Describe(u"Arial", -20), b = a;
    b.lfFaceName[10] = u'x'; // after the terminator
    EXPECT_TRUE(GDIPLUS::LogFontEqual(a, b));
    b.lfWeight = FW_BOLD;
    EXPECT_FALSE(GDIPLUS::LogFontEqual(a, b));
    int adjust = 99;
    auto font = GDIPLUS::GetFont(Describe(u"Arial", 20), &adjust);
    ASSERT_TRUE(font);
    EXPECT_NE(adjust, 99);
    GDIPLUS::Uninitialize();
}

TEST(GdiPlusServices, StatusNamesAndUnknownCodes) {
    EXPECT_STREQ(GDIPLUS::StatusName(0), "Ok");
    EXPECT_STREQ(GDIPLUS::StatusName(14), "Font Family Not Found");
    EXPECT_STREQ(GDIPLUS::StatusName(21), "Profile Not Found");
    EXPECT_STREQ(GDIPLUS::StatusName(22), "Unknown Status");
}

TEST(GdiPlusServices, PickInstalledFaceTakesTheFirstInstalledElseTheLast) {
    EXPECT_EQ(PickInstalledFontFace({u"No Such Face", u"DejaVu Sans", u"Other"}), u"DejaVu Sans");
    EXPECT_EQ(PickInstalledFontFace({u"No Such Face", u"Nor This", u"Last"}), u"Last");
    EXPECT_EQ(PickInstalledFontFace({u"Only"}), u"Only");
    // Windows faces the program names count as installed through their stand-ins.
    EXPECT_EQ(PickInstalledFontFace({u"Meiryo", u"Arial"}), u"Meiryo");
}

TEST(GdiPlusServices, OutlineMetricsCacheTwoEntriesAndNegateTheHeight) {
    auto m1 = GDIPLUS::GetOutlineTextMetrics(Describe(u"Arial", 20));
    ASSERT_TRUE(m1);
    auto* otm = reinterpret_cast<const OUTLINETEXTMETRICA*>(m1->data());
    EXPECT_GT(otm->otmTextMetrics.tmHeight, 20);
    auto m2 = GDIPLUS::GetOutlineTextMetrics(Describe(u"Consolas", 20));
    EXPECT_EQ(GDIPLUS::GetOutlineTextMetrics(Describe(u"Arial", 20)), m1);
    EXPECT_EQ(GDIPLUS::GetOutlineTextMetrics(Describe(u"Consolas", 20)), m2);
}

TEST(GdiRasteriser, TextMetricsFollowTheCharacterHeight) {
    HDC dc = GetDC(nullptr);
    LOGFONTW lf = Describe(u"Consolas", -24);
    HFONT f = CreateFontIndirectW(&lf);
    ASSERT_NE(f, nullptr);
    SelectObject(dc, f);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 24);
    EXPECT_LT(tm.tmMaxCharWidth - tm.tmAveCharWidth, 2); // a fixed-pitch face
    DeleteObject(f);
    ReleaseDC(nullptr, dc);
}

int Coverage(Gdiplus::Bitmap& bm, int x0, int x1) {
    int lit = 0;
    for (UINT y = 0; y < bm.GetHeight(); ++y)
        for (int x = x0; x < x1; ++x)
            lit += ((bm.Pixels()[y * bm.GetWidth() + (UINT)x] >> 5) & 63) > 32;
    return lit;
}

TEST(GdiRasteriser, DrawStringPutsWhiteGlyphsAfterThePaddingAndMeasuringAgrees) {
    ASSERT_TRUE(GDIPLUS::Initialize());
    struct Case {
        const char16_t* face;
        const char16_t* text;
    } cases[] = {{u"Arial", u"Hello"}, {u"Meiryo", u"日本語"}, {u"Microsoft YaHei", u"简体中文"}};
    for (const Case& c : cases) {
        auto font = GDIPLUS::GetFont(Describe(c.face, -24), nullptr);
        ASSERT_TRUE(font);
        Gdiplus::Bitmap bm(200, 40, Gdiplus::PixelFormat16bppRGB565);
        Gdiplus::Graphics g(&bm);
        g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
        ASSERT_EQ(g.DrawString(c.text, -1, font.get(), Gdiplus::PointF(0, 0), GDIPLUS::WhiteBrush()),
                  Gdiplus::Ok);
        Gdiplus::RectF r;
        ASSERT_EQ(g.MeasureString(c.text, -1, font.get(), Gdiplus::PointF(0, 0), &r), Gdiplus::Ok);
        int pad = 24 / 6;
        EXPECT_EQ(Coverage(bm, 0, pad - 1), 0); // nothing inside the leading padding
        EXPECT_GT(Coverage(bm, pad, (int)(r.Width - pad)), 20) << (const char*)c.face;
        EXPECT_EQ(Coverage(bm, (int)r.Width + 2, 200), 0);
        // Ranges: the second character starts where the first one's advance ends.
        Gdiplus::StringFormat fmt;
        Gdiplus::CharacterRange ranges[2] = {{0, 1}, {1, 1}};
        fmt.SetMeasurableCharacterRanges(2, ranges);
        Gdiplus::Region regions[2];
        ASSERT_EQ(
            g.MeasureCharacterRanges(c.text, -1, font.get(), Gdiplus::RectF(0, 0, 200, 40), &fmt, 2, regions),
            Gdiplus::Ok);
        Gdiplus::RectF b0, b1;
        regions[0].GetBounds(&b0, &g);
        regions[1].GetBounds(&b1, &g);
        EXPECT_FLOAT_EQ(b0.X, 4.0f);
        EXPECT_FLOAT_EQ(b1.X, b0.X + b0.Width);
    }
    GDIPLUS::Uninitialize();
}

TEST(GdiRasteriser, MeasuringLeavesOutBlanksAtTheLineEndUnlessTheFormatAsksForThem) {
    ASSERT_TRUE(GDIPLUS::Initialize());
    auto font = GDIPLUS::GetFont(Describe(u"DejaVu Sans", -24), nullptr);
    ASSERT_TRUE(font);
    Gdiplus::Bitmap bm(64, 64, Gdiplus::PixelFormat16bppRGB565);
    Gdiplus::Graphics g(&bm);
    Gdiplus::StringFormat plain, trailing(Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
    auto width = [&](const char16_t* text, const Gdiplus::StringFormat* format) {
        Gdiplus::RectF r;
        EXPECT_EQ(g.MeasureString(text, -1, font.get(), Gdiplus::PointF(0, 0), format, &r), Gdiplus::Ok);
        return r.Width;
    };
    const float pad = 2 * (24 / 6.0f); // the blank margin before and after a string
    EXPECT_FLOAT_EQ(width(u" ", &plain), pad) << "a lone blank is the padding alone";
    EXPECT_FLOAT_EQ(width(u" ", nullptr), pad);
    EXPECT_FLOAT_EQ(width(u"a  ", &plain), width(u"a", &plain));
    EXPECT_GT(width(u" a", &plain), width(u"a", &plain)) << "a leading blank counts";
    const float blank = width(u"a ", &trailing) - width(u"a", &trailing);
    EXPECT_GT(blank, 4.0f);
    EXPECT_FLOAT_EQ(width(u" ", &trailing), pad + blank);
    EXPECT_FLOAT_EQ(width(u"", &plain), 0.0f);
    GDIPLUS::Uninitialize();
}

} // namespace

} // namespace GdiPlus_test
