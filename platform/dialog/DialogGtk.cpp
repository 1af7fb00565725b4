// The GTK 3 view of the dialogs: a top-level dialog is a GtkWindow holding a GtkFixed, every control a GTK
// widget placed at its rectangle. The records stay the truth: the view follows their changes, and what the
// user does in a widget reaches the records as the same actions the automation uses.
#include "platform/dialog/DialogGtkSignals.h"
#include "platform/dialog/DialogGtkWidgets.h"
#include "platform/win32/wstring.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace platform::dialog {

Widgets* W(Win* w) {
    return static_cast<Widgets*>(w->view);
}

std::string Utf8(const std::u16string& text) {
    return Utf16ToUtf8(text);
}

// Signals carry the handle, never the record, so a window destroyed meanwhile is simply not found.
void* H(Win* w) {
    return (gpointer)w->handle;
}
Win* FromData(void* data) {
    return Find((HWND)data);
}

void ApplyCss(GtkWidget* widget, GtkCssProvider** provider, const std::string& css) {
    if (!*provider) {
        *provider = gtk_css_provider_new();
        gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(*provider),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    gtk_css_provider_load_from_data(*provider, css.c_str(), -1, nullptr);
}

namespace {

// A resizable dialog's client area follows its window: the procedure hears WM_SIZE.
void OnLayoutAllocated(GtkWidget*, GdkRectangle* area, gpointer data) {
    Win* w = FromData(data);
    if (!w || !(w->style & WS_THICKFRAME))
        return;
    const LONG cx = area->width, cy = area->height;
    if (cx == w->rect.right - w->rect.left && cy == w->rect.bottom - w->rect.top)
        return;
    w->rect.right = w->rect.left + cx;
    w->rect.bottom = w->rect.top + cy;
    PostMessageW(w->handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cx, cy));
}

std::string FontCss(const char16_t* face, double pixels, LONG weight, bool italic) {
    std::string css =
        "* { font-family: \"" + Utf8(face) + "\", \"Noto Sans CJK JP\", \"DejaVu Sans\", sans-serif;";
    char size[64];
    std::snprintf(size, sizeof size, " font-size: %.1fpx;", pixels);
    css += size;
    if (weight >= 600)
        css += " font-weight: bold;";
    if (italic)
        css += " font-style: italic;";
    return css + " }";
}

// The dialog whose fixed holds a window's widget, and the window's position in that dialog's client area.
Win* ContainerDialog(Win* w, POINT* at) {
    Win* d = Find(w->parent);
    while (d && !(d->kind == Kind::Dialog && d->view && W(d)->fixed))
        d = Find(d->parent);
    if (d && at) {
        POINT a = ClientOrigin(w), b = ClientOrigin(d);
        *at = {a.x - b.x, a.y - b.y};
    }
    return d;
}

void DialogGtkPlace(Win* w) {
    Widgets* v = W(w);
    if (!v || !v->outer || GTK_IS_WINDOW(v->outer))
        return;
    POINT at{};
    Win* d = ContainerDialog(w, &at);
    if (!d)
        return;
    GtkWidget* fixed = W(d)->fixed;
    if (v->container != fixed) {
        if (v->container) {
            g_object_ref(v->outer);
            gtk_container_remove(GTK_CONTAINER(v->container), v->outer);
            gtk_layout_put(GTK_LAYOUT(fixed), v->outer, at.x, at.y);
            g_object_unref(v->outer);
        } else {
            gtk_layout_put(GTK_LAYOUT(fixed), v->outer, at.x, at.y);
        }
        v->container = fixed;
    } else {
        gtk_layout_move(GTK_LAYOUT(fixed), v->outer, at.x, at.y);
    }
    gtk_widget_set_size_request(v->outer, std::max<LONG>(1, w->rect.right - w->rect.left),
                                std::max<LONG>(1, w->rect.bottom - w->rect.top));
    // Children placed relative to this window move with it.
    for (HWND c : w->children)
        if (Win* cw = Find(c))
            DialogGtkPlace(cw);
}

void SyncAll(Win* w);

void ClearPrelight(GtkWidget* widget) {
    gtk_widget_unset_state_flags(widget, GTK_STATE_FLAG_PRELIGHT);
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget), [](GtkWidget* child, gpointer) { ClearPrelight(child); }, nullptr);
}

class GtkDialogView final : public View {
  public:
    void Create(Win* w) override {
        if (w->view)
            return;
        auto* v = new Widgets;
        w->view = v;
        switch (w->kind) {
        case Kind::Dialog:
            MakeDialog(w, v);
            break;
        case Kind::Tooltip:
            MakeTooltip(w, v);
            break;
        default:
            MakeControl(w, v);
            break;
        }
        DialogGtkPlace(w);
        SyncAll(w);
        for (HWND c : w->children)
            if (Win* cw = Find(c))
                Create(cw);
        if (w->kind == Kind::Dialog && !w->parent && w->visible)
            gtk_widget_show(v->outer);
    }

    void Update(Win* w, Change change) override {
        Widgets* v = W(w);
        if (!v)
            return;
        v->updating = true;
        Apply(w, v, change);
        if (Win* again = Find(w->handle); again == w)
            v->updating = false;
    }

    void Destroy(Win* w) override {
        Widgets* v = W(w);
        if (!v)
            return;
        if (w->kind == Kind::Dialog && !w->parent && !w->modal)
            ModelessWindowClosed();
        if (v->pulse)
            g_source_remove(v->pulse);
        const bool ownWindow = v->tip || (v->outer && GTK_IS_WINDOW(v->outer));
        if (v->tip)
            gtk_widget_destroy(v->tip);
        if (v->outer)
            gtk_widget_destroy(v->outer);
        if (v->css)
            g_object_unref(v->css);
        if (v->colourCss)
            g_object_unref(v->colourCss);
        delete v;
        w->view = nullptr;
        // The display hears of a closed window at once: its requests would otherwise wait in the connection
        // until GTK next runs (the next dialog), and the window would stay on the screen over the game,
        // taking the clicks meant for it.
        if (ownWindow)
            gdk_display_flush(gdk_display_get_default());
    }

    void Pump(int waitMs) override {
        if (waitMs > 0) {
            bool fired = false;
            guint id = g_timeout_add((guint)waitMs,
                                     [](gpointer d) -> gboolean {
                                         *static_cast<bool*>(d) = true;
                                         return G_SOURCE_REMOVE;
                                     },
                                     &fired);
            g_main_context_iteration(nullptr, TRUE);
            if (!fired)
                g_source_remove(id);
        }
        for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
        }
    }

    bool SavePicture(Win* dialog, const char* path) override {
        Widgets* v = W(dialog);
        if (!v || !GTK_IS_WINDOW(v->outer))
            return false;
        // Pictures show the window with the pointer resting nowhere.
        ClearPrelight(v->outer);
        // Let the window reach its size and bring its styles up to date: wait for two painted frames.
        Pump(0);
        int painted = 0;
        GdkFrameClock* clock = gtk_widget_get_frame_clock(v->outer);
        gulong handler =
            clock ? g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer count) {
                                         ++*static_cast<int*>(count);
                                     }),
                                     &painted)
                  : 0;
        gtk_widget_queue_draw(v->outer);
        for (int round = 0; round < 100 && (clock ? painted < 2 : round < 5); ++round)
            Pump(10);
        if (handler)
            g_signal_handler_disconnect(clock, handler);
        GtkWidget* content = v->outer;
        int width = gtk_widget_get_allocated_width(content),
            height = gtk_widget_get_allocated_height(content);
        if (width <= 1 || height <= 1)
            return false;
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(s);
        gtk_widget_draw(content, cr);
        cairo_destroy(cr);
        bool ok = cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(s);
        return ok;
    }

    UINT PopupMenu(HMENU menu, int, int, Win*) override {
        struct Choice {
            UINT id = 0;
            GMainLoop* loop = nullptr;
        } choice;
        choice.loop = g_main_loop_new(nullptr, FALSE);
        GtkWidget* popup = gtk_menu_new();
        MenuItemView item;
        for (int i = 0; GetMenuItemView(menu, i, &item); ++i) {
            GtkWidget* entry =
                (item.flags & MF_SEPARATOR)
                    ? gtk_separator_menu_item_new()
                    : gtk_menu_item_new_with_mnemonic(Utf8(StripMnemonics(item.text, true)).c_str());
            gtk_widget_set_sensitive(entry, (item.flags & (MF_GRAYED | MF_DISABLED)) ? FALSE : TRUE);
            g_object_set_data(G_OBJECT(entry), "command", GUINT_TO_POINTER(item.id));
            g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkMenuItem* e, gpointer data) {
                                 static_cast<Choice*>(data)->id =
                                     GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(e), "command"));
                             }),
                             &choice);
            gtk_menu_shell_append(GTK_MENU_SHELL(popup), entry);
            gtk_widget_show(entry);
        }
        g_signal_connect(popup, "deactivate", G_CALLBACK(+[](GtkMenuShell*, gpointer data) {
                             // The item's activation comes after the menu closes: let it arrive first.
                             g_idle_add(
                                 [](gpointer d) -> gboolean {
                                     g_main_loop_quit(static_cast<GMainLoop*>(d));
                                     return G_SOURCE_REMOVE;
                                 },
                                 static_cast<Choice*>(data)->loop);
                         }),
                         &choice);
        gtk_menu_popup_at_pointer(GTK_MENU(popup), nullptr);
        if (gtk_widget_get_visible(popup))
            g_main_loop_run(choice.loop);
        gtk_widget_destroy(popup);
        g_main_loop_unref(choice.loop);
        return choice.id;
    }

  private:
    void MakeDialog(Win* w, Widgets* v) {
        // A layout, not a fixed: controls placed outside the client area stay out of sight and never widen
        // it.
        v->fixed = gtk_layout_new(nullptr, nullptr);
        const int cx = std::max<LONG>(1, w->rect.right - w->rect.left);
        const int cy = std::max<LONG>(1, w->rect.bottom - w->rect.top);
        gtk_layout_set_size(GTK_LAYOUT(v->fixed), (guint)cx, (guint)cy);
        gtk_widget_set_size_request(v->fixed, cx, cy);
        if (!w->parent) {
            GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
            v->outer = v->main = window;
            const bool resizable = (w->style & WS_THICKFRAME) != 0;
            gtk_window_set_resizable(GTK_WINDOW(window), resizable ? TRUE : FALSE);
            gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
            gtk_window_set_modal(GTK_WINDOW(window), w->modal ? TRUE : FALSE);
            // Dialogs that tests draw never take the keyboard focus, so they always look the same.
            if (Automation() && AutomationShowsWindows()) {
                gtk_window_set_accept_focus(GTK_WINDOW(window), FALSE);
                gtk_window_set_focus_on_map(GTK_WINDOW(window), FALSE);
            } else if (w->modal) {
                // A modal dialog takes the keyboard once it is on the screen, also where no window manager
                // hands it over: its keys (Escape, Enter, a list's arrows) are the player's next input.
                g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget* shown, GdkEvent*, gpointer) {
                                     if (GdkWindow* gw = gtk_widget_get_window(shown))
                                         gdk_window_focus(gw, GDK_CURRENT_TIME);
                                     return FALSE;
                                 }),
                                 nullptr);
            }
            const WORD menuId = w->tmpl ? w->tmpl->menu[std::clamp(w->language, 0, 3)] : 0;
            HMENU menu = menuId ? LoadMenuW(nullptr, MAKEINTRESOURCEW(menuId)) : nullptr;
            if (menu || resizable) {
                GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
                if (menu) {
                    GtkWidget* bar = gtk_menu_bar_new();
                    FillMenuShell(bar, menu, w);
                    DestroyMenu(menu);
                    gtk_box_pack_start(GTK_BOX(column), bar, FALSE, FALSE, 0);
                    gtk_widget_show_all(bar);
                }
                gtk_box_pack_start(GTK_BOX(column), v->fixed, TRUE, TRUE, 0);
                gtk_container_add(GTK_CONTAINER(window), column);
                gtk_widget_show(column);
            } else {
                gtk_container_add(GTK_CONTAINER(window), v->fixed);
            }
            if (resizable) {
                // The template's size is where it starts, not the least it may be.
                gtk_widget_set_size_request(v->fixed, 1, 1);
                gtk_window_set_default_size(GTK_WINDOW(window), cx, cy);
                g_signal_connect(v->fixed, "size-allocate", G_CALLBACK(OnLayoutAllocated), H(w));
            }
            gtk_widget_show(v->fixed);
            if (!w->modal)
                ModelessWindowOpened();
            ApplyCss(window, &v->css,
                     FontCss(DialogFace(w->language), kDialogPointSize * 96.0 / 72.0, FW_NORMAL, false));
            if (GdkPixbuf* icon = ProgramIcon(32)) {
                gtk_window_set_icon(GTK_WINDOW(window), icon);
                g_object_unref(icon);
            }
            g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), H(w));
            g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), H(w));
        } else {
            // A page: its own layout inside the dialog that holds it.
            v->outer = v->main = v->fixed;
        }
    }

    void MakeTooltip(Win*, Widgets* v) {
        v->tip = gtk_window_new(GTK_WINDOW_POPUP);
        gtk_style_context_add_class(gtk_widget_get_style_context(v->tip), "tooltip");
        // A balloon stands apart from the dialog under it.
        ApplyCss(v->tip, &v->colourCss,
                 "window { background-color: #ffffe1; color: #000000; border: 1px solid #767676; }");
        v->tipLabel = gtk_label_new("");
        gtk_widget_set_margin_start(v->tipLabel, 8);
        gtk_widget_set_margin_end(v->tipLabel, 8);
        gtk_widget_set_margin_top(v->tipLabel, 6);
        gtk_widget_set_margin_bottom(v->tipLabel, 6);
        gtk_container_add(GTK_CONTAINER(v->tip), v->tipLabel);
        gtk_widget_show(v->tipLabel);
    }

    void MakeControl(Win* w, Widgets* v) {
        GtkWidget* box = gtk_event_box_new();
        gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
        v->outer = box;
        const DWORD type = w->style & BS_TYPEMASK;
        switch (w->kind) {
        case Kind::Button:
            if (type == BS_GROUPBOX) {
                v->main = gtk_frame_new(nullptr);
            } else if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX || type == BS_3STATE ||
                       type == BS_AUTO3STATE) {
                v->main = gtk_check_button_new_with_mnemonic("");
                g_signal_connect(v->main, "clicked", G_CALLBACK(OnClicked), H(w));
            } else if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
                v->main = gtk_radio_button_new_with_mnemonic(nullptr, "");
                g_signal_connect(v->main, "clicked", G_CALLBACK(OnClicked), H(w));
            } else if (type == BS_SPLITBUTTON || type == BS_DEFSPLITBUTTON) {
                GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
                gtk_style_context_add_class(gtk_widget_get_style_context(row), "linked");
                GtkWidget* button = gtk_button_new_with_mnemonic("");
                v->arrow = gtk_button_new_from_icon_name("pan-down-symbolic", GTK_ICON_SIZE_BUTTON);
                gtk_box_pack_start(GTK_BOX(row), button, TRUE, TRUE, 0);
                gtk_box_pack_start(GTK_BOX(row), v->arrow, FALSE, FALSE, 0);
                g_signal_connect(button, "clicked", G_CALLBACK(OnClicked), H(w));
                g_signal_connect(v->arrow, "clicked", G_CALLBACK(OnArrow), H(w));
                gtk_widget_show(button);
                gtk_widget_show(v->arrow);
                v->main = button;
                gtk_container_add(GTK_CONTAINER(box), row);
                gtk_widget_show(row);
            } else {
                v->main = gtk_button_new_with_mnemonic("");
                g_signal_connect(v->main, "clicked", G_CALLBACK(OnClicked), H(w));
                if (type == BS_DEFPUSHBUTTON)
                    gtk_style_context_add_class(gtk_widget_get_style_context(v->main), "suggested-action");
            }
            break;
        case Kind::Static:
            if ((w->style & SS_TYPEMASK) == SS_ICON || (w->style & SS_TYPEMASK) == SS_BITMAP) {
                v->main = gtk_image_new();
            } else {
                v->main = gtk_label_new("");
                gtk_label_set_line_wrap(GTK_LABEL(v->main), TRUE);
                gtk_label_set_line_wrap_mode(GTK_LABEL(v->main), PANGO_WRAP_WORD_CHAR);
                DWORD align = w->style & SS_TYPEMASK;
                gtk_label_set_xalign(GTK_LABEL(v->main), align == SS_CENTER  ? 0.5f
                                                         : align == SS_RIGHT ? 1.0f
                                                                             : 0.0f);
                gtk_label_set_justify(GTK_LABEL(v->main), align == SS_CENTER  ? GTK_JUSTIFY_CENTER
                                                          : align == SS_RIGHT ? GTK_JUSTIFY_RIGHT
                                                                              : GTK_JUSTIFY_LEFT);
                gtk_label_set_yalign(GTK_LABEL(v->main), 0.0f);
            }
            break;
        case Kind::Edit:
            if (w->style & ES_MULTILINE) {
                GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
                gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll), GTK_SHADOW_IN);
                gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER,
                                               GTK_POLICY_AUTOMATIC);
                GtkWidget* text = gtk_text_view_new();
                gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(text), GTK_WRAP_WORD_CHAR);
                gtk_text_view_set_left_margin(GTK_TEXT_VIEW(text), 4);
                gtk_text_view_set_right_margin(GTK_TEXT_VIEW(text), 4);
                gtk_container_add(GTK_CONTAINER(scroll), text);
                gtk_widget_show(text);
                g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(text)), "changed",
                                 G_CALLBACK(OnBufferChanged), H(w));
                g_signal_connect(text, "focus-out-event", G_CALLBACK(OnFocusOut), H(w));
                v->main = text;
                gtk_container_add(GTK_CONTAINER(box), scroll);
                gtk_widget_show(scroll);
            } else {
                v->main = gtk_entry_new();
                // The box's own width, not the toolkit's default least width of a line of text.
                gtk_entry_set_width_chars(GTK_ENTRY(v->main), 1);
                g_signal_connect(v->main, "changed", G_CALLBACK(OnEntryChanged), H(w));
                g_signal_connect(v->main, "focus-out-event", G_CALLBACK(OnFocusOut), H(w));
            }
            break;
        case Kind::ComboBox: {
            v->main = gtk_combo_box_text_new();
            // As wide as its box: a longer item ends in an ellipsis rather than widening the box.
            GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(v->main));
            for (GList* c = cells; c; c = c->next)
                g_object_set(c->data, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
            g_list_free(cells);
            g_signal_connect(v->main, "changed", G_CALLBACK(OnComboChanged), H(w));
            break;
        }
        case Kind::ListBox: {
            GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
            gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll), GTK_SHADOW_IN);
            gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER,
                                           GTK_POLICY_AUTOMATIC);
            GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
            GtkWidget* tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
            g_object_unref(store);
            gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(tree), FALSE);
            gtk_tree_view_append_column(GTK_TREE_VIEW(tree),
                                        gtk_tree_view_column_new_with_attributes(
                                            "", gtk_cell_renderer_text_new(), "text", 0, nullptr));
            g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(tree)), "changed",
                             G_CALLBACK(OnListChanged), H(w));
            gtk_container_add(GTK_CONTAINER(scroll), tree);
            gtk_widget_show(tree);
            v->main = tree;
            gtk_container_add(GTK_CONTAINER(box), scroll);
            gtk_widget_show(scroll);
            break;
        }
        case Kind::Tab:
            v->main = gtk_notebook_new();
            g_signal_connect(v->main, "switch-page", G_CALLBACK(OnSwitchPage), H(w));
            break;
        case Kind::Trackbar:
            v->main = gtk_scale_new_with_range(
                (w->style & TBS_VERT) ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
            gtk_scale_set_draw_value(GTK_SCALE(v->main), FALSE);
            g_signal_connect(v->main, "value-changed", G_CALLBACK(OnScaleChanged), H(w));
            g_signal_connect(v->main, "button-release-event", G_CALLBACK(OnScaleReleased), H(w));
            break;
        case Kind::Progress:
            v->main = gtk_progress_bar_new();
            break;
        case Kind::Link:
            v->main = gtk_label_new("");
            gtk_label_set_xalign(GTK_LABEL(v->main), 0.0f);
            g_signal_connect(v->main, "activate-link", G_CALLBACK(OnLink), H(w));
            break;
        default:
            v->main = gtk_label_new("");
            break;
        }
        if (!gtk_widget_get_parent(v->main))
            gtk_container_add(GTK_CONTAINER(box), v->main);
        gtk_widget_show(v->main);
        AddPointerSignals(w, box);
        ApplyControlColours(w, v);
    }

  public:
    static void Apply(Win* w, Widgets* v, Change change) {
        switch (change) {
        case Change::Visible:
            if (w->kind == Kind::Tooltip)
                break;
            gtk_widget_set_visible(v->outer, w->visible ? TRUE : FALSE);
            if (w->visible)
                ApplyControlColours(w, v);
            break;
        case Change::Enabled:
            if (v->outer)
                gtk_widget_set_sensitive(v->outer, w->enabled ? TRUE : FALSE);
            ApplyControlColours(w, v);
            break;
        case Change::Rect:
            if (v->fixed && !(GTK_IS_WINDOW(v->outer) && (w->style & WS_THICKFRAME))) {
                const int cx = std::max<LONG>(1, w->rect.right - w->rect.left);
                const int cy = std::max<LONG>(1, w->rect.bottom - w->rect.top);
                gtk_layout_set_size(GTK_LAYOUT(v->fixed), (guint)cx, (guint)cy);
                gtk_widget_set_size_request(v->fixed, cx, cy);
            }
            if (!(v->outer && GTK_IS_WINDOW(v->outer)))
                DialogGtkPlace(w);
            else if (w->style & WS_THICKFRAME)
                gtk_window_resize(GTK_WINDOW(v->outer), std::max<LONG>(1, w->rect.right - w->rect.left),
                                  std::max<LONG>(1, w->rect.bottom - w->rect.top));
            break;
        case Change::Parent:
            DialogGtkPlace(w);
            break;
        case Change::Text:
            SetText(w, v);
            break;
        case Change::Check:
            if (v->main && GTK_IS_TOGGLE_BUTTON(v->main)) {
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(v->main), w->check == BST_CHECKED);
                gtk_toggle_button_set_inconsistent(GTK_TOGGLE_BUTTON(v->main), w->check == BST_INDETERMINATE);
            }
            break;
        case Change::Items:
        case Change::Selection:
            SetItems(w, v, change == Change::Items);
            break;
        case Change::Range:
        case Change::Position:
            if (w->kind == Kind::Trackbar) {
                gtk_range_set_range(GTK_RANGE(v->main), w->rangeMin, std::max(w->rangeMax, w->rangeMin + 1));
                gtk_range_set_value(GTK_RANGE(v->main), w->position);
            } else if (w->kind == Kind::Progress) {
                int span = w->rangeMax - w->rangeMin;
                if (w->marquee) {
                    if (!v->pulse)
                        v->pulse = g_timeout_add(100, Pulse, H(w));
                } else {
                    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(v->main),
                                                  span > 0 ? (double)(w->position - w->rangeMin) / span
                                                           : 0.0);
                }
            }
            break;
        case Change::Font:
            if (w->font && v->main) {
                LOGFONTW lf{};
                if (GetObjectW(w->font, sizeof lf, &lf) == (int)sizeof lf) {
                    double px = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight > 0 ? lf.lfHeight * 0.8 : 12.0;
                    ApplyCss(v->main, &v->css, FontCss(lf.lfFaceName, px, lf.lfWeight, lf.lfItalic != 0));
                }
            }
            break;
        case Change::Image:
            if (v->outer && GTK_IS_WINDOW(v->outer)) {
                if (GdkPixbuf* icon = IconPicture((int)(UINT_PTR)w->icon, 32)) {
                    gtk_window_set_icon(GTK_WINDOW(v->outer), icon);
                    g_object_unref(icon);
                }
            } else if (v->main && GTK_IS_IMAGE(v->main)) {
                UINT_PTR id = (UINT_PTR)w->image;
                if (const BitmapResource* b = FindBitmap(w->image)) {
                    const int cx = std::max<LONG>(1, w->rect.right - w->rect.left);
                    const int cy = std::max<LONG>(1, w->rect.bottom - w->rect.top);
                    if (GdkPixbuf* picture = BitmapPicture(*b, cx, cy)) {
                        gtk_image_set_from_pixbuf(GTK_IMAGE(v->main), picture);
                        g_object_unref(picture);
                    }
                } else if (id >= 100 && id <= 102) {
                    int side = std::max<LONG>(
                        16, std::min(w->rect.right - w->rect.left, w->rect.bottom - w->rect.top));
                    if (GdkPixbuf* icon = ProgramIcon(side)) {
                        gtk_image_set_from_pixbuf(GTK_IMAGE(v->main), icon);
                        g_object_unref(icon);
                    }
                } else {
                    gtk_image_clear(GTK_IMAGE(v->main));
                }
            }
            break;
        case Change::ReadOnly:
            if (v->main && GTK_IS_TEXT_VIEW(v->main)) {
                gtk_text_view_set_editable(GTK_TEXT_VIEW(v->main), !w->readOnly);
                gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(v->main), !w->readOnly);
            } else if (v->main && GTK_IS_ENTRY(v->main)) {
                gtk_editable_set_editable(GTK_EDITABLE(v->main), !w->readOnly);
            }
            break;
        case Change::Tooltip:
            ShowTip(w, v);
            break;
        case Change::Focus:
            if (v->main && gtk_widget_get_can_focus(v->main))
                gtk_widget_grab_focus(v->main);
            break;
        }
    }

    static void SetText(Win* w, Widgets* v) {
        if (w->kind == Kind::Dialog) {
            if (GTK_IS_WINDOW(v->outer))
                gtk_window_set_title(GTK_WINDOW(v->outer), Utf8(w->text).c_str());
            return;
        }
        if (!v->main)
            return;
        switch (w->kind) {
        case Kind::Button:
            if (GTK_IS_FRAME(v->main)) {
                gtk_frame_set_label(GTK_FRAME(v->main), Utf8(StripMnemonics(w->text, false)).c_str());
                // A group box's caption stands inside its box, clear of the box's corner and of an edge
                // the box may share with its page.
                if (GtkWidget* caption = gtk_frame_get_label_widget(GTK_FRAME(v->main)))
                    gtk_widget_set_margin_start(caption, 6);
            } else
                gtk_button_set_label(GTK_BUTTON(v->main), Utf8(StripMnemonics(w->text, true)).c_str());
            if (GTK_IS_BIN(v->main))
                if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(v->main)); label && GTK_IS_LABEL(label))
                    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
            break;
        case Kind::Static:
            if (GTK_IS_LABEL(v->main))
                gtk_label_set_text(
                    GTK_LABEL(v->main),
                    Utf8((w->style & SS_NOPREFIX) ? w->text : StripMnemonics(w->text, false)).c_str());
            break;
        case Kind::Edit:
            if (GTK_IS_ENTRY(v->main)) {
                gtk_entry_set_text(GTK_ENTRY(v->main), Utf8(w->text).c_str());
                gtk_entry_set_visibility(GTK_ENTRY(v->main), (w->style & ES_PASSWORD) ? FALSE : TRUE);
                gtk_entry_set_max_length(GTK_ENTRY(v->main), std::clamp(w->limit, 0, 65535));
            } else if (GTK_IS_TEXT_VIEW(v->main)) {
                gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(v->main)),
                                         Utf8(w->text).c_str(), -1);
            }
            break;
        case Kind::Link:
            gtk_label_set_markup(GTK_LABEL(v->main), LinkMarkup(w->text).c_str());
            break;
        default:
            break;
        }
    }

    static void SetItems(Win* w, Widgets* v, bool rebuild) {
        switch (w->kind) {
        case Kind::ComboBox:
            if (rebuild) {
                gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(v->main));
                for (const ListItem& item : w->items)
                    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(v->main), Utf8(item.text).c_str());
            }
            gtk_combo_box_set_active(GTK_COMBO_BOX(v->main), w->selection);
            break;
        case Kind::ListBox: {
            GtkTreeView* tree = GTK_TREE_VIEW(v->main);
            GtkListStore* store = GTK_LIST_STORE(gtk_tree_view_get_model(tree));
            if (rebuild) {
                gtk_list_store_clear(store);
                for (const ListItem& item : w->items) {
                    GtkTreeIter it;
                    gtk_list_store_append(store, &it);
                    gtk_list_store_set(store, &it, 0, Utf8(item.text).c_str(), -1);
                }
            }
            GtkTreeSelection* sel = gtk_tree_view_get_selection(tree);
            if (w->selection >= 0) {
                GtkTreePath* path = gtk_tree_path_new_from_indices(w->selection, -1);
                gtk_tree_selection_select_path(sel, path);
                gtk_tree_path_free(path);
            } else {
                gtk_tree_selection_unselect_all(sel);
            }
            break;
        }
        case Kind::Tab: {
            GtkNotebook* book = GTK_NOTEBOOK(v->main);
            if (rebuild) {
                while (gtk_notebook_get_n_pages(book) > 0)
                    gtk_notebook_remove_page(book, -1);
                for (const ListItem& item : w->items) {
                    GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
                    gtk_widget_show(page);
                    gtk_notebook_append_page(book, page, gtk_label_new(Utf8(item.text).c_str()));
                }
            }
            if (w->selection >= 0 && w->selection < gtk_notebook_get_n_pages(book))
                gtk_notebook_set_current_page(book, w->selection);
            break;
        }
        default:
            break;
        }
    }

    static void ShowTip(Win* w, Widgets* v) {
        if (!v->tip)
            return;
        if (!w->tipShown) {
            gtk_widget_hide(v->tip);
            return;
        }
        std::u16string text;
        for (const Tool& t : w->tools)
            if (((t.flags & TTF_IDISHWND) ? (HWND)t.id : t.owner) == w->tipTool || w->tools.size() == 1)
                text = t.text;
        gtk_label_set_text(GTK_LABEL(v->tipLabel), Utf8(text).c_str());
        // The tip is as large as its text: lines break where the text breaks them, and only a line wider
        // than the tool's greatest tip width wraps, at that width.
        gtk_label_set_line_wrap(GTK_LABEL(v->tipLabel), FALSE);
        int textWidth = 0;
        pango_layout_get_pixel_size(gtk_label_get_layout(GTK_LABEL(v->tipLabel)), &textWidth, nullptr);
        const bool wrap = w->maxTipWidth > 0 && textWidth > w->maxTipWidth;
        gtk_label_set_line_wrap(GTK_LABEL(v->tipLabel), wrap ? TRUE : FALSE);
        gtk_widget_set_size_request(v->tipLabel, wrap ? w->maxTipWidth : -1, -1);
        gtk_window_resize(GTK_WINDOW(v->tip), 1, 1);
        // Below the tool, on the screen where its dialog is shown.
        Win* tool = Find(w->tipTool);
        Win* root = tool ? RootDialog(tool) : nullptr;
        int x = 0, y = 0;
        if (root && root->view && GTK_IS_WINDOW(W(root)->outer)) {
            GtkWidget* window = W(root)->outer;
            if (GdkWindow* gw = gtk_widget_get_window(window))
                gdk_window_get_origin(gw, &x, &y);
            POINT a = ClientOrigin(tool), b = ClientOrigin(root);
            x += a.x - b.x;
            y += a.y - b.y + (tool->rect.bottom - tool->rect.top) + 2;
        }
        gtk_window_move(GTK_WINDOW(v->tip), x, y);
        gtk_widget_show(v->tip);
    }
};

void SyncAll(Win* w) {
    Widgets* v = W(w);
    v->updating = true;
    for (Change c : {Change::Text, Change::Check, Change::Items, Change::Range, Change::Font, Change::Image,
                     Change::ReadOnly, Change::Enabled})
        GtkDialogView::Apply(w, v, c);
    if (w->kind != Kind::Dialog || w->parent)
        if (w->kind != Kind::Tooltip)
            gtk_widget_set_visible(v->outer, w->visible ? TRUE : FALSE);
    v->updating = false;
}

} // namespace

View* StartGtkView() {
    static GtkDialogView* view = []() -> GtkDialogView* {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
            return nullptr;
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((!x11 || !*x11) && (!wayland || !*wayland))
            return nullptr;
        if (!gtk_init_check(nullptr, nullptr))
            return nullptr;
        // Controls take the size their template gives them, as on the system the templates were laid out
        // for: the theme's least heights and paddings (made for controls a finger can hit) would grow them
        // over their neighbours, and a tab row taller than the system's would lie under the pages' first
        // controls.
        GtkCssProvider* compact = gtk_css_provider_new();
        gtk_css_provider_load_from_data(
            compact,
            "entry { min-height: 0; padding-top: 0; padding-bottom: 0; }"
            "button { min-height: 0; padding-top: 0; padding-bottom: 0; }"
            "notebook > header > tabs > tab { min-height: 0; padding: 1px 10px; }",
            -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(compact),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(compact);
        return new GtkDialogView;
    }();
    return view;
}

} // namespace platform::dialog
