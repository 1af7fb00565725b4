// The desktop module's text: measuring with Pango, and GTK's font chooser with the program's filter.
#include "platform/dialog/DialogGtkWidgets.h"
#include "platform/win32/codepage.h"
#include "platform/win32/wstring.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace platform::dialog {

namespace {

FontChooserFilter g_filter = nullptr;
void* g_filterData = nullptr;
DWORD g_chooserFlags = 0;

PangoFontDescription* Describe(const LOGFONTW* font) {
    PangoFontDescription* d = pango_font_description_new();
    if (font) {
        std::u16string face(font->lfFaceName, std::find(font->lfFaceName, font->lfFaceName + 32, u'\0'));
        pango_font_description_set_family(
            d, (Utf16ToUtf8(face) + ",Noto Sans CJK JP,DejaVu Sans,sans-serif").c_str());
        double px = font->lfHeight < 0 ? -font->lfHeight : font->lfHeight > 0 ? font->lfHeight * 0.8 : 12.0;
        pango_font_description_set_absolute_size(d, px * PANGO_SCALE);
        pango_font_description_set_weight(d, font->lfWeight >= 600 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        if (font->lfItalic)
            pango_font_description_set_style(d, PANGO_STYLE_ITALIC);
    } else {
        pango_font_description_set_family(d, "Segoe UI,Noto Sans CJK JP,DejaVu Sans,sans-serif");
        pango_font_description_set_absolute_size(d, kDialogPointSize * 96.0 / 72.0 * PANGO_SCALE);
    }
    return d;
}

// Services the program's timers and messages while GTK runs a loop of its own (the font chooser).
gboolean PumpProgram(gpointer) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            PostQuitMessage((int)m.wParam);
            break;
        }
        bool input = (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
                     (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) || m.message == WM_INPUT;
        if (input && !Find(m.hwnd))
            continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return G_SOURCE_CONTINUE;
}

gboolean FilterFace(const PangoFontFamily* family, const PangoFontFace* face, gpointer) {
    if ((g_chooserFlags & (CF_SCALABLEONLY | CF_TTONLY)) &&
        !FontFamilyScalable(pango_font_family_get_name(const_cast<PangoFontFamily*>(family))))
        return FALSE;
    if (!g_filter)
        return TRUE;
    PangoFontDescription* d = pango_font_face_describe(const_cast<PangoFontFace*>(face));
    bool slanted = pango_font_description_get_style(d) != PANGO_STYLE_NORMAL;
    pango_font_description_free(d);
    return g_filter(pango_font_family_get_name(const_cast<PangoFontFamily*>(family)), slanted, g_filterData)
               ? TRUE
               : FALSE;
}

} // namespace

SIZE PangoMeasureText(const LOGFONTW* font, const std::u16string& text) {
    static PangoContext* context = [] {
        PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
        pango_cairo_context_set_resolution(c, 96.0);
        return c;
    }();
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* d = Describe(font);
    pango_layout_set_font_description(layout, d);
    std::string utf8 = Utf16ToUtf8(text);
    pango_layout_set_text(layout, utf8.c_str(), (int)utf8.size());
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    pango_font_description_free(d);
    g_object_unref(layout);
    return SIZE{w, h};
}
BOOL GtkChooseFont(CHOOSEFONTW* choose, FontChooserFilter filter, void* filterData) {
    if (!choose || !choose->lpLogFont || !StartGtkView())
        return FALSE;
    GtkWidget* dialog = gtk_font_chooser_dialog_new(nullptr, nullptr);
    g_chooserFlags = choose->Flags;
    g_filter = filter;
    g_filterData = filterData;
    gtk_font_chooser_set_filter_func(GTK_FONT_CHOOSER(dialog), FilterFace, nullptr, nullptr);
    if (choose->Flags & CF_NOSIZESEL)
        gtk_font_chooser_set_level(
            GTK_FONT_CHOOSER(dialog),
            (GtkFontChooserLevel)(GTK_FONT_CHOOSER_LEVEL_FAMILY | GTK_FONT_CHOOSER_LEVEL_STYLE));
    LOGFONTW& lf = *choose->lpLogFont;
    if (choose->Flags & CF_INITTOLOGFONTSTRUCT) {
        std::u16string face(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + 32, u'\0'));
        double pt = (lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight) * 72.0 / 96.0;
        std::string desc = Utf16ToUtf8(face) + (lf.lfWeight >= 600 ? " Bold" : "") +
                           (lf.lfItalic ? " Italic" : "") + " " +
                           std::to_string((int)std::lround(pt > 0 ? pt : 12));
        gtk_font_chooser_set_font(GTK_FONT_CHOOSER(dialog), desc.c_str());
    }
    guint pump = g_timeout_add(10, PumpProgram, nullptr);
    gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    g_source_remove(pump);
    BOOL chosen = FALSE;
    if (response == GTK_RESPONSE_OK) {
        if (PangoFontDescription* d = gtk_font_chooser_get_font_desc(GTK_FONT_CHOOSER(dialog))) {
            std::u16string family =
                Utf8ToUtf16(pango_font_description_get_family(d) ? pango_font_description_get_family(d) : "");
            std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), u'\0');
            std::copy_n(family.begin(), std::min<size_t>(family.size(), 31), lf.lfFaceName);
            double size = pango_font_description_get_size(d) / (double)PANGO_SCALE;
            if (pango_font_description_get_size_is_absolute(d))
                size = size * 72.0 / 96.0;
            lf.lfHeight = -(LONG)std::lround(size * 96.0 / 72.0);
            lf.lfWeight = pango_font_description_get_weight(d) >= PANGO_WEIGHT_SEMIBOLD ? FW_BOLD : FW_NORMAL;
            lf.lfItalic = pango_font_description_get_style(d) != PANGO_STYLE_NORMAL ? 1 : 0;
            choose->iPointSize = (INT)std::lround(size * 10);
            pango_font_description_free(d);
            chosen = TRUE;
        }
    }
    gtk_widget_destroy(dialog);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return chosen;
}

} // namespace platform::dialog
