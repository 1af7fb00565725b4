#include "ui/menu2/ItemText.h"

#include "qlib/LocalText.h"
#include "qlib/LocalizeInfo.h"
#include "ui/menu2/MenuLock.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace menu2 {

namespace {

struct pair_t {
    char16_t from, to;
};

std::mutex& PairsLock() {
    static std::mutex lock;
    return lock;
}

std::vector<pair_t>& Pairs(bool* made) {
    static std::vector<pair_t> pairs;
    static bool built = false;
    *made = built;
    built = true;
    return pairs;
}

// The marks are data (a translation's characters), compared as characters, never made into a pattern.
void BuildPairs(std::vector<pair_t>& pairs, const std::u16string& from, const std::u16string& to) {
    pairs.clear();
    for (size_t i = 0; i < std::min(from.size(), to.size()); ++i)
        pairs.push_back({from[i], to[i]});
}

const std::vector<pair_t>& CurrentPairs() {
    std::lock_guard<std::mutex> guard(PairsLock());
    bool made = false;
    std::vector<pair_t>& pairs = Pairs(&made);
    if (!made) {
        bool missingFrom = true, missingTo = true;
        const WCHAR* from = INTERNATIONAL::local_app.find(227, &missingFrom);
        const WCHAR* to = INTERNATIONAL::local_app.find(228, &missingTo);
        BuildPairs(pairs, from && !missingFrom ? std::u16string(from) : std::u16string(u"\u3001\u3002"),
                   to && !missingTo ? std::u16string(to) : std::u16string(u"\uFF64\uFF61"));
    }
    return pairs;
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == 0x3000 ||
           c == 0xA0;
}

} // namespace

void SetPunctuationPairs(const std::u16string& from, const std::u16string& to) {
    std::lock_guard<std::mutex> guard(PairsLock());
    bool made = false;
    BuildPairs(Pairs(&made), from, to);
}

std::u16string PunctuationMeasuredText(const std::u16string& text) {
    size_t last = text.size();
    while (last > 0 && IsBlank(text[last - 1]))
        --last;
    if (last == 0)
        return text;
    std::u16string out = text;
    for (const pair_t& p : CurrentPairs())
        if (text[last - 1] == p.from)
            out[last - 1] = p.to; // the last matching pair wins
    return out;
}

uint32_t TextShadowAlpha(uint32_t a) {
    static const double e = std::sqrt(std::sqrt(8.0)), f = 1.0 / std::sqrt(8.0);
    const double v = std::trunc(a * std::pow(a / 255.0, e) * f);
    return uint32_t(std::clamp(v, 0.0, 255.0));
}

void DrawTextShadowed(D3DFont& font, uint32_t workingFlags, int x, int y, D3DCOLOR textColor,
                      D3DCOLOR shadowColor, const WCHAR* begin, const WCHAR* end) {
    ITextEngine& engine = TextEngine();
    if (shadowColor != 0) {
        const uint32_t a = TextShadowAlpha(textColor >> 24);
        if (a != 0) {
            static const float table[8][2] = {{-0.92f, -0.38f}, {0.92f, -0.38f},  {-0.92f, 0.38f},
                                              {0.92f, 0.38f},   {-0.38f, -0.92f}, {0.38f, -0.92f},
                                              {-0.38f, 0.92f},  {0.38f, 0.92f}};
            const float k = std::max(0.0f, float(engine.PixelHeight(font)) / 24.0f);
            float offsets[8][2];
            for (int i = 0; i < 8; ++i) {
                offsets[i][0] = table[i][0] * k;
                offsets[i][1] = table[i][1] * k;
            }
            font.defaultColour = (shadowColor & 0xFFFFFF) | (a << 24);
            font.pendingColour = 0;
            font.drawFlags = (workingFlags & ~7u) | 0x900u;
            engine.Draw(font, x, y, begin, end, offsets, 8);
            font.drawFlags = workingFlags & ~7u;
        }
    }
    font.defaultColour = textColor;
    font.pendingColour = 0;
    engine.Draw(font, x, y, begin, end, nullptr, 0);
}

namespace {

// Measures the text as drawn and fits it into the target by the alignment flags: the layout's size fields
// stay the caller's, the rest is filled in.
void FitItemText(const SItemTextTarget& target, D3DFont& font, uint32_t working, const WCHAR* text,
                 const WCHAR* end, uint32_t align, STextLayoutCache& layout) {
    const uint32_t remembered = font.drawFlags;
    font.drawFlags = (working & ~7u) | 0x10000u;
    std::u16string measured(text, end);
    if (INTERNATIONAL::LocalizeInfoEx::instance().halfwidth && (target.itemFlags & 0x400))
        measured = PunctuationMeasuredText(measured);
    int lines = 1;
    const SIZE size = TextEngine().Measure(font, measured.data(), measured.data() + measured.size(), &lines);
    font.drawFlags = remembered;
    float sx = font.scaleX, sy = font.scaleY;
    float w = float(size.cx) * sx, h = float(size.cy) * sy;
    if ((align & kTextShrinkWidth) && target.width - 2 < w) {
        sx = (target.width - 2) / float(std::max<LONG>(1, size.cx));
        w = target.width - 2;
    }
    if ((align & kTextShrinkHeight) && target.height < h) {
        sy = target.height / float(std::max<LONG>(1, size.cy));
        h = target.height;
    }
    const uint32_t horizontal = align & 0x30000, vertical = align & 0x300000;
    layout.offsetX = horizontal == kTextCentre  ? (target.width - w) / 2
                     : horizontal == kTextRight ? target.width - w
                                                : 0.0f;
    layout.offsetY = vertical == kTextTop      ? 0.0f
                     : vertical == kTextBottom ? target.height - h
                                               : (target.height - h) / 2;
    layout.fittedScaleX = sx;
    layout.fittedScaleY = sy;
    layout.textWidth = w;
    layout.textHeight = h;
}

uint32_t WorkingFlags(const SItemTextTarget& target, const D3DFont& font) {
    return font.drawFlags | ((target.itemFlags & 0x800) ? 0x04000000u : 0u);
}

} // namespace

SItemTextPlacement PlaceItemText(const SItemTextTarget& target, D3DFont& font, const D3DXVECTOR2* offset,
                                 const WCHAR* text, int length, uint32_t align) {
    const float ox = offset ? offset->x : 0.0f, oy = offset ? offset->y : 0.0f;
    if (!text)
        return {target.x + ox, target.y + oy, 0, 0};
    const size_t n = length < 0 ? std::char_traits<char16_t>::length(text) : size_t(length);
    STextLayoutCache layout;
    FitItemText(target, font, WorkingFlags(target, font), text, text + n, align, layout);
    if (align == kTextTop)
        // Drawn at the corner, unfitted.
        return {std::trunc(target.x + ox + 0.5f), std::trunc(target.y + oy + 0.5f), layout.textWidth,
                layout.textHeight, font.scaleX};
    return {std::trunc(target.x + layout.offsetX + ox + 0.5f),
            std::trunc(target.y + layout.offsetY + oy + 0.5f), layout.textWidth, layout.textHeight,
            layout.fittedScaleX};
}

void DrawItemText(const SItemTextTarget& target, D3DFont& font, D3DCOLOR textColor, D3DCOLOR shadowColor,
                  const D3DXVECTOR2* offset, const WCHAR* text, int length, uint32_t align,
                  STextLayoutCache* cache) {
    if (!text)
        return;
    const size_t n = length < 0 ? std::char_traits<char16_t>::length(text) : size_t(length);
    if (n == 0 || (textColor >> 24) == 0)
        return;
    const WCHAR* end = text + n;
    const uint32_t remembered = font.drawFlags;
    const uint32_t working = WorkingFlags(target, font);
    const float ox = offset ? offset->x : 0.0f, oy = offset ? offset->y : 0.0f;
    if (!cache || align == kTextTop) {
        font.drawFlags = working & ~7u;
        DrawTextShadowed(font, working, int(std::trunc(target.x + ox + 0.5f)),
                         int(std::trunc(target.y + oy + 0.5f)), textColor, shadowColor, text, end);
        font.drawFlags = remembered & ~7u;
        return;
    }
    const bool same = cache->revision == target.revision && cache->font == &font &&
                      cache->width == target.width && cache->height == target.height &&
                      cache->fontScaleX == font.scaleX && cache->fontScaleY == font.scaleY;
    if (!same) {
        cache->revision = target.revision;
        cache->font = &font;
        cache->width = target.width;
        cache->height = target.height;
        cache->fontScaleX = font.scaleX;
        cache->fontScaleY = font.scaleY;
        FitItemText(target, font, working, text, end, align, *cache);
    }
    font.drawFlags = working & ~7u;
    const float savedX = font.scaleX, savedY = font.scaleY;
    font.scaleX = cache->fittedScaleX;
    font.scaleY = cache->fittedScaleY;
    DrawTextShadowed(font, working, int(std::trunc(target.x + cache->offsetX + ox + 0.5f)),
                     int(std::trunc(target.y + cache->offsetY + oy + 0.5f)), textColor, shadowColor, text,
                     end);
    font.scaleX = savedX;
    font.scaleY = savedY;
    font.drawFlags = remembered & ~7u;
}

} // namespace menu2
