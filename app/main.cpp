// Entry of the game program.
#include "app/Startup.h"
#include "menus/SystemMenu.h"
#include "qlib/StaticInit.h"

int main() {
    quillon::StaticInitialise();
    menus::InstallSystemMenus();
    return WinMain(nullptr, nullptr, nullptr, 1);
}
