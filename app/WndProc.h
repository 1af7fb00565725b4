// The main window's procedure: keys, menu commands and window events become pause state, program commands
// and private messages; every message is offered to the menus and the top process first.
#pragma once

#include "platform/windows.h"

#include <memory>
#include <string>

// Private messages of the main window.
enum : UINT {
    WM_APP_CLOSE_NOW = WM_USER + 10,
    WM_APP_WAIT = WM_USER + 12,
    WM_APP_FIT_WINDOW = WM_USER + 16,
    WM_APP_MESSAGE_BOX = WM_USER + 17,
    WM_APP_ACTIVATION = WM_USER + 18,
    WM_APP_DISPLAY_MODE_FAILED = WM_USER + 19,
    WM_APP_ACQUIRE_INPUT = WM_USER + 20,
    WM_APP_CLOSE_IME = WM_USER + 21,
    WM_APP_SETTINGS_CHANGED = WM_USER + 22,
    WM_APP_TEXT_INPUT = WM_USER + 23,
    WM_APP_CREATED = WM_USER + 26,
};

// State of the procedure (window thread only).
struct WindowProcState {
    BYTE closing = 0;
    int32_t swallowNextClick = 0;
    int32_t ending = 0;
    int32_t frameRateOverlay = 0;
    char typed[80] = {};
    BYTE windowDestroyed = 0;
};
extern WindowProcState g_wnd;

// A text-input request made for the scripts; the dialog edits `second`.
struct INPUTTEXTINFO {
    std::u16string first;
    std::u16string second;
    int32_t maxLength = 0x7FFFFFFF;
    int32_t state = 0; // 0 waiting, 1 shown, 3 closed, 4 replaced
    int32_t accepted = 0;
};

// A message box shown by the procedure for another part of the program (WM_USER+17 carries its id).
struct MessageBoxRequest {
    HWND owner = nullptr;
    std::u16string text;
    std::u16string caption;
    UINT type = 0;
    int quitAnswer = 0;
};
// Queues a message box request; the procedure shows it and posts the immediate close on the quit answer.
void PostMessageBoxRequest(HWND hwnd, MessageBoxRequest request);

LRESULT CALLBACK MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void CloseImeIfOpen(HWND hwnd);
bool OpenWebLink(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
std::shared_ptr<INPUTTEXTINFO> RequestTextInput(const std::u16string& first, const std::u16string& second);
std::shared_ptr<INPUTTEXTINFO> CurrentTextInputRequest();
// True when the typed characters end with the word (any case); the buffer is then emptied. Null empties it.
bool IsTypedWord(const char* word);
// A developer access word: the setting `name` of section "main" (text) when it exists, else the built-in
// word.
std::string ReadTypedAccessWord(const char16_t* name, const char* builtIn);

// Web addresses of the link commands (the maker's pages), from the setting "WebLinks" when present.
const char* WebLinkAddress(int command);

// A dialog of the program drawn inside the main window (the text box of the scripts). While one is open it
// gets the main window's messages first, the main window's accelerators are off, and the scenario player
// counts it as another window of the program being active.
class IProgramDialog {
  public:
    virtual ~IProgramDialog() = default;
    // True when the dialog consumed the message.
    virtual bool HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
};
// Opens (or with null closes) the program dialog.
void SetProgramDialog(IProgramDialog* dialog);
bool ProgramDialogActive();

// The main window (null until it exists).
HWND GetMainWindow();
void SetMainWindow(HWND hwnd);
