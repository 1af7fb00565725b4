// Entry of the game program.
#include "app/Startup.h"
#include "program/Services.h"
#include "qlib/StaticInit.h"

int main() {
    quillon::StaticInitialise();
    program::InstallServices();
    return WinMain(nullptr, nullptr, nullptr, 1);
}
