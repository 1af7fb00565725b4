// Entry of the game program.
#include "app/Startup.h"
#include "qlib/StaticInit.h"

int main() {
    quillon::StaticInitialise();
    return WinMain(nullptr, nullptr, nullptr, 1);
}
