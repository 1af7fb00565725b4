// Text measuring for dialogs (GetTextExtentPoint32) and the font dialog (ChooseFontW) with the program's
// filter; the desktop module measures with Pango and shows GTK's font chooser.
#include "platform/dialog/DesktopModule.h"
#include "platform/win32/codepage.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

FontChooserFilter g_fontChooserFilter = nullptr;
void* g_fontChooserFilterData = nullptr;

} // namespace

using namespace platform::dialog;

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size) {
    if (!size || count < 0 || (!text && count > 0))
        return FALSE;
    const DesktopApi* desktop = Desktop();
    if (!desktop)
        return FALSE;
    LOGFONTW lf{};
    HGDIOBJ font = hdc ? GetCurrentObject(hdc, OBJ_FONT) : nullptr;
    bool haveFont = font && GetObjectW(font, sizeof lf, &lf) == (int)sizeof lf;
    *size = desktop->measureText(haveFont ? &lf : nullptr, std::u16string(text ? text : u"", (size_t)count));
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, SIZE* size) {
    if (!size || count < 0 || (!text && count > 0))
        return FALSE;
    std::u16string wide;
    if (count > 0) {
        int n = MultiByteToWideChar(CP_ACP, 0, text, count, nullptr, 0);
        wide.resize((size_t)std::max(n, 0));
        if (n > 0)
            MultiByteToWideChar(CP_ACP, 0, text, count, wide.data(), n);
    }
    return GetTextExtentPoint32W(hdc, wide.c_str(), (int)wide.size(), size);
}

bool FontFamilyScalable(const char* family) {
    if (!family || !*family)
        return false;
    static std::map<std::string, bool> known;
    if (auto it = known.find(family); it != known.end())
        return it->second;
    FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, (const FcChar8*)family, FC_SCALABLE,
                                        FcTypeBool, FcTrue, (char*)nullptr);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, (char*)nullptr);
    FcFontSet* set = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    const bool scalable = set && set->nfont > 0;
    if (set)
        FcFontSetDestroy(set);
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    known[family] = scalable;
    return scalable;
}

void SetFontChooserFilter(FontChooserFilter filter, void* data) {
    g_fontChooserFilter = filter;
    g_fontChooserFilterData = data;
}

BOOL ChooseFontW(CHOOSEFONTW* choose) {
    if (!choose || !choose->lpLogFont || !GtkView())
        return FALSE;
    return Desktop()->chooseFont(choose, g_fontChooserFilter, g_fontChooserFilterData);
}
