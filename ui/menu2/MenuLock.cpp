#include "ui/menu2/MenuLock.h"

#include <cmath>
#include <cstdlib>

namespace menu2 {

CriticalSection& GetCriticalSection() {
    static CriticalSection* section = new CriticalSection;
    return *section;
}

float Round(float x) {
    return x >= 0 ? std::trunc(x + 0.5f) : std::trunc(x - 0.5f);
}

D3DXVECTOR2 RoundPoint(float x, float y) {
    return D3DXVECTOR2(Round(x), Round(y));
}

namespace {

CriticalSection& FontCreationLock() {
    static CriticalSection* section = new CriticalSection;
    return *section;
}

ITextEngine g_defaultEngine;
ITextEngine* g_engine = &g_defaultEngine;

} // namespace

const INTERNATIONAL::font_set* GetFontSet(int32_t number) {
    using namespace INTERNATIONAL;
    switch (number) {
    case 0:
        return &default_font();
    case 2:
        return &proportional_font();
    case 3:
        return &traditional_font();
    case 4:
        return &interface_font_m();
    case 5:
        return &condensed_font();
    case 6:
        return &monospace_font();
    case 7:
        return &console_font();
    case 8:
        return &interface_font_p();
    default:
        return &message_font();
    }
}

INTERNATIONAL::font_description FontDescriptionFor(const SFontStyle& style) {
    const INTERNATIONAL::font_set* set = GetFontSet(style.fontSet);
    const int variant = 2 * (style.variant2 ? 0 : 1) + (style.variant1 ? 1 : 0);
    INTERNATIONAL::font_description d = set->records[variant];
    d.logfont.lfHeight = style.size;
    d.flags = (d.flags & 0x3u) | DWORD(style.extraFlags);
    return d;
}

std::shared_ptr<D3DFont> GetFont(const SFontStyle& style) {
    CriticalSectionLock lock(FontCreationLock());
    return TextEngine().CreateFont(FontDescriptionFor(style), style.textureSize, style.icons);
}

std::shared_ptr<D3DFont> ITextEngine::CreateFont(const INTERNATIONAL::font_description& description,
                                                 int textureSize,
                                                 const std::shared_ptr<D3DFont_UserIcon>& icons) {
    D3DFont* font = nullptr;
    HRESULT hr = D3DFont::CreateInstance(description, textureSize, &font);
    if (FAILED(hr)) {
        if (font)
            font->Release();
        return {};
    }
    if (!font)
        return {};
    if (icons)
        font->icons = icons;
    return std::shared_ptr<D3DFont>(font, smart_ptr::t_releaser_t<D3DFont>());
}

SIZE ITextEngine::Measure(D3DFont& font, const WCHAR* begin, const WCHAR* end, int* lineCount) {
    SIZE size{0, 0};
    D3DFont::GetTextExtent(font.shared(), &size, begin, end, font.drawFlags, lineCount, font.icons);
    return size;
}

HRESULT ITextEngine::Draw(D3DFont& font, int x, int y, const WCHAR* begin, const WCHAR* end,
                          const float (*offsets)[2], int offsetCount) {
    return font.Draw(x, y, begin, end, offsets, offsetCount);
}

int ITextEngine::PixelHeight(D3DFont& font) {
    return font.shared() ? std::abs(int(font.shared()->lf.lfHeight)) : 0;
}

void SetTextEngine(ITextEngine* engine) {
    g_engine = engine ? engine : &g_defaultEngine;
}

ITextEngine& TextEngine() {
    return *g_engine;
}

} // namespace menu2
