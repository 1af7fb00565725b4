// The in-game settings sheet: a modal dialog with a tab per settings page (sound, message, voice, other,
// system environment) whose page is made afresh whenever its tab is chosen.
#pragma once

#include "platform/dialog/dialog.h"

namespace launcher {

// Runs the sheet over the main window; the command id picks the first tab (41012 sound, 41013 message,
// 41015 voice, 41014 other, 41011 system environment; any other the sound tab). When it has closed the
// main window is told (WM_APP_SETTINGS_CHANGED).
void OpenSettingsSheet(int command);

// The page of a command id as a modeless child of `parent` (the tab control), or null for an unknown one.
HWND CreateSettingsPage(HWND parent, int command);

INT_PTR CALLBACK SettingsSheet(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The page window shown now (null while no sheet is open).
HWND CurrentSettingsPage();

} // namespace launcher
