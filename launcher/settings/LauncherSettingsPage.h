// The launcher's settings tab: screen mode and resolution, device and presentation options, network use and
// the update check, the game pad, the language and the page's reset. Every control writes its setting at
// once.
#pragma once

#include "platform/dialog/dialog.h"

namespace launcher {

INT_PTR CALLBACK LauncherSettingsPage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Set when the player changed the language: the program starts itself again once it has ended.
bool RestartRequested();
void ClearRestartRequest();

} // namespace launcher
