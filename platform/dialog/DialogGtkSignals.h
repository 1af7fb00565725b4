// The GTK signal handlers of the dialog view (DialogGtkSignals.cpp): each receives the window's handle as its
// data (H), so a window destroyed meanwhile is simply not found.
#pragma once

#include "platform/dialog/DialogGtkWidgets.h"

#include <gtk/gtk.h>

#include <string>

namespace platform::dialog {

void OnClicked(GtkWidget*, gpointer data);
void OnArrow(GtkWidget*, gpointer data);
void OnEntryChanged(GtkEditable* editable, gpointer data);
void OnBufferChanged(GtkTextBuffer* buffer, gpointer data);
gboolean OnFocusOut(GtkWidget*, GdkEvent*, gpointer data);
void OnComboChanged(GtkComboBox* combo, gpointer data);
void OnListChanged(GtkTreeSelection* selection, gpointer data);
void OnSwitchPage(GtkNotebook*, GtkWidget*, guint page, gpointer data);
void OnScaleChanged(GtkRange* range, gpointer data);
gboolean OnScaleReleased(GtkWidget* widget, GdkEvent*, gpointer data);
gboolean OnLink(GtkLabel*, gchar*, gpointer data);
gboolean OnKey(GtkWidget* window, GdkEventKey* e, gpointer data);
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data);
gboolean Pulse(gpointer data);
// The link control's text "<a>...</a>" as Pango markup with a link.
std::string LinkMarkup(const std::u16string& text);
// The pointer's moves, leaving and presses over a control's box reach the control (its hint balloon).
void AddPointerSignals(Win* w, GtkWidget* box);

} // namespace platform::dialog
