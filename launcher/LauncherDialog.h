// The launcher: the dialog before the game window with its notice and settings tabs and the start button that
// waits for the pack archives.
#pragma once

#include "platform/dialog/dialog.h"

namespace launcher {

INT_PTR CALLBACK LauncherDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Page 0 the notice page, page 1 the settings page, made inside the tab control; null for other indexes or
// when the page cannot be made.
HWND CreateLauncherPage(HWND tab, int index, LPARAM byTabSwitch);
// Runs the launcher with no owner: 1 start, 2 leave. Without a display the stored screen settings still apply
// and the answer is 1.
int ShowLauncher();

// Tests: what tells the launcher that every archive has its index (null: the archive layer's answer).
void SetArchivesReadyProbeForTesting(bool (*probe)());
// Tests: what the launcher gives the call to make when the archives become ready (null: the archive layer).
void SetArchivesListenerForTesting(void (*listen)(void (*listener)(void*), void* user));

} // namespace launcher
