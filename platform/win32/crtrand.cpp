#include "platform/win32/crtrand.h"

namespace {
thread_local uint32_t g_holdrand = 1;
}

int crt_rand() {
    g_holdrand = g_holdrand * 214013u + 2531011u;
    return static_cast<int>((g_holdrand >> 16) & 0x7FFFu);
}

void crt_srand(uint32_t seed) {
    g_holdrand = seed;
}
