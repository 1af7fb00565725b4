// Entry of the game program.
#include "app/Startup.h"
#include "launcher/LauncherServices.h"
#include "program/Services.h"
#include "qlib/StaticInit.h"

int main() {
    quillon::StaticInitialise();
    program::InstallServices();
    const int result = WinMain(nullptr, nullptr, nullptr, 1);
    launcher::RestartIfRequested();
    return result;
}
