// What the GTK view draws beside the controls themselves: the icons, the registered bitmaps, a window's menu
// bar and the colours a dialog answers for its controls; and the polling of the toolkit for modeless windows.
#include "platform/dialog/DialogGtkWidgets.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/user/Menu.h"
#include "platform/user/UserInternal.h"

#include <gtk/gtk.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace platform::dialog {

GdkPixbuf* ProgramIcon(int size) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(s);
    double r = size / 2.0;
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, size, size);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.35, 0.22, 0.62);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.12, 0.45, 0.70);
    cairo_arc(cr, r, r, r - 1, 0, 2 * M_PI);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, std::max(2.0, size / 10.0));
    cairo_move_to(cr, size * 0.28, size * 0.28);
    cairo_line_to(cr, size * 0.5, size * 0.74);
    cairo_line_to(cr, size * 0.72, size * 0.28);
    cairo_stroke(cr);
    cairo_destroy(cr);
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(s, 0, 0, size, size);
    cairo_surface_destroy(s);
    return pixbuf;
}

std::string CssColour(COLORREF c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", (unsigned)(c & 0xFF), (unsigned)((c >> 8) & 0xFF),
                  (unsigned)((c >> 16) & 0xFF));
    return text;
}

void ApplyControlColours(Win* w, Widgets* v) {
    if (!v->main || (w->kind != Kind::Edit && w->kind != Kind::Static))
        return;
    Win* d = Find(w->parent);
    if (!d || d->kind != Kind::Dialog)
        return;
    // Read-only and disabled edits ask as statics do.
    const UINT msg =
        w->kind == Kind::Edit && !w->readOnly && w->enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC;
    HDC dc = GetDC(w->handle);
    const HBRUSH brush = (HBRUSH)SendMessageW(d->handle, msg, (WPARAM)dc, (LPARAM)w->handle);
    LOGBRUSH lb{};
    std::string css;
    if (brush && GetObjectW(brush, sizeof lb, &lb) == (int)sizeof lb) {
        const std::string text = CssColour(GetTextColor(dc));
        const std::string back = CssColour(lb.lbColor);
        css = "textview text, textview, entry, label { color: " + text + "; background-color: " + back +
              "; caret-color: " + text + "; }";
    }
    ReleaseDC(w->handle, dc);
    if (css.empty() && !v->colourCss)
        return;
    ApplyCss(v->main, &v->colourCss, css);
}

GdkPixbuf* IconPicture(int id, int size) {
    std::vector<uint32_t> argb((size_t)size * size);
    if (!platform::user::DrawIconPixels(id, size, argb.data()))
        return nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
    guchar* rows = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const uint32_t c = argb[(size_t)y * size + x];
            guchar* p = rows + (size_t)y * stride + (size_t)x * 4;
            p[0] = (guchar)(c >> 16), p[1] = (guchar)(c >> 8), p[2] = (guchar)c, p[3] = (guchar)(c >> 24);
        }
    return pixbuf;
}

namespace {

int g_modelessWindows = 0;

void DialogGtkDecorPollToolkit() {
    for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

void OnMenuItem(GtkMenuItem* item, gpointer data) {
    const UINT id = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), "command"));
    if (Win* w = FromData(data); w && id)
        PostMessageW(w->handle, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

} // namespace

void FillMenuShell(GtkWidget* shell, HMENU menu, Win* w) {
    MenuItemView item;
    for (int i = 0; GetMenuItemView(menu, i, &item); ++i) {
        GtkWidget* entry = nullptr;
        if (item.flags & MF_SEPARATOR) {
            entry = gtk_separator_menu_item_new();
        } else {
            std::u16string text = item.text;
            if (size_t tab = text.find(u'\t'); tab != std::u16string::npos)
                text.resize(tab);
            std::string label;
            for (char c : Utf8(text))
                label += c == '&' ? '_' : c;
            entry = gtk_menu_item_new_with_mnemonic(label.c_str());
            if (item.subMenu) {
                GtkWidget* sub = gtk_menu_new();
                FillMenuShell(sub, item.subMenu, w);
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(entry), sub);
            } else {
                g_object_set_data(G_OBJECT(entry), "command", GUINT_TO_POINTER(item.id));
                g_signal_connect(entry, "activate", G_CALLBACK(OnMenuItem), H(w));
            }
            if (item.flags & MF_GRAYED)
                gtk_widget_set_sensitive(entry, FALSE);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(shell), entry);
    }
}

GdkPixbuf* BitmapPicture(const BitmapResource& b, int width, int height) {
    GdkPixbuf* full = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, b.width, b.height);
    guchar* rows = gdk_pixbuf_get_pixels(full);
    const int stride = gdk_pixbuf_get_rowstride(full);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const uint32_t c = b.argb[(size_t)y * b.width + x];
            guchar* p = rows + (size_t)y * stride + (size_t)x * 4;
            p[0] = (guchar)(c >> 16), p[1] = (guchar)(c >> 8), p[2] = (guchar)c, p[3] = (guchar)(c >> 24);
        }
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(full, width, height, GDK_INTERP_BILINEAR);
    if (!scaled)
        return full;
    g_object_unref(full);
    return scaled;
}

void ModelessWindowOpened() {
    if (g_modelessWindows++ == 0)
        platform::user::AddEventPoller(DialogGtkDecorPollToolkit);
}

void ModelessWindowClosed() {
    if (--g_modelessWindows == 0)
        platform::user::RemoveEventPoller(DialogGtkDecorPollToolkit);
}

} // namespace platform::dialog
