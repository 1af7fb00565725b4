// Dialog boxes in the Windows API shape: modal and modeless dialogs made from the program's registered
// templates, their controls, and the window functions that only dialogs and controls need. Dialogs are
// drawn with GTK 3; each dialog and control is a window handle that the window functions of
// platform/user accept (SendMessage, PostMessage, ShowWindow, SetWindowPos, SetWindowText ...).
#pragma once

#include "platform/dialog/commctrl.h"
#include "platform/user/winuser.h"

typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// Dialog styles and messages.
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define WM_GETDLGCODE 0x0087
#define WM_NEXTDLGCTL 0x0028
#define DM_GETDEFID (WM_USER + 0)
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define GWLP_ID (-12)
#define GWLP_HWNDPARENT (-8)
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_GETFONT 0x0031
#define WM_SETICON 0x0080
#define WM_MOUSELEAVE 0x02A3
#define WM_ENABLE 0x000A
#define ICON_SMALL 0
#define ICON_BIG 1

// Runs a modal dialog from the template registered under `templateName` (MAKEINTRESOURCEW(id)); the
// procedure gets WM_INITDIALOG with `param`. Returns EndDialog's result, or -1 when the dialog cannot be
// shown (no such template, no display and no automation; see platform/dialog/dialogtest.h).
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
// A modeless dialog (a page inside another dialog when the parent is a dialog or a control of one).
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
// Ends a modal dialog once its procedure returns; the dialog is destroyed by the loop that runs it.
BOOL EndDialog(HWND dialog, INT_PTR result);

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int maxCount);
// The text in the thread's ANSI code page.
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
int GetWindowTextLengthW(HWND hwnd);

BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
HWND GetParent(HWND hwnd);
HWND SetParent(HWND child, HWND newParent);
// The dialog a control or page belongs to, walking up to the top-level dialog (GA_ROOT).
#define GA_PARENT 1
#define GA_ROOT 2
HWND GetAncestor(HWND hwnd, UINT flags);
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Creates a control window inside a dialog (the tooltip class TOOLTIPS_CLASSW among them).
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// The screen rectangle in the client coordinates of another window (MapWindowPoints with two points).
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
BOOL IsChild(HWND parent, HWND hwnd);
BOOL IsDialogWindow(HWND hwnd);

// Icons: the program icon 100 (and its twins 101, 102) is the only icon resource.
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
#define IMAGE_ICON 1
#define IMAGE_BITMAP 0
#define LR_DEFAULTCOLOR 0
#define LR_SHARED 0x8000
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
// Pictures built into the program (IMAGE_BITMAP for LoadImageW): registered under a resource number as
// top-down ARGB pixels, copied. A picture static (SS_BITMAP) shows its bitmap stretched over the control.
void RegisterBitmapResource(WORD id, int width, int height, const uint32_t* argb);
// The pixel size of a bitmap from LoadImageW; FALSE for anything else.
BOOL GetBitmapSize(HANDLE bitmap, SIZE* size);

// The font dialog: GTK's font chooser, with the faces the filter allows.
#define CF_SCREENFONTS 0x00000001
#define CF_INITTOLOGFONTSTRUCT 0x00000040
#define CF_NOVERTFONTS 0x01000000
#define CF_ENABLEHOOK 0x00000008
// Only faces drawn from outlines (fontconfig's scalable faces; TrueType and OpenType alike).
#define CF_SCALABLEONLY 0x00020000
#define CF_TTONLY 0x00040000
#define CF_FORCEFONTEXIST 0x00010000
// The chooser offers no size (family and style only); GTK has no script list, so CF_NOSCRIPTSEL changes
// nothing.
#define CF_NOSIZESEL 0x00200000
#define CF_NOSCRIPTSEL 0x00800000
typedef UINT_PTR (*LPCFHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
struct CHOOSEFONTW {
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;
    LOGFONTW* lpLogFont;
    INT iPointSize;
    DWORD Flags;
    DWORD rgbColors;
    LPARAM lCustData;
    LPCFHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
    HINSTANCE hInstance;
    LPWSTR lpszStyle;
    WORD nFontType;
    INT nSizeMin;
    INT nSizeMax;
};
// Decides whether the chooser offers a face (narrow UTF-8 family name, italic or oblique style flag).
typedef bool (*FontChooserFilter)(const char* family, bool slanted, void* data);
void SetFontChooserFilter(FontChooserFilter filter, void* data);
BOOL ChooseFontW(CHOOSEFONTW* choose);
// Whether an installed family has a scalable face (false for an unknown family).
bool FontFamilyScalable(const char* family);

// Measures text with Pango in the font selected into the device context (GetDC and SelectObject of
// platform/gdiplus); without one, in the dialogs' own font. FALSE when the desktop module that measures
// cannot be loaded.
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, SIZE* size);
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size);
