// Font rules without a device: descriptions, sizes, quality, glyph keys and cells, atlas layout, pixels.
#include "app/D3DFont.h"
#include "app/GdiPlus.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace D3DFont_test {

namespace {

INTERNATIONAL::font_description Describe(LONG height, LONG width = 0, BYTE quality = 0, DWORD flags = 0) {
    INTERNATIONAL::font_description d{};
    d.logfont.lfHeight = height;
    d.logfont.lfWidth = width;
    d.logfont.lfQuality = quality;
    d.logfont.lfWeight = FW_NORMAL;
    d.flags = flags;
    return d;
}

TEST(D3DFontDescription, HeightBecomesPositiveAndWidthHalfOfIt) {
    uint32_t draw = 0;
    auto d = D3DFont::AdjustDescription(Describe(-24), &draw);
    EXPECT_EQ(d.logfont.lfHeight, 24);
    EXPECT_EQ(d.logfont.lfWidth, 12);
    EXPECT_EQ(d.logfont.lfQuality, ANTIALIASED_QUALITY);
    EXPECT_EQ(D3DFont::DeriveTextureSize(d.logfont.lfHeight, d.flags), 256);

    d = D3DFont::AdjustDescription(Describe(1, 0, NONANTIALIASED_QUALITY), &draw);
    EXPECT_EQ(d.logfont.lfWidth, 1);
    EXPECT_EQ(d.logfont.lfQuality, NONANTIALIASED_QUALITY);
    d = D3DFont::AdjustDescription(Describe(30, 7, 5), &draw);
    EXPECT_EQ(d.logfont.lfWidth, 7);
    EXPECT_EQ(d.logfont.lfQuality, ANTIALIASED_QUALITY);
}

TEST(D3DFontDescription, FlagsWordSplitsIntoDescriptionAndDrawFlags) {
    uint32_t draw = 0;
    auto d = D3DFont::AdjustDescription(Describe(20, 0, 0, 0x2000107), &draw);
    EXPECT_EQ(d.flags, 7u);
    EXPECT_EQ(draw, 0x2000100u);
}

TEST(D3DFontDescription, PitchDetectionSetsBothBitsOnlyForVariablePitch) {
    std::vector<BYTE> metrics(sizeof(OUTLINETEXTMETRICA), 0);
    auto setPitch = [&](BYTE v) {
        metrics[offsetof(OUTLINETEXTMETRICA, otmTextMetrics) + offsetof(TEXTMETRICA, tmPitchAndFamily)] = v;
    };
    setPitch(0x31);
    EXPECT_EQ(D3DFont::ResolvePitchFlags(D3DFont::FLAG_DETECT_PITCH, &metrics), 3u);
    setPitch(0x30);
    EXPECT_EQ(D3DFont::ResolvePitchFlags(D3DFont::FLAG_DETECT_PITCH, &metrics), 0u);
    setPitch(0x31);
    // With bit 1 already set nothing is detected; the detect bit is dropped in every case.
    EXPECT_EQ(D3DFont::ResolvePitchFlags(D3DFont::FLAG_DETECT_PITCH | D3DFont::FLAG_PROPORTIONAL, &metrics),
              2u);
    EXPECT_EQ(D3DFont::ResolvePitchFlags(D3DFont::FLAG_DETECT_PITCH, nullptr), 0u);
    std::vector<BYTE> shortBuffer(8, 0xFF);
    EXPECT_EQ(D3DFont::ResolvePitchFlags(D3DFont::FLAG_DETECT_PITCH, &shortBuffer), 0u);
}

TEST(D3DFontDescription, InstalledFacesAreDetectedByPitch) {
    auto lf = [](const char16_t* face) {
        LOGFONTW l{};
        l.lfHeight = 20;
        std::u16string f(face);
        std::copy(f.begin(), f.end(), l.lfFaceName);
        return l;
    };
    auto sans = GDIPLUS::GetOutlineTextMetrics(lf(u"DejaVu Sans"));
    auto mono = GDIPLUS::GetOutlineTextMetrics(lf(u"DejaVu Sans Mono"));
    ASSERT_TRUE(sans && mono);
    EXPECT_EQ(D3DFont::ResolvePitchFlags(D3DFont::FLAG_DETECT_PITCH, sans.get()), 3u);
    EXPECT_EQ(D3DFont::ResolvePitchFlags(D3DFont::FLAG_DETECT_PITCH, mono.get()), 0u);
}

TEST(D3DFontDescription, TextureSizeFollowsHeightWithinLimits) {
    struct Case {
        LONG height;
        uint32_t flags;
        int size;
    } cases[] = {
        {24, 0, 256},
        {50, 0, 768},
        {8, 0, 256},
        {200, 0, 2048},
        {24, D3DFont::FLAG_PROPORTIONAL, 512},
        {24, D3DFont::FLAG_NO_ASCII, 512},
        {100, D3DFont::FLAG_PROPORTIONAL, 2048},
        {400, D3DFont::FLAG_PROPORTIONAL, 2048},
        {1, D3DFont::FLAG_PROPORTIONAL, 512},
    };
    for (const Case& c : cases)
        EXPECT_EQ(D3DFont::DeriveTextureSize(c.height, c.flags), c.size) << c.height << " " << c.flags;
}

TEST(D3DFontDescription, QualityGivesHintAndExponent) {
    struct Case {
        LONG height, weight;
        BYTE quality;
        int hint, exponent;
    } cases[] = {
        {24, 400, 0, 4, 60}, {30, 400, 0, 4, 80}, {34, 400, 0, 4, 96}, {35, 400, 0, 4, 0},
        {24, 700, 0, 4, 0},  {24, 400, 3, 1, 0},  {12, 599, 4, 4, 60}, {24, 600, 4, 4, 0},
    };
    for (const Case& c : cases) {
        LOGFONTW lf{};
        lf.lfHeight = c.height;
        lf.lfWeight = c.weight;
        lf.lfQuality = c.quality;
        D3DFont::SQuality q = D3DFont::ChooseQuality(&lf);
        EXPECT_EQ(q.hint, c.hint) << c.height;
        EXPECT_EQ(q.exponent, c.exponent) << c.height << " " << c.weight;
        EXPECT_EQ(lf.lfQuality, c.quality == 3 ? 3 : 4);
    }
}

TEST(D3DFontDescription, FixedPitchNeedsMaximumWithinTwoOfAverage) {
    EXPECT_EQ(D3DFont::FixedPitchWidth(10, 10), 10);
    EXPECT_EQ(D3DFont::FixedPitchWidth(11, 10), 10);
    EXPECT_EQ(D3DFont::FixedPitchWidth(12, 10), 0);
}

TEST(D3DFontGlyphKey, HashIsFnv1aOverUtf16Bytes) {
    EXPECT_EQ(D3DFont::GlyphHash(u"", 0), 0x811C9DC5u);
    EXPECT_EQ(D3DFont::GlyphHash(u"A", 1), 0x6AD58324u);
    EXPECT_EQ(D3DFont::GlyphHash(u"ab", 2), 0x81977B96u);
    EXPECT_EQ(D3DFont::GlyphHash(u"\u6F22", 1), 0x42CB13FEu);
}

TEST(D3DFontGlyphKey, AsciiFlagOnlyForOnePrintableUnit) {
    EXPECT_TRUE(D3DFont::MakeGlyphKey(u" ", 1).ascii);
    EXPECT_TRUE(D3DFont::MakeGlyphKey(u"~", 1).ascii);
    EXPECT_FALSE(D3DFont::MakeGlyphKey(u"\x7F", 1).ascii);
    EXPECT_FALSE(D3DFont::MakeGlyphKey(u"\t", 1).ascii);
    EXPECT_FALSE(D3DFont::MakeGlyphKey(u"e\u0301", 2).ascii);
    EXPECT_FALSE(D3DFont::MakeGlyphKey(u"\u3042", 1).ascii);
}

TEST(D3DFontGlyphCells, KeyMatchesOnlyEqualText) {
    std::vector<D3DFont::SGlyphCell> cells(3);
    cells[1].life = 5;
    cells[1].text = u"e\u0301";
    cells[1].hash = D3DFont::GlyphHash(cells[1].text.data(), 2);
    EXPECT_EQ(D3DFont::FindCell(cells, D3DFont::MakeGlyphKey(u"e\u0301", 2)), 1);
    EXPECT_EQ(D3DFont::FindCell(cells, D3DFont::MakeGlyphKey(u"e", 1)), -1);
    // Same hash but different text: no match.
    cells[2] = cells[1];
    cells[2].text = u"x\u0301";
    cells[1].text = u"y\u0301";
    EXPECT_EQ(D3DFont::FindCell(cells, D3DFont::MakeGlyphKey(u"e\u0301", 2)), -1);
}

TEST(D3DFontGlyphCells, CellsAreReusedInTheOrderTheyWereFilled) {
    std::vector<D3DFont::SGlyphCell> cells(128);
    std::vector<uint32_t> victims;
    for (int i = 0; i < 130; ++i) {
        uint32_t v = D3DFont::ChooseVictim(&cells);
        victims.push_back(v);
        cells[v].life = D3DFont::CELL_LIFE;
        cells[v].text = std::u16string(1, char16_t(0x4E00 + i));
        cells[v].hash = D3DFont::GlyphHash(cells[v].text.data(), 1);
        // Looking a cell up does not refresh it.
        EXPECT_EQ(D3DFont::FindCell(cells, D3DFont::MakeGlyphKey(u"\u4E00", 1)), i < 128 ? 0 : -1);
    }
    for (uint32_t i = 0; i < 128; ++i)
        EXPECT_EQ(victims[i], i);
    EXPECT_EQ(victims[128], 0u);
    EXPECT_EQ(victims[129], 1u);
    EXPECT_EQ(cells[2].life, D3DFont::CELL_LIFE - 127);
}

TEST(D3DFontGlyphCells, VictimIsFirstOfEqualSmallestLives) {
    std::vector<D3DFont::SGlyphCell> cells(4);
    int lives[] = {9, 4, 7, 4};
    for (int i = 0; i < 4; ++i)
        cells[i].life = lives[i];
    EXPECT_EQ(D3DFont::ChooseVictim(&cells), 1u);
    EXPECT_EQ(cells[0].life, 8);
    std::vector<D3DFont::SGlyphCell> none;
    EXPECT_EQ(D3DFont::ChooseVictim(&none), 0u);
}

TEST(D3DFontGlyphCells, CellPlacesFillRowsOfTheTexture) {
    EXPECT_EQ(D3DFont::CellCount(256, 24, 30), 80u);
    EXPECT_EQ(D3DFont::CellCount(256, 0, 30), 0u);
    POINT p = D3DFont::CellOrigin(13, 256, 24, 30);
    EXPECT_EQ(p.x, 72);
    EXPECT_EQ(p.y, 30);
    p = D3DFont::CellOrigin(79, 256, 24, 30);
    EXPECT_EQ(p.x, 216);
    EXPECT_EQ(p.y, 210);
}

TEST(D3DFontGlyphCells, CellSizeFromUnitWeightAndSlant) {
    D3DFont::SCellInput in{};
    in.lf.lfHeight = 24;
    in.lf.lfWidth = 12;
    in.lf.lfWeight = 400;
    in.tallestAscii = 28;
    SIZE s = D3DFont::GlyphCellSize(in);
    EXPECT_EQ(s.cx, 24);
    EXPECT_EQ(s.cy, 28);
    in.lf.lfWeight = 700;
    in.lf.lfItalic = 1;
    in.twoSpaceWidth = 14.0f;
    s = D3DFont::GlyphCellSize(in);
    EXPECT_EQ(s.cx, 24 + 1 + 3);
    in = D3DFont::SCellInput{};
    in.worldUnit = true;
    in.fontSize = 24.3f;
    in.fontHeight = 27.2f;
    in.tallestAscii = 20;
    s = D3DFont::GlyphCellSize(in);
    EXPECT_EQ(s.cx, 25);
    EXPECT_EQ(s.cy, 28);
}

TEST(D3DFontGlyphCells, AdvanceRules) {
    // lfHeight 24: the origin offset is -4, so 8 pixels of margin come off a measured width.
    EXPECT_EQ(D3DFont::GlyphOriginOffset(24), -4);
    EXPECT_EQ(D3DFont::GlyphOriginOffset(11), -1);
    EXPECT_FLOAT_EQ(D3DFont::GlyphAdvance(u"A", 1, false, true, 20.7f, 24, 24), 12.0f);
    EXPECT_FLOAT_EQ(D3DFont::GlyphAdvance(u"A", 1, false, true, 40.0f, 24, 24), 24.0f);
    EXPECT_FLOAT_EQ(D3DFont::GlyphAdvance(u"A", 1, true, false, 0.0f, 24, 24), 24.0f);
    EXPECT_FLOAT_EQ(D3DFont::GlyphAdvance(u" ", 1, false, true, 6.6f, 24, 24), 12.0f);
    EXPECT_FLOAT_EQ(D3DFont::GlyphAdvance(u" ", 1, true, true, 6.6f, 24, 24), 6.0f);
    EXPECT_FLOAT_EQ(D3DFont::GlyphAdvance(u" ", 1, true, false, 0.0f, 24, 24), 12.0f);
    EXPECT_FLOAT_EQ(D3DFont::GlyphAdvance(u"\u3000", 1, false, true, 24.0f, 24, 24), 24.0f);
    EXPECT_FLOAT_EQ(D3DFont::GlyphAdvance(u"\u3000", 1, true, true, 30.0f, 24, 24), 24.0f);
}

std::array<D3DFont::SAtlasBox, D3DFont::ASCII_COUNT> Boxes(int width, int height) {
    std::array<D3DFont::SAtlasBox, D3DFont::ASCII_COUNT> boxes;
    boxes.fill(D3DFont::SAtlasBox{0, 0, width, height});
    return boxes;
}

TEST(D3DFontAtlas, CharactersFillRowsWithGapsAndFailWhenFull) {
    auto boxes = Boxes(10, 12);
    std::array<D3DFont::SAtlasPlace, D3DFont::ASCII_COUNT> places;
    int tallest = 0;
    // 128: gap 5, seven characters of 12 + 5 per row, 14 rows of 12 do not fit.
    EXPECT_EQ(D3DFont::LayoutAsciiAtlas(128, boxes.data(), 0, &tallest, places.data()), D3DERR_MOREDATA);
    tallest = 0;
    // 256: gap 8, twelve per row, eight rows.
    ASSERT_EQ(D3DFont::LayoutAsciiAtlas(256, boxes.data(), 0, &tallest, places.data()), S_OK);
    EXPECT_EQ(places[1].x, 20);
    EXPECT_EQ(places[11].x, 220);
    EXPECT_EQ(places[12].x, 0);
    EXPECT_EQ(places[12].top, 12);
    EXPECT_EQ(places[94].top, 7 * 12);
    EXPECT_EQ(places[0].width, 12);
}

TEST(D3DFontAtlas, AtlasDoublesUntilTheCharactersFit) {
    std::array<D3DFont::SAtlasPlace, D3DFont::ASCII_COUNT> places;
    int tallest = 0;
    auto small = Boxes(4, 6);
    EXPECT_EQ(D3DFont::FitAsciiAtlas(small.data(), 0, &tallest, places.data()), 128);
    tallest = 0;
    auto medium = Boxes(10, 12);
    EXPECT_EQ(D3DFont::FitAsciiAtlas(medium.data(), 0, &tallest, places.data()), 256);
    tallest = 0;
    auto large = Boxes(40, 50);
    EXPECT_EQ(D3DFont::FitAsciiAtlas(large.data(), 0, &tallest, places.data()), 1024);
    tallest = 0;
    auto huge = Boxes(5000, 5000);
    EXPECT_EQ(D3DFont::FitAsciiAtlas(huge.data(), 0, &tallest, places.data()), 0);
}

TEST(D3DFontAtlas, FixedPitchUsesItsWidthAndRowsUseTheTallestSoFar) {
    auto boxes = Boxes(3, 10);
    boxes[0].width = 40; // ignored by a fixed pitch
    boxes[5].height = 14;
    std::array<D3DFont::SAtlasPlace, D3DFont::ASCII_COUNT> places;
    int tallest = 0;
    ASSERT_EQ(D3DFont::LayoutAsciiAtlas(256, boxes.data(), 9, &tallest, places.data()), S_OK);
    EXPECT_EQ(places[0].width, 11);
    EXPECT_EQ(places[1].x, 19);
    EXPECT_EQ(tallest, 14);
    EXPECT_EQ(places[13].top, 14); // 13 per row (11 + gap 8 = 19), then one row of the tallest height
}

TEST(D3DFontAtlas, RenderPassKeepsInkInsideTheRectangles) {
    auto boxes = Boxes(10, 12);
    boxes[0] = D3DFont::SAtlasBox{3, 2, 10, 12}; // ink starts 3 right and 2 below the origin
    std::array<D3DFont::SAtlasPlace, D3DFont::ASCII_COUNT> places;
    int tallest = 0;
    ASSERT_EQ(D3DFont::LayoutAsciiAtlas(256, boxes.data(), 0, &tallest, places.data()), S_OK);
    std::array<POINT, D3DFont::ASCII_COUNT> origins;
    std::array<RECT, D3DFont::ASCII_COUNT> rects;
    D3DFont::PlaceAsciiGlyphs(boxes.data(), places.data(), origins.data(), rects.data());
    EXPECT_EQ(origins[0].x, 0);
    EXPECT_EQ(origins[0].y, 0);
    EXPECT_EQ(rects[0].left, 2);
    EXPECT_EQ(rects[0].top, 2); // the row top moved down by the ink's offset ...
    EXPECT_EQ(rects[0].right, 14);
    EXPECT_EQ(rects[0].bottom, 14);
    EXPECT_EQ(rects[1].left, 20);
    EXPECT_EQ(rects[1].top, 2); // ... and stays moved for the rest of the pass
    EXPECT_EQ(origins[1].x, 21);
    EXPECT_EQ(origins[1].y, 2);
    EXPECT_EQ(rects[12].top, 14);
}

TEST(D3DFontTextures, FormatsAreTriedInOrder) {
    using F = std::vector<D3DFORMAT>;
    EXPECT_EQ(D3DFont::GlyphTextureFormats(true, true),
              (F{D3DFMT_A8, D3DFMT_A8L8, D3DFMT_A4L4, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_A2B10G10R10,
                 D3DFMT_A1R5G5B5}));
    EXPECT_EQ(
        D3DFont::GlyphTextureFormats(false, false),
        (F{D3DFMT_A4L4, D3DFMT_A8L8, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_A2B10G10R10, D3DFMT_A1R5G5B5}));
    for (bool aa : {false, true})
        for (D3DFORMAT f : D3DFont::GlyphTextureFormats(false, aa))
            EXPECT_NE(f, D3DFMT_A8);
}

// One row of RGB 5-6-5 pixels with the given green values; red and blue are set to show they are ignored.
std::vector<BYTE> GreenRow(std::initializer_list<int> greens) {
    std::vector<BYTE> row;
    for (int g : greens) {
        uint16_t p = uint16_t(0xF800 | (g << 5) | 0x1F);
        row.push_back(BYTE(p & 0xFF));
        row.push_back(BYTE(p >> 8));
    }
    return row;
}

template <typename T> std::vector<T> Convert(D3DFORMAT f, const std::vector<BYTE>& row, int exponent) {
    int n = int(row.size() / 2);
    std::vector<T> out(n, T(0x5A));
    EXPECT_EQ(D3DFont::ConvertGlyphPixels(f, row.data(), int(row.size()), reinterpret_cast<BYTE*>(out.data()),
                                          int(n * sizeof(T)), n, 1, exponent),
              S_OK);
    return out;
}

TEST(D3DFontTextures, GreenBecomesAlphaOfWhiteTexels) {
    auto row = GreenRow({0, 1, 32, 63});
    EXPECT_EQ(Convert<uint32_t>(D3DFMT_A8R8G8B8, row, 0),
              (std::vector<uint32_t>{0, 0x07FFFFFF, 0x83FFFFFF, 0xFFFFFFFF}));
    EXPECT_EQ(Convert<uint8_t>(D3DFMT_A8, row, 0), (std::vector<uint8_t>{0, 0x07, 0x83, 0xFF}));
    EXPECT_EQ(Convert<uint16_t>(D3DFMT_A8L8, row, 0), (std::vector<uint16_t>{0, 0x07FF, 0x83FF, 0xFFFF}));
    EXPECT_EQ(Convert<uint16_t>(D3DFMT_A8R3G3B2, row, 0), (std::vector<uint16_t>{0, 0x07FF, 0x83FF, 0xFFFF}));
    EXPECT_EQ(Convert<uint16_t>(D3DFMT_A4R4G4B4, row, 0), (std::vector<uint16_t>{0, 0x0FFF, 0x8FFF, 0xFFFF}));
    EXPECT_EQ(Convert<uint8_t>(D3DFMT_A4L4, row, 0), (std::vector<uint8_t>{0, 0x0F, 0x8F, 0xFF}));
    EXPECT_EQ(Convert<uint32_t>(D3DFMT_A2B10G10R10, row, 0),
              (std::vector<uint32_t>{0, 0x3FFFFFFF, 0xBFFFFFFF, 0xFFFFFFFF}));
    EXPECT_EQ(Convert<uint16_t>(D3DFMT_A1R5G5B5, GreenRow({0, 31, 32, 63}), 0),
              (std::vector<uint16_t>{0, 0x7FFF, 0xFFFF, 0xFFFF}));
}

TEST(D3DFontTextures, ExponentMakesThinStrokesBolder) {
    auto row = GreenRow({0, 1, 32, 63});
    EXPECT_EQ(Convert<uint8_t>(D3DFMT_A8, row, 60),
              (std::vector<uint8_t>{0, (5 << 2) | 3, (42 << 2) | 3, 0xFF}));
    // 4-bit alpha: (8/16)^0.6 * 16 = 10.5 -> 10.
    EXPECT_EQ(Convert<uint8_t>(D3DFMT_A4L4, row, 60), (std::vector<uint8_t>{0, 0x0F, 0xAF, 0xFF}));
    for (int g = 1; g < 64; ++g)
        EXPECT_GE(D3DFont::GlyphAlpha(g, 8, 60), D3DFont::GlyphAlpha(g, 8, 0)) << g;
}

TEST(D3DFontTextures, ConversionRespectsPitchesAndRefusesOtherFormats) {
    auto row = GreenRow({63, 63});
    std::vector<BYTE> source(row);
    source.insert(source.end(), {0xEE, 0xEE}); // source padding
    source.insert(source.end(), row.begin(), row.end());
    source.insert(source.end(), {0xEE, 0xEE});
    std::vector<BYTE> dest(2 * 3, 0x11); // destination pitch 3 for a width of 2
    ASSERT_EQ(D3DFont::ConvertGlyphPixels(D3DFMT_A8, source.data(), 6, dest.data(), 3, 2, 2, 0), S_OK);
    EXPECT_EQ(dest, (std::vector<BYTE>{0xFF, 0xFF, 0x11, 0xFF, 0xFF, 0x11}));
    EXPECT_EQ(D3DFont::ConvertGlyphPixels(D3DFMT_R5G6B5, source.data(), 6, dest.data(), 3, 2, 2, 0), E_FAIL);
    EXPECT_EQ(D3DFont::ConvertGlyphPixels(D3DFMT_X8R8G8B8, source.data(), 6, dest.data(), 3, 2, 2, 0),
              E_FAIL);
}

} // namespace

} // namespace D3DFont_test
