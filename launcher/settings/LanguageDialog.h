// The language dialog: the player picks the display language among those the localisation information offers,
// stored as "Language". Mode 1 runs at the first start, mode 0 from the launcher settings page.
#pragma once

#include "platform/dialog/dialog.h"

namespace launcher {

// 1 when a language was stored, 2 when cancelled (or, in settings mode, the stored language was chosen
// again), -2 when no language could be listed or stored, -1 when the dialog could not be shown.
int ShowLanguageDialog(HWND owner, int mode);
// 0 for an identifier whose low word is 0; in settings mode 2 when "Language" already holds it; otherwise
// writes "Language" (the low word) and answers 1, or 0 when the write fails.
int StoreLanguage(DWORD languageId, int mode);
INT_PTR CALLBACK LanguageDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

} // namespace launcher
