// The C run-time's rand()/srand() of the original platform: a per-thread linear congruential generator seeded
// with 1, answering 0..32767. Code that depends on its sequence or its range calls these instead of libc's.
#pragma once

#include <cstdint>

constexpr int CRT_RAND_MAX = 0x7FFF;

int crt_rand();
void crt_srand(uint32_t seed);
