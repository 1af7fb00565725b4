// What the user does in a dialog's GTK widgets, turned into the actions on the records that the automation
// uses too: clicks, edits, selections, pages, sliders, links, the pointer over a control, keys and closing.
#include "platform/dialog/DialogGtkSignals.h"

#include "platform/win32/wstring.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::dialog {

void OnClicked(GtkWidget*, gpointer data) {
    Win* w = FromData(data);
    if (!w || W(w)->updating)
        return;
    HWND h = w->handle;
    UserClick(w);
    // The record decides the check state; GTK toggled on its own.
    if (Win* again = Find(h); again && again->view)
        Changed(again, Change::Check);
}

void OnArrow(GtkWidget*, gpointer data) {
    if (Win* w = FromData(data); w && !W(w)->updating)
        UserDropDown(w);
}

void OnEntryChanged(GtkEditable* editable, gpointer data) {
    Win* w = FromData(data);
    if (!w || W(w)->updating)
        return;
    UserSetText(w, Utf8ToUtf16(gtk_entry_get_text(GTK_ENTRY(editable))));
}

void OnBufferChanged(GtkTextBuffer* buffer, gpointer data) {
    Win* w = FromData(data);
    if (!w || W(w)->updating)
        return;
    GtkTextIter a, b;
    gtk_text_buffer_get_bounds(buffer, &a, &b);
    gchar* text = gtk_text_buffer_get_text(buffer, &a, &b, FALSE);
    UserSetText(w, Utf8ToUtf16(text));
    g_free(text);
}

gboolean OnFocusOut(GtkWidget*, GdkEvent*, gpointer data) {
    if (Win* w = FromData(data))
        UserLeave(w);
    return FALSE;
}

void OnComboChanged(GtkComboBox* combo, gpointer data) {
    Win* w = FromData(data);
    if (!w || W(w)->updating)
        return;
    int index = gtk_combo_box_get_active(combo);
    if (index >= 0)
        UserSelect(w, index);
}

void OnListChanged(GtkTreeSelection* selection, gpointer data) {
    Win* w = FromData(data);
    if (!w || W(w)->updating)
        return;
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    if (!gtk_tree_selection_get_selected(selection, &model, &iter))
        return;
    GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
    int index = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    UserSelect(w, index);
}

void OnSwitchPage(GtkNotebook*, GtkWidget*, guint page, gpointer data) {
    Win* w = FromData(data);
    if (!w || W(w)->updating)
        return;
    HWND h = w->handle;
    UserSelect(w, (int)page);
    // A refused change shows the record's tab again once GTK has finished switching.
    g_idle_add(
        [](gpointer d) -> gboolean {
            if (Win* again = FromData(d); again && again->view)
                Changed(again, Change::Selection);
            return G_SOURCE_REMOVE;
        },
        (gpointer)h);
}

void OnScaleChanged(GtkRange* range, gpointer data) {
    Win* w = FromData(data);
    if (!w || W(w)->updating)
        return;
    UserSlide(w, (int)std::lround(gtk_range_get_value(range)), false);
}

gboolean OnScaleReleased(GtkWidget* widget, GdkEvent*, gpointer data) {
    if (Win* w = FromData(data))
        UserSlide(w, (int)std::lround(gtk_range_get_value(GTK_RANGE(widget))), true);
    return FALSE;
}

gboolean OnLink(GtkLabel*, gchar*, gpointer data) {
    if (Win* w = FromData(data))
        UserClick(w);
    return TRUE;
}

namespace {

// A point of the screen in a control's client area, which starts at its outer widget, placed in the window it
// draws on; `size` gets the control's size.
POINT OnControlClient(Win* w, double xRoot, double yRoot, SIZE* size = nullptr) {
    GtkWidget* outer = W(w)->outer;
    int ox = 0, oy = 0;
    if (GdkWindow* drawn = gtk_widget_get_window(outer))
        gdk_window_get_origin(drawn, &ox, &oy);
    GtkAllocation at;
    gtk_widget_get_allocation(outer, &at);
    if (size)
        *size = SIZE{at.width, at.height};
    return POINT{(int)xRoot - ox - at.x, (int)yRoot - oy - at.y};
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer data) {
    Win* w = FromData(data);
    if (!w)
        return FALSE;
    // The event may come from a window inside the control (a button's own).
    const POINT p = OnControlClient(w, e->x_root, e->y_root);
    SendMessageW(w->handle, WM_MOUSEMOVE, (e->state & GDK_BUTTON1_MASK) ? MK_LBUTTON : 0,
                 MAKELPARAM(p.x, p.y));
    return FALSE;
}

// Whether a point of the screen lies on a control.
bool OnControl(Win* w, double xRoot, double yRoot) {
    SIZE size{};
    const POINT p = OnControlClient(w, xRoot, yRoot, &size);
    return p.x >= 0 && p.y >= 0 && p.x < size.cx && p.y < size.cy;
}

// The pointer left a window of the control: the control hears of it once the pointer is off the whole
// control. The leave may come from a widget inside it (a button's own window), which does not pass it on.
gboolean OnLeave(GtkWidget*, GdkEventCrossing* e, gpointer data) {
    if (e->detail == GDK_NOTIFY_INFERIOR)
        return FALSE;
    if (Win* w = FromData(data); w && !OnControl(w, e->x_root, e->y_root))
        SendMessageW(w->handle, WM_MOUSEMOVE, 0, MAKELPARAM(-1, -1));
    return FALSE;
}

gboolean OnPress(GtkWidget*, GdkEventButton* e, gpointer data) {
    if (Win* w = FromData(data); w && e->button == 1)
        SendMessageW(w->handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((int)e->x, (int)e->y));
    return FALSE;
}
} // namespace

gboolean OnKey(GtkWidget* window, GdkEventKey* e, gpointer data) {
    Win* w = FromData(data);
    if (!w)
        return FALSE;
    if (e->keyval == GDK_KEY_Escape) {
        UserKey(w, VK_ESCAPE);
        return TRUE;
    }
    // Function keys reach the dialog's queue, where an accelerator table may turn them into commands.
    if (e->keyval >= GDK_KEY_F1 && e->keyval <= GDK_KEY_F12) {
        PostMessageW(w->handle, WM_KEYDOWN, (WPARAM)(VK_F1 + (e->keyval - GDK_KEY_F1)), 1);
        return TRUE;
    }
    if (e->keyval == GDK_KEY_Return || e->keyval == GDK_KEY_KP_Enter) {
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
        if (focus && GTK_IS_TEXT_VIEW(focus))
            return FALSE;
        UserKey(w, VK_RETURN);
        return TRUE;
    }
    return FALSE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    if (Win* w = FromData(data))
        UserClose(w);
    return TRUE; // the dialog's procedure decides; the window stays until the record goes
}

gboolean Pulse(gpointer data) {
    Win* w = FromData(data);
    if (!w || !w->view)
        return G_SOURCE_REMOVE;
    if (!w->marquee) {
        W(w)->pulse = 0;
        return G_SOURCE_REMOVE;
    }
    gtk_progress_bar_pulse(GTK_PROGRESS_BAR(W(w)->main));
    return G_SOURCE_CONTINUE;
}

// The link control's text "<a>...</a>" as Pango markup with a link.
std::string LinkMarkup(const std::u16string& text) {
    std::string t = Utf8(text), out;
    size_t at = 0;
    while (at < t.size()) {
        size_t open = t.find("<a", at);
        if (open == std::string::npos) {
            gchar* e = g_markup_escape_text(t.c_str() + at, (gssize)(t.size() - at));
            out += e;
            g_free(e);
            break;
        }
        gchar* e = g_markup_escape_text(t.c_str() + at, (gssize)(open - at));
        out += e;
        g_free(e);
        size_t gt = t.find('>', open);
        size_t close = t.find("</a>", gt == std::string::npos ? open : gt);
        if (gt == std::string::npos || close == std::string::npos)
            break;
        gchar* inner = g_markup_escape_text(t.c_str() + gt + 1, (gssize)(close - gt - 1));
        out += std::string("<a href=\"#\">") + inner + "</a>";
        g_free(inner);
        at = close + 4;
    }
    return out;
}

namespace {

// Buttons, check boxes and combo boxes take the pointer in windows of their own, which report its moves only
// when asked to: every widget inside a control asks, so that the moves reach the control's box (its hint
// balloon waits for them), and each tells the control when the pointer leaves it.
void AskForPointerMoves(GtkWidget* widget, gpointer data) {
    gtk_widget_add_events(widget, GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK);
    g_signal_connect(widget, "leave-notify-event", G_CALLBACK(OnLeave), data);
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), AskForPointerMoves, data);
}
} // namespace

void AddPointerSignals(Win* w, GtkWidget* box) {
    gtk_widget_add_events(box, GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_BUTTON_PRESS_MASK);
    AskForPointerMoves(box, H(w));
    g_signal_connect(box, "motion-notify-event", G_CALLBACK(OnMotion), H(w));
    g_signal_connect(box, "button-press-event", G_CALLBACK(OnPress), H(w));
}

} // namespace platform::dialog
