// The menu framework's shared services: the menu lock that guards every menu registry, the rounding
// functions, and the text fonts (localised font sets, fonts made from a text style, and the text engine
// through which menus and font texts measure and draw).
#pragma once

#include "app/D3DFont.h"
#include "platform/d3dx9/d3dx9math.h"
#include "qlib/FontDesc.h"
#include "qlib/Lock.h"

#include <memory>

namespace menu2 {

// The recursive lock of the widget and advance registries, made on first use.
CriticalSection& GetCriticalSection();

// Rounds half away from zero.
float Round(float x);
D3DXVECTOR2 RoundPoint(float x, float y);

// A text style: which localised font set, which of its four descriptions, and at which size.
struct SFontStyle {
    int32_t size = 20;     // the font height written into the description
    int32_t fontSet = 1;   // 0..8 (see GetFontSet); other numbers use the message set
    bool variant1 = false; // with variant2 chooses description 2 x !variant2 + variant1
    bool variant2 = false;
    std::shared_ptr<D3DFont_UserIcon> icons; // the font's icon sheet; empty for the global one
    int32_t extraFlags = 0;                  // merged into the description's flags word
    int32_t textureSize = 0;                 // glyph texture side; 0 chooses from the height
};

// The localised font set of a number: 0 Latin (Arial 400); 1 and any number outside 0..8 the message
// set; 2, 3 and 5 the sets of the language's first (proportional), third (traditional) and second
// (condensed) face lists; 4 the interface set; 6, 7, 8 the monospace, console and interface-p sets.
const INTERNATIONAL::font_set* GetFontSet(int32_t number);
// The description a style chooses, with its size and flags applied.
INTERNATIONAL::font_description FontDescriptionFor(const SFontStyle& style);
// A new font for the style (nothing is cached), or empty when it could not be made.
std::shared_ptr<D3DFont> GetFont(const SFontStyle& style);

// How fonts are made, texts measured and drawn. The program uses D3DFont; layout tests install an engine with
// fixed advances, since glyph metrics come from the installed faces.
class ITextEngine {
  public:
    virtual ~ITextEngine() = default;
    // A font for the description; empty on failure.
    virtual std::shared_ptr<D3DFont> CreateFont(const INTERNATIONAL::font_description& description,
                                                int textureSize,
                                                const std::shared_ptr<D3DFont_UserIcon>& icons);
    // The size of the text at scale 1 with the font's current flags and icon sheet.
    virtual SIZE Measure(D3DFont& font, const WCHAR* begin, const WCHAR* end, int* lineCount);
    // Draws with the font's current flags, colour and icon sheet, once at each offset.
    virtual HRESULT Draw(D3DFont& font, int x, int y, const WCHAR* begin, const WCHAR* end,
                         const float (*offsets)[2], int offsetCount);
    // The pixel height of the font's glyphs.
    virtual int PixelHeight(D3DFont& font);
};
void SetTextEngine(ITextEngine* engine); // null restores the program's engine
ITextEngine& TextEngine();

} // namespace menu2
