// Dialog templates as records in the program: caption, size in dialog units and the controls with their
// ids, classes, styles, rectangles and texts, registered under one resource id per language.
#pragma once

#include "platform/win32/windef.h"

#include <vector>

#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L

// A text in the two languages a template is written in; Chinese templates show the English text until
// they are translated. Null reads as empty.
struct DialogText {
    const char16_t* japanese = nullptr;
    const char16_t* english = nullptr;
};

struct DialogControlTemplate {
    int id = 0;
    const char16_t* className = nullptr; // WC_BUTTONW, WC_STATICW, ... (platform/dialog/commctrl.h)
    DWORD style = 0;                     // window and class styles; WS_VISIBLE shows the control
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    DialogText text;
};

struct DialogTemplate {
    // The dialog's name in logs and in the answers of automated runs ("language", "launcher", ...).
    const char* name = "";
    DWORD style = 0; // WS_CHILD for pages made inside another dialog
    short x = 0, y = 0, cx = 0, cy = 0;
    DialogText caption;
    std::vector<DialogControlTemplate> controls;
    // The menu bar: a menu resource (RegisterMenuResource) per language index, 0 for none. Its commands
    // reach the dialog as WM_COMMAND.
    WORD menu[4] = {0, 0, 0, 0};
};

// Registers a template under its resource id for each language: index 0 English, 1 Japanese, 2 Simplified
// Chinese, 3 Traditional Chinese. The language of the id chooses the texts and the font (Segoe UI, Meiryo UI,
// Microsoft YaHei UI, Microsoft JhengHei UI at 9 points, through fontconfig). An id of 0 is skipped. The
// template must outlive every dialog made from it.
void RegisterDialogTemplate(const DialogTemplate* dialog, const WORD (&ids)[4]);
// The template registered under an id, or null; `language` receives the language index of the id.
const DialogTemplate* FindDialogTemplate(WORD id, int* language = nullptr);

// Dialog units to pixels: the base units of the dialogs' 9-point font (7 by 15 pixels).
inline int DialogUnitsToPixelsX(int units) {
    return (units * 7 + 2) / 4;
}
inline int DialogUnitsToPixelsY(int units) {
    return (units * 15 + 4) / 8;
}
