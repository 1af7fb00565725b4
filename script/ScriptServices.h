// What the script host offers the shell: the start-up steps of the scripts and the script-host seam.
#pragma once

namespace script {

// Creates the script core and its state ("_global", "reload", "init").
void SetupScripts();
// Starts the main script "trial" at its label "top"; false when it did not start.
bool StartScripts();
// Destroys the script core.
void CloseScripts();
// Installs the script host behind app's ScriptHost() (and the script API package).
void InstallScriptServices();

} // namespace script
