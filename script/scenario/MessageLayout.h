// Story text on its way to the screen: global word references expanded, lines broken by grapheme segments
// under the language's rules and the inline markup (ruby, colour, brackets), glyphs drawn into the window's
// text texture at once or as timed glyph events the scenario player fires frame by frame; measuring for
// _GetMsgLength.
#pragma once

#include "platform/windows.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class D3DFont;

namespace scenario {

// The colour state a layout carries through a text's colour tags.
struct LayoutColourState {
    DWORD base = 0xFFFFFFFF;
    DWORD current = 0xFFFFFFFF;
};

using GlyphCallback = void (*)(int x, int y, D3DFont* font, DWORD colour, LayoutColourState* state,
                               const char16_t* text, int length);

struct GlyphEvent {
    double time; // -1 once fired; pending while >= 0
    GlyphCallback callback;
    int x, y;
    D3DFont* font; // one reference, dropped after firing
    DWORD colour;
    LayoutColourState* state;
    std::u16string text;
};

extern std::vector<GlyphEvent> glyphEvents;
extern double glyphTime;
extern double textDrawTime;   // per-glyph interval of _SetTextDrawTime; negative = unset
extern int32_t textColumns;   // line length in standard characters, 28 by default
extern POINT textDrawPoint;   // x 0x7FFFFFFF = unset
extern uint32_t pageAutoWait; // automatic-mode wait of the page (ms)
extern bool textUnread;

// Seconds per grapheme for a text speed (clamped to 12).
double RevealIntervalForSpeed(int speed);
// The interval in force: textDrawTime when set, else the table value of the setting "TextSpeed".
double RevealInterval();

std::u16string GetGlobalWord(int no);
// Replaces "#" and the decimal number after it by the global word of that number.
std::u16string ExpandGlobalWords(const char16_t* text);
// The plain text: line breaks as "\n", a ruby tag's base only.
std::u16string StripMarkup(const char16_t* text);
// mode 1: bytes of the plain text in the ANSI code page; 2: grapheme count; other: UTF-16 units.
int MessageLength(const char16_t* text, int length, int mode);

// Makes sure the current window has its text texture and planes; false when they cannot be made.
bool PrepareMessageTexture();
void BeginTextPiece(bool& newPage);
// Lays out one piece of text in the current window.
bool ShowMessageText(const char16_t* text, bool& newPage, D3DFont* font);

// How the layout measures text; made from a font for the real layout, from fixed figures in tests.
struct LayoutMetrics {
    std::function<int(const char16_t* text, int length)> width;
    int height = 0;
    int charWidth = 0;    // the font's character width, 0 when it has none
    uint32_t options = 0; // the font's option bits (bit 25 rotation tags, bit 26 no tags)
    int baseline = 0;     // offset of the baseline below the glyph top
};
LayoutMetrics MetricsOf(D3DFont* font);

bool LayoutMessageText(int x, int y, int lineAdvance, const char16_t* text, DWORD colour,
                       GlyphCallback callback, D3DFont* font, bool animate, int& lines, int& glyphs);
// The engine, over given metrics (the font is only handed to the callback). With `carried`, the text starts
// in its current colour (when not 0) and the colour in force at the end is handed back, so a colour tag runs
// on into the next text laid out with the same state ("[]" still returns to `colour`).
bool LayoutMessageText(int x, int y, int lineAdvance, const char16_t* text, DWORD colour,
                       GlyphCallback callback, D3DFont* font, const LayoutMetrics& metrics, bool animate,
                       int& lines, int& glyphs, LayoutColourState* carried = nullptr);

// Draws glyphs into the current window's text texture: silver masks in the upper half, colours below.
void DrawGlyph(int x, int y, D3DFont* font, DWORD colour, LayoutColourState* state, const char16_t* text,
               int length);
void AddGlyphEvent(GlyphCallback callback, int x, int y, D3DFont* font, DWORD colour,
                   LayoutColourState* state, const std::u16string& text, bool advance, int cursorCount);

// Fires every pending event whose time has come (the text reveal of the scenario player's frame).
void FireDueGlyphEvents(double clock);

} // namespace scenario
