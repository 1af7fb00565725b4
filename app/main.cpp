// Entry of the game program.
#include "app/Startup.h"

int main() {
    return WinMain(nullptr, nullptr, nullptr, 1);
}
