// Driving dialogs without a person: an automation hook that sees every dialog open, the user's actions on
// controls (clicks, selections, typing, keys, the close box, the pointer), pictures of dialogs, and the
// answers that automated runs of the program give through VELMORRA_DIALOG_ANSWERS.
#pragma once

#include "platform/win32/windef.h"

class DialogAutomation {
  public:
    virtual ~DialogAutomation() = default;
    // A dialog made from a template has been initialised (after WM_INITDIALOG) and is shown; `name` is the
    // template's name. Pages made inside another dialog are reported too.
    virtual void Opened(HWND dialog, const char* name, int templateId) {
        (void)dialog, (void)name, (void)templateId;
    }
    // Every turn of a modal loop, with the dialog that runs it.
    virtual void Idle(HWND dialog) { (void)dialog; }
    // A modal dialog has ended with this result (before it is destroyed).
    virtual void Closed(HWND dialog, INT_PTR result) { (void)dialog, (void)result; }
    // A pop-up menu of a dialog: the command to choose, or 0 to dismiss it.
    virtual UINT ChooseMenuItem(HMENU menu, HWND owner) {
        (void)menu, (void)owner;
        return 0;
    }
};

// With an automation hook, dialogs run without a display; showWindows draws them with GTK as well (window
// tests under Xvfb). Null removes the hook.
void SetDialogAutomation(DialogAutomation* automation, bool showWindows = false);

// The user's actions. Each acts only as a person could: on a visible, enabled control (FALSE otherwise), with
// the notifications the control sends for it.
BOOL DialogClick(HWND control);
// Chooses an item of a combo box, list box or tab control.
BOOL DialogSelect(HWND control, int index);
// Puts text into an edit as if typed, then moves the focus away (EN_CHANGE, EN_KILLFOCUS).
BOOL DialogType(HWND edit, LPCWSTR text);
// Moves a trackbar's thumb to a position and lets it go (WM_HSCROLL with TB_THUMBTRACK, then
// TB_THUMBPOSITION).
BOOL DialogSlide(HWND trackbar, int position);
// Presses the arrow of a split button (BCN_DROPDOWN).
BOOL DialogDropDown(HWND button);
// Presses Escape or Enter in a dialog.
BOOL DialogPressKey(HWND dialog, int vk);
// The close box of a top-level dialog (WM_CLOSE).
BOOL DialogCloseBox(HWND dialog);
// The pointer moves to a point of a control's client area (WM_MOUSEMOVE), or leaves it.
BOOL DialogPointerMove(HWND control, int x, int y);
BOOL DialogPointerLeave(HWND control);

// The template name and id a dialog was made from ("" and 0 for other windows).
const char* DialogName(HWND dialog);
int DialogTemplateId(HWND dialog);
// Every top-level dialog alive, oldest first.
int ListDialogs(HWND* out, int capacity);
// The child windows of a dialog or control in creation order (pages made inside a dialog among them); the
// count, of which at most `capacity` are written.
int ListChildWindows(HWND parent, HWND* out, int capacity);
// The class name a window was made with ("" for a window that is not a dialog's).
const char16_t* DialogClassName(HWND hwnd);

// Writes a dialog as drawn by GTK into a PNG file (UTF-8 host path); FALSE when it is not drawn.
BOOL SaveDialogPicture(HWND dialog, const char* path);
// Whether a tooltip window currently shows its tip.
BOOL TooltipShowing(HWND tooltip);

// Answers of automated runs: VELMORRA_DIALOG_ANSWERS holds "name=id" pairs separated by commas. A named
// dialog runs without a display and its control `id` is clicked as soon as it can be; other askers (message
// boxes before a dialog) read their answer with FindDialogAnswer.
bool FindDialogAnswer(const char* name, int* answer);
