// The composition root: the one place that wires every module's services into the layers below it.
#pragma once

namespace program {

// Installs the services of every module into the shell (app's service interfaces). Runs once before WinMain;
// tests that run the whole program call it the same way.
void InstallServices();

} // namespace program
