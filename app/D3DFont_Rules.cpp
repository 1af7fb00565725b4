// Device-free rules of D3DFont: descriptions, sizes, quality, glyph keys and cells, atlas layout, pixels.
#include "app/D3DFont.h"

#include "platform/gdiplus/gdiplus.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

INTERNATIONAL::font_description D3DFont::AdjustDescription(INTERNATIONAL::font_description desc,
                                                           uint32_t* drawFlags) {
    if (drawFlags)
        *drawFlags = desc.flags & ~DESCRIPTION_FLAGS;
    desc.flags &= DESCRIPTION_FLAGS;
    LOGFONTW& lf = desc.logfont;
    // INT32_MIN has no positive counterpart; the largest height stands in for it.
    lf.lfHeight = lf.lfHeight == INT32_MIN ? INT32_MAX : std::abs(lf.lfHeight);
    if (lf.lfWidth == 0)
        lf.lfWidth = std::max<LONG>(1, lf.lfHeight / 2);
    if (lf.lfQuality != NONANTIALIASED_QUALITY)
        lf.lfQuality = ANTIALIASED_QUALITY;
    return desc;
}

uint32_t D3DFont::ResolvePitchFlags(uint32_t flags, const std::vector<BYTE>* outlineMetrics) {
    if ((flags & FLAG_DETECT_PITCH) && !(flags & FLAG_PROPORTIONAL) && outlineMetrics) {
        constexpr size_t offset =
            offsetof(OUTLINETEXTMETRICA, otmTextMetrics) + offsetof(TEXTMETRICA, tmPitchAndFamily);
        // Bit 0 of the pitch-and-family byte is set for a variable-pitch face.
        if (outlineMetrics->size() > offset && ((*outlineMetrics)[offset] & 1))
            flags |= FLAG_NO_ASCII | FLAG_PROPORTIONAL;
    }
    return flags & ~FLAG_DETECT_PITCH;
}

int D3DFont::DeriveTextureSize(LONG lfHeight, uint32_t flags) {
    float h = (float)lfHeight;
    if (flags & (FLAG_NO_ASCII | FLAG_PROPORTIONAL)) {
        float n = std::clamp(std::trunc(h / 25.0f + 0.5f), 1.0f, 4.0f);
        return (int)n * 512;
    }
    float n = std::clamp(std::trunc(h / 20.0f + 0.6f), 1.0f, 8.0f);
    return (int)n * 256;
}

D3DFont::SQuality D3DFont::ChooseQuality(LOGFONTW* lf) {
    if (lf->lfQuality == NONANTIALIASED_QUALITY)
        return {Gdiplus::TextRenderingHintSingleBitPerPixelGridFit, 0};
    lf->lfQuality = ANTIALIASED_QUALITY;
    SQuality q{Gdiplus::TextRenderingHintAntiAlias, 0};
    if (lf->lfWeight >= 600)
        return q;
    // Thin strokes of small antialiased faces are made bolder by an exponent below 1.
    float g = (float)std::max<LONG>(0, lf->lfHeight - 25) / 10.0f * 0.4f + 0.6f;
    if (g < 1.0f)
        q.exponent = (int)(std::max(g, 0.6f) * 100.0f);
    return q;
}

int D3DFont::FixedPitchWidth(LONG maxCharWidth, LONG aveCharWidth) {
    return maxCharWidth - aveCharWidth < 2 ? (int)aveCharWidth : 0;
}

uint32_t D3DFont::GlyphHash(const WCHAR* text, int32_t length) {
    uint32_t h = 0x811C9DC5u;
    for (int32_t i = 0; i < length; ++i) {
        h = (h ^ (text[i] & 0xFFu)) * 16777619u;
        h = (h ^ (text[i] >> 8)) * 16777619u;
    }
    return h;
}

D3DFont::SGlyphKey D3DFont::MakeGlyphKey(const WCHAR* text, int32_t length) {
    SGlyphKey key{text, length, GlyphHash(text, length), false};
    key.ascii = length == 1 && text[0] >= 0x20 && text[0] <= 0x7E;
    return key;
}

bool D3DFont::KeyMatches(const SGlyphKey& key, const SGlyphCell& cell) {
    return cell.hash == key.hash && cell.text.size() == (size_t)key.length &&
           std::equal(cell.text.begin(), cell.text.end(), key.text);
}

int D3DFont::FindCell(const std::vector<SGlyphCell>& cells, const SGlyphKey& key) {
    for (size_t i = 0; i < cells.size(); ++i)
        if (KeyMatches(key, cells[i]))
            return (int)i;
    return -1;
}

uint32_t D3DFont::ChooseVictim(std::vector<SGlyphCell>* cells) {
    for (SGlyphCell& c : *cells)
        if (c.life > 0)
            --c.life;
    uint32_t best = 0;
    for (uint32_t i = 0; i < cells->size(); ++i) {
        int32_t life = (*cells)[i].life;
        if (life == 0)
            return i;
        if (life < (*cells)[best].life)
            best = i;
    }
    return best;
}

POINT D3DFont::CellOrigin(uint32_t index, int textureWidth, int cellWidth, int cellHeight) {
    int columns = cellWidth > 0 ? textureWidth / cellWidth : 0;
    if (columns <= 0)
        return POINT{0, 0};
    return POINT{(LONG)(index % (uint32_t)columns) * cellWidth,
                 (LONG)(index / (uint32_t)columns) * cellHeight};
}

uint32_t D3DFont::CellCount(int textureSize, int cellWidth, int cellHeight) {
    if (textureSize <= 0 || cellWidth <= 0 || cellHeight <= 0)
        return 0;
    return (uint32_t)(textureSize / cellHeight) * (uint32_t)(textureSize / cellWidth);
}

SIZE D3DFont::GlyphCellSize(const SCellInput& in) {
    SIZE s;
    if (in.worldUnit) {
        s.cx = (LONG)(in.fontSize + 0.99f);
        s.cy = std::max<LONG>(in.tallestAscii, (LONG)(in.fontHeight + 0.99f));
    } else {
        s.cx = 2 * (in.lf.lfWidth ? in.lf.lfWidth : in.lf.lfHeight);
        s.cy = std::max<LONG>(in.tallestAscii, in.lf.lfHeight);
    }
    if (in.lf.lfWeight >= 600)
        s.cx += 1;
    if (in.lf.lfItalic)
        s.cx += (LONG)(0.25f * in.twoSpaceWidth);
    return s;
}

bool D3DFont::IsWideSpace(WCHAR ch) {
    switch (ch) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return ch >= 0x2000 && ch <= 0x200A;
    }
}

float D3DFont::GlyphAdvance(const WCHAR* text, int32_t length, bool proportional, bool measured,
                            float measuredWidth, LONG lfHeight, int cellWidth) {
    float cell = (float)cellWidth;
    if (length > 0 && IsWideSpace(text[0])) {
        if (proportional && measured)
            return std::min(std::floor(measuredWidth), cell);
        return length == 1 && text[0] == u' ' ? cell / 2 : cell;
    }
    if (!measured)
        return cell;
    int p = GlyphOriginOffset(lfHeight);
    return std::min(std::floor(measuredWidth + 2.0f * (float)p), cell);
}

HRESULT D3DFont::LayoutAsciiAtlas(int side, const SAtlasBox boxes[ASCII_COUNT], int fixedWidth, int* tallest,
                                  SAtlasPlace places[ASCII_COUNT]) {
    const int gap = side / 40 + 2;
    int x = 0, top = 0;
    for (int i = 0; i < ASCII_COUNT; ++i) {
        int width = (fixedWidth > 0 ? fixedWidth : boxes[i].width) + 2;
        *tallest = std::max(*tallest, boxes[i].height);
        if (x + width + gap > side && x > 0) {
            x = 0;
            top += *tallest;
        }
        if (top + *tallest > side || width > side)
            return D3DERR_MOREDATA;
        places[i] = SAtlasPlace{x, top, width, boxes[i].height};
        x += width + gap;
    }
    return S_OK;
}

int D3DFont::FitAsciiAtlas(const SAtlasBox boxes[ASCII_COUNT], int fixedWidth, int* tallest,
                           SAtlasPlace places[ASCII_COUNT]) {
    for (int side = 128; side <= MAX_ATLAS_SIDE; side *= 2)
        if (LayoutAsciiAtlas(side, boxes, fixedWidth, tallest, places) == S_OK)
            return side;
    return 0;
}

void D3DFont::PlaceAsciiGlyphs(const SAtlasBox boxes[ASCII_COUNT], const SAtlasPlace places[ASCII_COUNT],
                               POINT origins[ASCII_COUNT], RECT rects[ASCII_COUNT]) {
    int shift = 0; // how far the row tops have moved down for glyphs whose ink starts below their box
    for (int i = 0; i < ASCII_COUNT; ++i) {
        const int rx = boxes[i].x, ry = boxes[i].y;
        const int x = places[i].x;
        int top = places[i].top + shift;
        origins[i] = POINT{std::max(0, x - rx + 1), std::max(0, top - ry)};
        shift += std::max(0, ry - top);
        top = places[i].top + shift;
        RECT& r = rects[i];
        r.left = x + std::max(0, rx - x - 1);
        r.top = top;
        r.right = r.left + places[i].width;
        r.bottom = top + places[i].height;
    }
}

std::vector<D3DFORMAT> D3DFont::GlyphTextureFormats(bool perStageConstant, bool antialiased) {
    std::vector<D3DFORMAT> formats;
    formats.reserve(7);
    if (perStageConstant)
        formats.push_back(D3DFMT_A8);
    formats.push_back(antialiased ? D3DFMT_A8L8 : D3DFMT_A4L4);
    formats.push_back(antialiased ? D3DFMT_A4L4 : D3DFMT_A8L8);
    for (D3DFORMAT f : {D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_A2B10G10R10, D3DFMT_A1R5G5B5})
        formats.push_back(f);
    return formats;
}

uint32_t D3DFont::GlyphAlpha(uint32_t green6, int bits, int exponent) {
    const int n = std::min(bits, 6);
    uint32_t a = green6 >> (6 - n);
    if (exponent > 0) {
        const double scale = double(1u << n);
        double v = std::trunc(std::pow(double(a) / scale, exponent / 100.0) * scale);
        a = std::min<uint32_t>((1u << n) - 1, (uint32_t)v);
    }
    if (bits == 8)
        a = (a << 2) | 3; // widen 6 to 8 bits by appending ones
    return a;
}

namespace {

template <typename T> void put(BYTE* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

} // namespace

HRESULT D3DFont::ConvertGlyphPixels(D3DFORMAT format, const BYTE* source, int sourcePitch, BYTE* dest,
                                    int destPitch, int width, int height, int exponent) {
    int bytes, bits;
    switch (format) {
    case D3DFMT_A8R8G8B8:
        bytes = 4, bits = 8;
        break;
    case D3DFMT_A8:
        bytes = 1, bits = 8;
        break;
    case D3DFMT_A8L8:
    case D3DFMT_A8R3G3B2:
        bytes = 2, bits = 8;
        break;
    case D3DFMT_A4R4G4B4:
        bytes = 2, bits = 4;
        break;
    case D3DFMT_A4L4:
        bytes = 1, bits = 4;
        break;
    case D3DFMT_A2B10G10R10:
        bytes = 4, bits = 2;
        break;
    case D3DFMT_A1R5G5B5:
        bytes = 2, bits = 1;
        break;
    default:
        return E_FAIL;
    }
    if (!source || !dest || width < 0 || height < 0)
        return E_INVALIDARG;
    // A lookup per coverage value keeps the per-texel work to a table read.
    uint32_t texel[64];
    texel[0] = 0;
    for (uint32_t g = 1; g < 64; ++g) {
        uint32_t a = GlyphAlpha(g, bits, exponent);
        switch (format) {
        case D3DFMT_A8R8G8B8:
            texel[g] = (a << 24) | 0xFFFFFFu;
            break;
        case D3DFMT_A8:
            texel[g] = a;
            break;
        case D3DFMT_A8L8:
        case D3DFMT_A8R3G3B2:
            texel[g] = (a << 8) | 0xFFu;
            break;
        case D3DFMT_A4R4G4B4:
            texel[g] = (a << 12) | 0xFFFu;
            break;
        case D3DFMT_A4L4:
            texel[g] = (a << 4) | 0xFu;
            break;
        case D3DFMT_A2B10G10R10:
            texel[g] = (a << 30) | 0x3FFFFFFFu;
            break;
        default:
            texel[g] = (a << 15) | 0x7FFFu;
            break;
        }
    }
    for (int y = 0; y < height; ++y) {
        const BYTE* s = source + (ptrdiff_t)y * sourcePitch;
        BYTE* d = dest + (ptrdiff_t)y * destPitch;
        for (int x = 0; x < width; ++x) {
            uint32_t pixel = uint32_t(s[2 * x]) | (uint32_t(s[2 * x + 1]) << 8);
            uint32_t t = texel[(pixel >> 5) & 0x3F];
            switch (bytes) {
            case 1:
                d[x] = (BYTE)t;
                break;
            case 2:
                put<uint16_t>(d + 2 * x, (uint16_t)t);
                break;
            default:
                put<uint32_t>(d + 4 * x, t);
                break;
            }
        }
    }
    return S_OK;
}
