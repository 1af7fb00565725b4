// Inline markup of drawn text: draw flags, the tag selector, colour, icon and rotation tags, the walk that
// drawing and measuring share, extents, glyph-quad clipping and icon placement.
#pragma once

#include "app/D3DFont.h"
#include "qlib/Grapheme.h"

#include <cstdint>
#include <functional>

// Draw flags.
enum : uint32_t {
    D3DFONT_IGNORE_COLOUR_TAGS = 0x100, // every colour tag restores the default colour
    D3DFONT_HIDE_ICONS = 0x200,         // icons take their space but are not drawn
    D3DFONT_ICONS_AT_OFFSETS = 0x400,   // icons are drawn at every offset, else once at the pen
    D3DFONT_GREY_ICON_TINT = 0x800,     // icons tinted with the text colour's lightness, else white
    D3DFONT_MEASURE_ICONS = 0x10000,    // icon tags count in measured extents
    D3DFONT_ROTATION_TAGS = 0x2000000,  // angle brackets open rotation tags
    D3DFONT_NO_TAGS = 0x4000000,        // brackets and braces are plain text
};

// Closing character of the tag that ch opens under the draw flags, or 0.
int D3DFont_QualifySelector(uint32_t flags, int ch);
GRAPHEME::tag_selector D3DFont_MakeSelector(uint32_t flags);

// Hexadecimal number made of the digits up to the first other character (0 when there is none).
uint32_t D3DFont_ParseHex(const WCHAR* begin, const WCHAR* end);

// Colour after a colour tag with the given content.
D3DCOLOR D3DFont_ColourTag(const WCHAR* begin, const WCHAR* end, D3DCOLOR defaultColour, uint32_t flags);
// Tint of icons drawn in text of colour c.
D3DCOLOR D3DFont_IconTint(D3DCOLOR c, uint32_t flags);

struct D3DFont_Rotation {
    float angle = 0; // radians
    float dx = 0, dy = 0;
};
// Reads a rotation tag ("a", "a:y" or "a:x,y"; offsets in percent of the height). False for an empty tag,
// which turns the rotation off.
bool D3DFont_RotationTag(const WCHAR* begin, const WCHAR* end, LONG lfHeight, D3DFont_Rotation* out);

// Colour and rotation state of one walk over a text.
struct D3DFont_MarkupState {
    D3DCOLOR default_colour = 0xFFFFFFFF;
    D3DCOLOR current = 0xFFFFFFFF;
    D3DCOLOR icon_tint = 0xFFFFFFFF;
    D3DFont_Rotation rotation;
    bool rotating = false;
};

// Picks the colour of a draw: the pending colour once (then cleared), else the default colour.
void D3DFont_BeginColours(D3DCOLOR defaultColour, D3DCOLOR* pending, D3DFont_MarkupState* state);

struct D3DFont_MarkupHandlers {
    std::function<void(const GRAPHEME::SSEGMENT&)> on_glyph;
    std::function<void()> on_newline;
    std::function<void(uint32_t index)> on_icon;
};
// Walks text[0, length) and applies colour and rotation tags to the state; glyphs, line breaks and icon
// tags go to the handlers. Returns the result of GRAPHEME::layout_segments.
int D3DFont_WalkMarkup(const WCHAR* text, int32_t length, uint32_t flags, LONG lfHeight,
                       D3DFont_MarkupState* state, const D3DFont_MarkupHandlers& handlers);

// Copies the text without its tags (line breaks as LF) into buffer, at most capacity - 1 units and a NUL.
WCHAR* D3DFont_CopySegments(WCHAR* buffer, size_t capacity, const WCHAR* begin, const WCHAR* end,
                            uint32_t flags);

// What a font knows for placing one grapheme.
struct D3DFont_GlyphMetrics {
    uint32_t flags = 0;         // description flags (bits 0 and 1)
    bool ascii_texture = false; // the atlas exists
    bool cells = false;         // glyph cells exist
    BYTE charset = 0;           // lfCharSet
    int cell_width = 0;
    const RECT* ascii_rects = nullptr; // 95 rectangles, U+0020 first
};

enum D3DFont_GlyphSource { D3DFONT_GLYPH_NONE, D3DFONT_GLYPH_ATLAS, D3DFONT_GLYPH_CELLS };

struct D3DFont_GlyphPlan {
    D3DFont_GlyphSource source = D3DFONT_GLYPH_NONE;
    float advance = 0;         // unscaled
    bool cell_advance = false; // the advance is the cell's own (known after the cell is found)
};
// Where a grapheme is drawn from and how far it moves the pen.
D3DFont_GlyphPlan D3DFont_PlanGlyph(const D3DFont_GlyphMetrics& m, const D3DFont::SGlyphKey& key);

// Measures text like D3DFont::GetTextExtent. advance gives a grapheme's advance and its extra width.
// iconAdvance: the width an icon tag takes, or a negative number when icon tags are not counted.
struct D3DFont_Advance {
    float advance;
    float extra;
};
SIZE D3DFont_MeasureText(const WCHAR* begin, const WCHAR* end, uint32_t flags, LONG lfHeight,
                         const std::function<D3DFont_Advance(const D3DFont::SGlyphKey&)>& advance,
                         int iconAdvance, int* lineCount);

// A glyph quad in screen pixels with its source rectangle in texels.
struct D3DFont_Quad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};
// Destination of a glyph at the pen, scaled, moved by the rotation's offsets, clipped (the source edge
// moves with a cut edge) and snapped to whole pixels when unscaled. False when wholly outside the clip.
bool D3DFont_ClipQuad(float penX, float penY, const RECT& source, float scaleX, float scaleY,
                      const D3DFont_Rotation* rotation, const RECT& clip, D3DFont_Quad* out);

struct D3DFont_IconRect {
    float left, top, right, bottom;
};
// Where an icon tag draws its icon for one offset.
D3DFont_IconRect D3DFont_PlaceIcon(int cellWidth, int cellHeight, float penX, float penY, float offsetX,
                                   float offsetY, float scaleX, float scaleY);
