// Entry of the game program.
#include <cstdio>

#ifndef VELMORRA_VERSION
#define VELMORRA_VERSION "0.0.0"
#endif

int main() {
    std::printf("velmorra_2 %s\n", VELMORRA_VERSION);
    return 0;
}
