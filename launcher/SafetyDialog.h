// The safety dialog shown after a run that did not end in order (emergency notes; start, leave, or write to
// support) and the support mail that carries the last run's log on the clipboard.
#pragma once

#include "platform/dialog/dialog.h"

#include <string>

namespace launcher {

INT_PTR CALLBACK SafetyDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs the safety dialog with no owner: 1 start the game, 2 leave; -1 when it could not be shown.
int ShowSafetyDialog();

// Puts the log followed by "support.txt" on the clipboard and opens the player's mail program with a
// prepared mail to the support address.
void SendSupportMail(HWND owner);
// The mail link: "mailto:" address "?subject=" title and text 159 "&body=" text 149, as a valid URI (the
// subject percent-encoded as UTF-8; the body keeps its escapes, only characters a URI cannot hold are
// encoded).
std::u16string SupportMailLink();

} // namespace launcher
