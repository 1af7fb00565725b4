// Inline markup of drawn text: tags, the shared walk, extents, quad clipping and icon placement.
#include "app/TextMarkup.h"

#include "platform/win32/hex.h"

#include <algorithm>
#include <cmath>

int D3DFont_QualifySelector(uint32_t flags, int ch) {
    if (flags & D3DFONT_NO_TAGS)
        return 0;
    switch (ch) {
    case u'[':
        return u']';
    case u'{':
        return u'}';
    case u'<':
        return (flags & D3DFONT_ROTATION_TAGS) ? u'>' : 0;
    default:
        return 0;
    }
}

GRAPHEME::tag_selector D3DFont_MakeSelector(uint32_t flags) {
    return [flags](int ch) { return D3DFont_QualifySelector(flags, ch); };
}

uint32_t D3DFont_ParseHex(const WCHAR* begin, const WCHAR* end) {
    uint32_t v = 0;
    for (const WCHAR* p = begin; p < end; ++p) {
        const int digit = hex_digit(*p);
        if (digit < 0)
            break;
        v = (v << 4) | (uint32_t)digit;
    }
    return v;
}

D3DCOLOR D3DFont_ColourTag(const WCHAR* begin, const WCHAR* end, D3DCOLOR defaultColour, uint32_t flags) {
    if (begin >= end || (flags & D3DFONT_IGNORE_COLOUR_TAGS))
        return defaultColour;
    uint32_t v = D3DFont_ParseHex(begin, end);
    if (v < 0x1000000u)
        v |= 0xFF000000u;
    uint32_t alpha = ((v >> 24) * (defaultColour >> 24)) / 255u;
    return (alpha << 24) | (v & 0xFFFFFFu);
}

D3DCOLOR D3DFont_IconTint(D3DCOLOR c, uint32_t flags) {
    D3DCOLOR alpha = c & 0xFF000000u;
    if (!(flags & D3DFONT_GREY_ICON_TINT))
        return alpha | 0xFFFFFFu;
    uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    uint32_t grey = (std::min({r, g, b}) + std::max({r, g, b})) / 2;
    return alpha | (grey << 16) | (grey << 8) | grey;
}

namespace {

// An optional sign and the decimal digits up to the first other character.
int ParseDecimal(const WCHAR*& p, const WCHAR* end) {
    bool negative = false;
    if (p < end && (*p == u'+' || *p == u'-'))
        negative = *p++ == u'-';
    long long v = 0;
    for (; p < end && *p >= u'0' && *p <= u'9'; ++p)
        v = std::min<long long>(v * 10 + (*p - u'0'), INT32_MAX);
    return (int)(negative ? -v : v);
}

} // namespace

bool D3DFont_RotationTag(const WCHAR* begin, const WCHAR* end, LONG lfHeight, D3DFont_Rotation* out) {
    *out = D3DFont_Rotation{};
    if (begin >= end)
        return false;
    const WCHAR* p = begin;
    out->angle = (float)ParseDecimal(p, end) * 0.017453292f;
    const WCHAR* colon = std::find(p, end, u':');
    if (colon == end)
        return true;
    p = colon + 1;
    float first = (float)ParseDecimal(p, end) * (float)lfHeight / 100.0f;
    const WCHAR* comma = std::find(p, end, u',');
    if (comma == end) {
        out->dy = first;
        return true;
    }
    p = comma + 1;
    out->dx = first;
    out->dy = (float)ParseDecimal(p, end) * (float)lfHeight / 100.0f;
    return true;
}

void D3DFont_BeginColours(D3DCOLOR defaultColour, D3DCOLOR* pending, D3DFont_MarkupState* state) {
    state->default_colour = defaultColour;
    if (pending && *pending) {
        state->current = *pending;
        *pending = 0;
    } else {
        state->current = defaultColour;
    }
}

int D3DFont_WalkMarkup(const WCHAR* text, int32_t length, uint32_t flags, LONG lfHeight,
                       D3DFont_MarkupState* state, const D3DFont_MarkupHandlers& handlers) {
    auto on_text = [&](const GRAPHEME::SSEGMENT& s) {
        if (handlers.on_glyph)
            handlers.on_glyph(s);
        return true;
    };
    auto on_newline = [&](const GRAPHEME::SSEGMENT&) {
        if (handlers.on_newline)
            handlers.on_newline();
        return true;
    };
    auto on_tag = [&](int closer, const GRAPHEME::SSEGMENT& s) {
        const WCHAR* b = text + s.begin;
        const WCHAR* e = text + s.end;
        switch (closer) {
        case u']':
            state->current = D3DFont_ColourTag(b, e, state->default_colour, flags);
            state->icon_tint = D3DFont_IconTint(state->current, flags);
            break;
        case u'}':
            if (handlers.on_icon)
                handlers.on_icon(D3DFont_ParseHex(b, e));
            break;
        case u'>':
            state->rotating = D3DFont_RotationTag(b, e, lfHeight, &state->rotation);
            break;
        default:
            break;
        }
        return true;
    };
    return GRAPHEME::layout_segments(text, length, on_text, on_newline, D3DFont_MakeSelector(flags), on_tag);
}

WCHAR* D3DFont_CopySegments(WCHAR* buffer, size_t capacity, const WCHAR* begin, const WCHAR* end,
                            uint32_t flags) {
    if (!buffer || capacity == 0)
        return buffer;
    size_t used = 0;
    const size_t limit = capacity - 1;
    if (begin && end > begin) {
        auto copy = [&](const WCHAR* from, size_t n) {
            if (used >= limit)
                return false;
            n = std::min(n, limit - used);
            std::copy(from, from + n, buffer + used);
            used += n;
            return true;
        };
        GRAPHEME::layout_segments(
            begin, (int32_t)std::min<ptrdiff_t>(end - begin, INT32_MAX),
            [&](const GRAPHEME::SSEGMENT& s) { return copy(begin + s.begin, size_t(s.end - s.begin)); },
            [&](const GRAPHEME::SSEGMENT&) {
                static const WCHAR lf = u'\n';
                return copy(&lf, 1);
            },
            D3DFont_MakeSelector(flags), nullptr);
    }
    buffer[used] = 0;
    return buffer;
}

D3DFont_GlyphPlan D3DFont_PlanGlyph(const D3DFont_GlyphMetrics& m, const D3DFont::SGlyphKey& key) {
    D3DFont_GlyphPlan plan;
    auto atlasAdvance = [&]() -> float {
        if (!m.ascii_rects || !key.ascii)
            return 0;
        const RECT& r = m.ascii_rects[key.text[0] - 0x20];
        return float(r.right - r.left - 2);
    };
    const bool fromAtlas = m.ascii_texture && key.ascii;
    const D3DFont_GlyphSource cells = m.cells ? D3DFONT_GLYPH_CELLS : D3DFONT_GLYPH_NONE;
    if (m.flags & D3DFont::FLAG_PROPORTIONAL) {
        if (fromAtlas) {
            plan.source = D3DFONT_GLYPH_ATLAS;
            plan.advance = atlasAdvance();
        } else {
            plan.source = cells;
            plan.cell_advance = m.cells;
        }
        return plan;
    }
    const bool single = key.length == 1 && key.text[0] <= 0x80;
    if (single) {
        plan.source = fromAtlas ? D3DFONT_GLYPH_ATLAS : cells;
        plan.advance = (!key.ascii || m.charset != 0) ? float(m.cell_width) / 2 : atlasAdvance();
        return plan;
    }
    plan.source = m.charset != 0 ? cells : D3DFONT_GLYPH_NONE;
    plan.advance = float(m.cell_width);
    return plan;
}

SIZE D3DFont_MeasureText(const WCHAR* begin, const WCHAR* end, uint32_t flags, LONG lfHeight,
                         const std::function<D3DFont_Advance(const D3DFont::SGlyphKey&)>& advance,
                         int iconAdvance, int* lineCount) {
    SIZE size{0, 0};
    int lines = 1;
    if (begin && end > begin) {
        float penX = 0;
        bool counted = false;
        auto grow = [&](float extra) {
            size.cx = std::max<LONG>(size.cx, (LONG)(penX + extra));
            if (!counted) {
                size.cy += lfHeight;
                counted = true;
            }
        };
        D3DFont_MarkupState state;
        D3DFont_MarkupHandlers h;
        h.on_glyph = [&](const GRAPHEME::SSEGMENT& s) {
            D3DFont_Advance a = advance(D3DFont::MakeGlyphKey(begin + s.begin, s.end - s.begin));
            if (a.advance > 0)
                penX += a.advance;
            grow(a.extra);
        };
        h.on_newline = [&]() {
            penX = 0;
            counted = false;
            ++lines;
        };
        h.on_icon = [&](uint32_t) {
            if (!(flags & D3DFONT_MEASURE_ICONS) || iconAdvance < 0)
                return;
            penX += (float)iconAdvance;
            grow(0);
        };
        D3DFont_WalkMarkup(begin, (int32_t)std::min<ptrdiff_t>(end - begin, INT32_MAX), flags, lfHeight,
                           &state, h);
    }
    if (lineCount)
        *lineCount = lines;
    return size;
}

bool D3DFont_ClipQuad(float penX, float penY, const RECT& source, float scaleX, float scaleY,
                      const D3DFont_Rotation* rotation, const RECT& clip, D3DFont_Quad* out) {
    float x0 = penX, y0 = penY;
    float x1 = penX + float(source.right - source.left), y1 = penY + float(source.bottom - source.top);
    if (rotation) {
        x0 += rotation->dx, x1 += rotation->dx;
        y0 += rotation->dy, y1 += rotation->dy;
    }
    x1 = x0 + (x1 - x0) * scaleX;
    y1 = y0 + (y1 - y0) * scaleY;
    if (x0 >= float(clip.right) || y0 >= float(clip.bottom) || x1 <= float(clip.left) ||
        y1 <= float(clip.top))
        return false;
    D3DFont_Quad q{
        x0, y0, x1, y1, float(source.left), float(source.top), float(source.right), float(source.bottom)};
    if (q.x0 < float(clip.left)) {
        q.u0 += (float(clip.left) - q.x0) / scaleX;
        q.x0 = float(clip.left);
    }
    if (q.x1 > float(clip.right)) {
        q.u1 -= (q.x1 - float(clip.right)) / scaleX;
        q.x1 = float(clip.right);
    }
    if (q.y0 < float(clip.top)) {
        q.v0 += (float(clip.top) - q.y0) / scaleY;
        q.y0 = float(clip.top);
    }
    if (q.y1 > float(clip.bottom)) {
        q.v1 -= (q.y1 - float(clip.bottom)) / scaleY;
        q.y1 = float(clip.bottom);
    }
    if (scaleX == 1.0f && scaleY == 1.0f) {
        q.x0 = std::trunc(q.x0), q.y0 = std::trunc(q.y0);
        q.x1 = std::trunc(q.x1), q.y1 = std::trunc(q.y1);
    }
    *out = q;
    return true;
}

D3DFont_IconRect D3DFont_PlaceIcon(int cellWidth, int cellHeight, float penX, float penY, float offsetX,
                                   float offsetY, float scaleX, float scaleY) {
    const float s = (float)std::min(cellWidth, cellHeight);
    D3DFont_IconRect r;
    r.left = std::floor((float(cellWidth) - s) * 0.5f + penX + offsetX + 0.5f);
    r.top = std::floor((float(cellHeight) - s) * 0.5f + penY + offsetY + 0.5f);
    r.right = r.left + s * scaleX;
    r.bottom = r.top + s * scaleY;
    return r;
}
