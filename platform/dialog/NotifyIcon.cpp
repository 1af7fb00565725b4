// The desktop module's notification-area icon: an indicator of libayatana-appindicator.
#include "platform/dialog/DialogGtkWidgets.h"
#include "platform/user/Menu.h"
#include "platform/user/UserInternal.h"
#include "platform/user/shellapi.h"
#include "platform/win32/wstring.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace platform::user;

struct Item {
    UINT id = 0;
    bool separator = false;
    std::string label;
};

struct Icon {
    HWND hwnd = nullptr;
    UINT id = 0;
    UINT callback = 0;
    AppIndicator* indicator = nullptr;
    std::vector<Item> items;
};

Icon* g_icon = nullptr;
std::vector<Item> g_pendingItems;

void NotifyIconPollToolkit() {
    for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

void OnItem(GtkMenuItem* entry, gpointer) {
    if (!g_icon)
        return;
    PresetMenuChoice(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(entry), "command")));
    PostMessageW(g_icon->hwnd, g_icon->callback, g_icon->id, WM_RBUTTONUP);
}

GtkWidget* BuildMenu(const std::vector<Item>& items) {
    GtkWidget* menu = gtk_menu_new();
    for (const Item& item : items) {
        GtkWidget* entry = item.separator ? gtk_separator_menu_item_new()
                                          : gtk_menu_item_new_with_mnemonic(item.label.c_str());
        if (!item.separator) {
            g_object_set_data(G_OBJECT(entry), "command", GUINT_TO_POINTER(item.id));
            g_signal_connect(entry, "activate", G_CALLBACK(OnItem), nullptr);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
    }
    gtk_widget_show_all(menu);
    return menu;
}

// The icon picture as a PNG in the user's runtime folder, where the host can read it by name.
bool WriteIconPicture(int id, std::string* folder) {
    const char* runtime = g_get_user_runtime_dir();
    *folder = std::string(runtime ? runtime : "/tmp") + "/velmorra-icons";
    g_mkdir_with_parents(folder->c_str(), 0700);
    constexpr int kSide = 48;
    std::vector<uint32_t> argb((size_t)kSide * kSide);
    if (!DrawIconPixels(id, kSide, argb.data()))
        return false;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, kSide, kSide);
    guchar* rows = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const uint32_t c = argb[(size_t)y * kSide + x];
            guchar* p = rows + (size_t)y * stride + (size_t)x * 4;
            p[0] = (guchar)(c >> 16), p[1] = (guchar)(c >> 8), p[2] = (guchar)c, p[3] = (guchar)(c >> 24);
        }
    const std::string path = *folder + "/velmorra-icon-" + std::to_string(id) + ".png";
    const gboolean saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    return saved != FALSE;
}

} // namespace

namespace platform::dialog {

bool IndicatorHostPresent() {
    if (const char* none = std::getenv("VELMORRA_NO_TRAY_HOST"); none && *none == '1')
        return false;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return false;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        1000, nullptr, nullptr);
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    g_object_unref(bus);
    return owned != FALSE;
}

void IndicatorMenu(HWND, UINT, HMENU menu) {
    std::vector<Item> items;
    MenuItemView view;
    if (menu && GetMenuItemView(menu, 0, &view) && view.subMenu && !GetMenuItemView(menu, 1, &view)) {
        GetMenuItemView(menu, 0, &view);
        menu = view.subMenu;
    }
    for (int i = 0; menu && GetMenuItemView(menu, i, &view); ++i) {
        Item item;
        item.id = view.id;
        item.separator = (view.flags & MF_SEPARATOR) != 0;
        std::u16string text = view.text;
        if (size_t tab = text.find(u'\t'); tab != std::u16string::npos)
            text.resize(tab);
        for (char c : Utf16ToUtf8(text))
            item.label += c == '&' ? '_' : c;
        items.push_back(item);
    }
    g_pendingItems = items;
    if (g_icon && g_icon->indicator) {
        g_icon->items = items;
        app_indicator_set_menu(g_icon->indicator, GTK_MENU(BuildMenu(items)));
    }
}

BOOL IndicatorNotifyIcon(DWORD message, NOTIFYICONDATAW* data) {
    if (!data)
        return FALSE;
    switch (message) {
    case NIM_ADD: {
        if (g_icon || !StartGtkView() || !IndicatorHostPresent())
            return FALSE;
        std::string folder;
        const int iconId = (data->uFlags & NIF_ICON) && data->hIcon ? (int)(UINT_PTR)data->hIcon : 102;
        if (!WriteIconPicture(iconId, &folder))
            return FALSE;
        const std::string name = "velmorra-icon-" + std::to_string(iconId);
        const std::string tag = "velmorra-" + std::to_string((long)getpid());
        AppIndicator* indicator = app_indicator_new_with_path(
            tag.c_str(), name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS, folder.c_str());
        if (!indicator)
            return FALSE;
        auto* icon = new Icon;
        icon->hwnd = data->hWnd;
        icon->id = data->uID;
        icon->callback = (data->uFlags & NIF_MESSAGE) ? data->uCallbackMessage : 0;
        icon->indicator = indicator;
        icon->items = g_pendingItems;
        if (data->uFlags & NIF_TIP) {
            std::u16string tip(data->szTip, std::char_traits<char16_t>::length(data->szTip));
            app_indicator_set_title(indicator, Utf16ToUtf8(tip).c_str());
        }
        app_indicator_set_menu(indicator, GTK_MENU(BuildMenu(icon->items)));
        app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
        g_icon = icon;
        AddEventPoller(NotifyIconPollToolkit);
        NotifyIconPollToolkit();
        return TRUE;
    }
    case NIM_DELETE:
        if (!g_icon || g_icon->hwnd != data->hWnd || g_icon->id != data->uID)
            return FALSE;
        app_indicator_set_status(g_icon->indicator, APP_INDICATOR_STATUS_PASSIVE);
        g_object_unref(g_icon->indicator);
        delete g_icon;
        g_icon = nullptr;
        NotifyIconPollToolkit();
        RemoveEventPoller(NotifyIconPollToolkit);
        return TRUE;
    case NIM_MODIFY:
        return g_icon ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

} // namespace platform::dialog
