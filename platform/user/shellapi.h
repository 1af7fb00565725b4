// Opening documents, folders and web addresses with the desktop's handler.
#pragma once

#include "platform/win32/windef.h"

// "open" of a folder, a file or an address through xdg-open, started with an argument vector (no shell). The
// result is above 32 on success, as on Windows; 2 (file not found) when the handler could not be started.
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        int showCommand);
// The program that ShellExecuteW starts (tests point it elsewhere); null restores "xdg-open".
void SetShellOpenProgram(const char* program);

// Starts the program again in place of this process (execv of the running executable, with the environment
// and working folder as they are). Returns only when that fails.
BOOL RestartProgram();

// The notification-area icon, on a StatusNotifier host (libayatana-appindicator). Without a host on the
// session bus NIM_ADD answers FALSE. An indicator reports no clicks, only its menu (SetNotifyIconMenu): a
// chosen item reaches the window as the callback message with WM_RBUTTONUP, and the next pop-up menu the
// window shows answers that item.
#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002
#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004
struct NOTIFYICONDATAW {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    WCHAR szTip[128];
};
BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data);
// The items the icon offers (a pop-up menu; its first sub-menu when it is a menu bar); kept as a copy.
void SetNotifyIconMenu(HWND hwnd, UINT id, HMENU menu);
// Whether a notification-area host is there (tests may pretend there is none: VELMORRA_NO_TRAY_HOST=1).
bool NotifyIconHostPresent();
