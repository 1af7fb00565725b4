// Private state of the dialog layer: the records of dialogs and controls (the truth every query answers
// from), and the view that draws them with GTK when there is a display. Not for game code.
#pragma once

#include "platform/dialog/DialogTemplate.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialogtest.h"
#include "platform/gdiplus/gdiplus.h"

#include <string>
#include <vector>

namespace platform::dialog {

enum class Kind { Dialog, Button, Static, Edit, ComboBox, ListBox, Tab, Trackbar, Progress, Link, Tooltip };

struct ListItem {
    std::u16string text;
    LPARAM data = 0;
};

struct Tool {
    HWND owner = nullptr;
    UINT_PTR id = 0;
    UINT flags = 0;
    RECT rect{};
    std::u16string text;
};

// A dialog or a control.
struct Win {
    HWND handle = nullptr;
    Kind kind = Kind::Static;
    std::u16string className;
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    HWND parent = nullptr; // null for a top-level dialog; the owner is kept apart
    HWND owner = nullptr;
    std::vector<HWND> children; // creation order = tab and z order
    RECT rect{};                // in the parent's client coordinates; screen for a top-level dialog
    std::u16string text;
    bool enabled = true;
    bool visible = false;
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0;
    HFONT font = nullptr;
    bool destroying = false;

    // Dialogs.
    DLGPROC dlgProc = nullptr;
    LONG_PTR msgResult = 0;
    LONG_PTR dlgUser = 0;
    const DialogTemplate* tmpl = nullptr;
    int templateId = 0;
    int language = 0;
    bool modal = false;
    bool ended = false;
    bool drawRequested = false; // a top-level dialog drawn with GTK once shown
    INT_PTR result = 0;
    HICON icon = nullptr;
    HFONT ownFont = nullptr; // the template's font, made on first WM_GETFONT

    // Buttons.
    int check = BST_UNCHECKED;
    HANDLE image = nullptr; // statics and buttons

    // Edits.
    int limit = 30000;
    bool readOnly = false;

    // Combo boxes, list boxes and tabs.
    std::vector<ListItem> items;
    int selection = -1;
    int droppedWidth = 0;

    // Trackbars and progress bars.
    int rangeMin = 0, rangeMax = 100, position = 0;
    int pageSize = 10, lineSize = 1, step = 10;
    bool marquee = false;

    // Tooltips.
    std::vector<Tool> tools;
    int maxTipWidth = -1;
    int delayInitial = 500, delayAutoPop = 5000;
    bool active = true;
    bool tipShown = false;
    HWND tipTool = nullptr;

    void* view = nullptr; // the view's widgets
};

// The record of a handle, or null.
Win* Find(HWND hwnd);
Win* FindDialog(HWND hwnd);
// Makes a record and its handle; the record belongs to the table until Destroy.
Win* NewWin(Kind kind);
void DestroyWin(HWND hwnd);
// The kind of a class name, false for an unknown class.
bool KindOfClass(const char16_t* className, Kind* kind);
// The default window procedure of a kind.
WNDPROC ControlProc(Kind kind);
LRESULT CALLBACK DialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The control below a dialog (children of pages included) with an id, searched in creation order.
Win* FindChild(Win* dialog, int id);
// The dialog a control belongs to (itself for a dialog).
Win* OwningDialog(Win* w);
// The top-level dialog above a window.
Win* RootDialog(Win* w);
// The screen position of the client area's corner.
POINT ClientOrigin(Win* w);
// Sends a command or notification to the control's dialog as the control does when the user acts.
void NotifyCommand(Win* control, UINT code);
LRESULT NotifyParent(Win* control, UINT code, NMHDR* header = nullptr);
// The user's actions, as the view and the automation report them.
void UserClick(Win* w);
bool UserSelect(Win* w, int index);
void UserSetText(Win* w, const std::u16string& text);
void UserLeave(Win* w);
void UserSlide(Win* w, int position, bool released);
void UserDropDown(Win* w);
// Escape or Enter in a dialog.
void UserKey(Win* dialog, int vk);
// The close box of a top-level dialog.
void UserClose(Win* dialog);
// The template font of a dialog's language (face, point size).
const char16_t* DialogFace(int language);
constexpr int kDialogPointSize = 9;

// Text of a control as shown: "&x" is the mnemonic x, "&&" an ampersand.
std::u16string StripMnemonics(const std::u16string& text, bool keepUnderline);

// The answers of automated runs.
class Answers {
  public:
    static bool Find(const char* name, int* answer);
};

// Drawing with GTK 3.
enum class Change {
    Text,
    Visible,
    Enabled,
    Rect,
    Check,
    Items,
    Selection,
    Range,
    Position,
    Font,
    Image,
    Parent,
    ReadOnly,
    Tooltip,
    Focus
};

class View {
  public:
    virtual ~View() = default;
    // Makes the widgets of a window (a dialog with its controls, or a control made later).
    virtual void Create(Win* w) = 0;
    virtual void Update(Win* w, Change change) = 0;
    virtual void Destroy(Win* w) = 0;
    // Runs the toolkit's pending work; waits at most waitMs for something to happen.
    virtual void Pump(int waitMs) = 0;
    virtual bool SavePicture(Win* dialog, const char* path) = 0;
    // Shows a pop-up menu at a screen point and waits for the choice (0 when dismissed).
    virtual UINT PopupMenu(HMENU menu, int x, int y, Win* owner) = 0;
};

// A registered bitmap behind a handle from LoadImageW, or null.
struct BitmapResource {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
};
const BitmapResource* FindBitmap(HANDLE bitmap);

// The GTK view, once GTK could start on a display (never with SDL's offscreen or dummy video); null
// otherwise. The first call with a display loads the desktop module (DesktopModule.h).
View* GtkView();
// Tells the view of a change to a window it draws.
void Changed(Win* w, Change change);
// Whether the window's top-level dialog is drawn.
bool Drawn(Win* w);

// The automation hook and whether it wants dialogs drawn.
DialogAutomation* Automation();
bool AutomationShowsWindows();

} // namespace platform::dialog
