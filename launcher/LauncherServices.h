// What the launcher gives the rest of the program: its dialog templates, the shell's dialogs (version,
// display-mode failure, support mail) and the dialogs of the start-up sequence in start-up's answers.
#pragma once

#include "platform/win32/windef.h"

namespace launcher {

// Registers the templates and installs the shell's launcher services (once).
void InstallLauncherServices();

// Start-up's language step: 1 with the stored identifier in *chosen, 2 when the player quit, 0 when no
// language was stored (no display, nothing to list): start-up then keeps its own choice.
int ChooseLanguageAtStart(LANGID* chosen);

// The first start's question for network consent (text 112): true for yes.
bool AskNetworkConsent();

// After the program has ended: when the player changed the language, starts the program again; a start that
// fails tells the player to start it by hand.
void RestartIfRequested();

} // namespace launcher
