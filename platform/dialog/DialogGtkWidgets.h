// Shared by the desktop module's sources (not for the rest of the platform): what the module offers, the
// widgets behind a window record and the helpers that draw a window's icon, pictures, menu bar and colours.
#pragma once

#include "platform/dialog/DialogInternal.h"
#include "platform/user/shellapi.h"

#include <string>

// GTK's types, as GTK itself declares them; the view's sources include GTK.
typedef struct _GtkWidget GtkWidget;
typedef struct _GtkCssProvider GtkCssProvider;
typedef struct _GdkPixbuf GdkPixbuf;

namespace platform::dialog {

// What the module answers for the program (platform/dialog/DesktopModule.h).
// The GTK view, started on the first call when there is a display; null when GTK cannot start.
View* StartGtkView();
SIZE PangoMeasureText(const LOGFONTW* font, const std::u16string& text);
BOOL GtkChooseFont(CHOOSEFONTW* choose, FontChooserFilter filter, void* filterData);
// Shell_NotifyIconW, SetNotifyIconMenu and NotifyIconHostPresent on an indicator.
BOOL IndicatorNotifyIcon(DWORD message, NOTIFYICONDATAW* data);
void IndicatorMenu(HWND hwnd, UINT id, HMENU menu);
bool IndicatorHostPresent();

struct Widgets {
    GtkWidget* outer = nullptr; // what sits in the container (the GtkWindow for a top-level dialog)
    GtkWidget* main = nullptr;  // the control itself
    GtkWidget* fixed = nullptr; // dialogs: where their children sit
    GtkWidget* arrow = nullptr; // split buttons: the drop-down arrow
    GtkWidget* tip = nullptr;   // tooltips: the pop-up window
    GtkWidget* tipLabel = nullptr;
    GtkWidget* container = nullptr;
    GtkCssProvider* css = nullptr;
    GtkCssProvider* colourCss = nullptr; // the colours the dialog answers for the control
    unsigned pulse = 0;                  // the marquee timer source
    bool updating = false;
};

Widgets* W(Win* w);
std::string Utf8(const std::u16string& text);
// Signals carry the handle, never the record, so a window destroyed meanwhile is simply not found.
void* H(Win* w);
Win* FromData(void* data);
// Puts a style sheet on a widget through its own provider (made on first use, then reloaded).
void ApplyCss(GtkWidget* widget, GtkCssProvider** provider, const std::string& css);

// The program icon (100) drawn for the dialogs; the three icons from the window layer's drawings; a
// registered bitmap stretched to a size. Each a new picture, or null.
GdkPixbuf* ProgramIcon(int size);
GdkPixbuf* IconPicture(int id, int size);
GdkPixbuf* BitmapPicture(const BitmapResource& bitmap, int width, int height);

// Edits and statics ask the dialog that holds them for their colours, as on Windows: a brush answered (with
// the text colour set on the device context) colours the control; no answer keeps the theme's.
void ApplyControlColours(Win* w, Widgets* v);

// A GTK menu shell filled from a menu of the window layer; its commands reach the window as WM_COMMAND.
void FillMenuShell(GtkWidget* shell, HMENU menu, Win* w);

// Modeless top-level dialogs have no modal loop of their own to run the toolkit: while any is open the window
// layer's queue polls it.
void ModelessWindowOpened();
void ModelessWindowClosed();

} // namespace platform::dialog
