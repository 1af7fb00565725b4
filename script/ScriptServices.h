// What the script host offers the shell: the start-up steps of the scripts and the script-host seam.
#pragma once

namespace script {

// Creates the script core and sets up the script state for a new game.
void SetupScripts();
// Starts the main script "trial" at its label "top"; false when it did not start.
bool StartScripts();
// Returns the scenario side to its start state (the program's exit path); nothing when no script started.
void ShutdownGame();
// Destroys the script core and lets the scenario's device objects go.
void CloseScripts();
// Reads the message font setting and puts both message windows on it.
void ReadMessageFontSetting();
// Installs the script host behind app's ScriptHost() (and the script API package).
void InstallScriptServices();

} // namespace script
