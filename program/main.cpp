// Entry of the game program.
#include "app/Startup.h"
#include "launcher/LauncherServices.h"
#include "platform/user/display.h"
#include "program/Services.h"
#include "qlib/StaticInit.h"

#include <cstdio>
#include <string>

int main() {
    // A game nobody sees would run on until killed: without a display the program ends at once.
    std::string why;
    if (!platform::DisplayReachable(&why)) {
        std::fprintf(stderr, "velmorra_2: no display to show the game on: %s\n", why.c_str());
        return 1;
    }
    quillon::StaticInitialise();
    program::InstallServices();
    const int result = WinMain(nullptr, nullptr, nullptr, 1);
    launcher::RestartIfRequested();
    return result;
}
