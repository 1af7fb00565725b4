// The version dialog, the dialog after a failed switch between full screen and window, and the check of the
// shader compiler library with its DirectX dialog.
#pragma once

#include "platform/dialog/dialog.h"

namespace launcher {

INT_PTR CALLBACK VersionDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Param: non-zero when the failed switch was to window mode. Ends with 1 (resume) or 7 (quit).
INT_PTR CALLBACK ModeFailedDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DirectXDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void ShowVersionDialog(HWND owner);
// 1 resume, 7 quit; 1 also when the dialog cannot be shown.
int ShowModeFailedDialog(HWND owner, bool windowFailed);
// True to go on with the start-up: the shader compiler library is in the system folder, or the player chose
// to play anyway; false after the download page was opened.
bool CheckDirectXRuntime();

} // namespace launcher
