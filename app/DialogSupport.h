// Dialog support: the bracket that pauses the game and shows the system cursor while a dialog, message box
// or menu is open over it, the dialogs' scratch-text refresh timers and a few small queries.
#pragma once

#include "platform/windows.h"

// Nesting counter of EnableDialogBox brackets.
extern int32_t g_dialogNesting;

// Brackets a dialog: true at the outermost level pauses the game and enters dialog-box mode; false at the
// outermost level leaves it. Inner brackets return S_FALSE and log nothing; a close without an open bracket is
// logged as a warning and returns S_FALSE.
HRESULT EnableDialogBox(bool enable);

// What EnableDialogBox needs of the device and the cursor; absent services answer S_OK and do nothing.
struct DialogBoxHooks {
    HRESULT (*setDialogBoxMode)(bool enable) = nullptr;
    void (*applyCursorType)(int type) = nullptr;
    bool (*disguiseActive)() = nullptr;
    void (*log)(const char* line) = nullptr;
};
void SetDialogBoxHooks(const DialogBoxHooks& hooks);

// Refresh timers of modal dialogs: scratch texts are recycled at most every 0.1 s while dialogs run their
// own loops.
UINT_PTR RegisterDialogRefreshTimer(HWND dialog, TIMERPROC proc);
void CALLBACK DialogRefreshTimerProc(HWND, UINT, UINT_PTR, DWORD);
void UnregisterDialogRefreshTimer(HWND dialog);
// The recycling the refresh timers run (the scratch-text pools' refresh once it exists).
void SetScratchRecycler(void (*recycle)());

// The characters of the program's title.
const WCHAR* GetAppTitleText();
// Desktop composition can be switched off only on systems before Windows 8; never here.
bool CanDisableComposition();

// Key/value pairs of the last connection answer; FindAnswerValue(key) starts at the first pair, (nullptr)
// continues after the previous match. Keys compare without regard to case.
void SetConnectionAnswers(const char* const* pairs, int pairCount);
const char* FindAnswerValue(const char* key);
