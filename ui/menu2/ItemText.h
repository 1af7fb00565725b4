// The one way menu items write their texts: placed in the item's rectangle by alignment flags, shrunk to fit
// when asked, with the measured layout cached per item, a soft shadow ring before the text, and (for
// languages that ask for it) a trailing full-width comma or full stop measured as its half-width form.
#pragma once

#include "app/D3DFont.h"
#include "platform/d3dx9/d3dx9math.h"

#include <string>

namespace menu2 {

// What the text needs of the item being drawn: its flag word, its revision and its rectangle.
struct SItemTextTarget {
    uint32_t itemFlags = 0;
    int32_t revision = 0;
    float x = 0, y = 0, width = 0, height = 0;
};

struct STextLayoutCache {
    int32_t revision = 0;
    const D3DFont* font = nullptr;
    float width = 0, height = 0, fontScaleX = 1, fontScaleY = 1;
    float fittedScaleX = 1, fittedScaleY = 1;
    float offsetX = 0, offsetY = 0;
    // The text's size as drawn (after any shrinking).
    float textWidth = 0, textHeight = 0;
};

// Where DrawItemText puts a text: the left and top of the drawn text, its drawn size and its horizontal
// scale (below 1 when it was shrunk to fit).
struct SItemTextPlacement {
    float x = 0, y = 0, width = 0, height = 0, scaleX = 1;
};

// Alignment flags.
constexpr uint32_t kTextShrinkWidth = 0x1000, kTextShrinkHeight = 0x2000, kTextCentre = 0x10000,
                   kTextRight = 0x20000, kTextTop = 0x100000, kTextBottom = 0x200000;

void DrawItemText(const SItemTextTarget& target, D3DFont& font, D3DCOLOR textColor, D3DCOLOR shadowColor,
                  const D3DXVECTOR2* offset, const WCHAR* text, int length, uint32_t align,
                  STextLayoutCache* cache);
// The place DrawItemText gives the text with the same arguments (the colours aside), without drawing it.
SItemTextPlacement PlaceItemText(const SItemTextTarget& target, D3DFont& font, const D3DXVECTOR2* offset,
                                 const WCHAR* text, int length, uint32_t align);
// The shadow ring (when the shadow colour is not 0) and the text at a pixel position, with the working flags.
void DrawTextShadowed(D3DFont& font, uint32_t workingFlags, int x, int y, D3DCOLOR textColor,
                      D3DCOLOR shadowColor, const WCHAR* begin, const WCHAR* end);
// The shadow's alpha byte for a text alpha byte.
uint32_t TextShadowAlpha(uint32_t textAlpha);
// The text as measured for trailing punctuation: when it ends with one of the full-width marks (then only
// white space), that mark is replaced by its half-width partner; otherwise the text unchanged.
std::u16string PunctuationMeasuredText(const std::u16string& text);
// Pairs the marks of `from` with those of `to` (up to the shorter); for tests and the first use.
void SetPunctuationPairs(const std::u16string& from, const std::u16string& to);

} // namespace menu2
