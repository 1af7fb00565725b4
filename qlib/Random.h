// Random identifiers (Mersenne Twister seeded once from the system) and floating-point helpers.
#pragma once

#include "qlib/Xorshift.h"

#include <cstdint>

namespace quillon {

// Four 32-bit words, word 0 first.
struct id128_t {
    uint32_t words[4];
};

// A fresh identifier; thread-safe. Throws std::runtime_error("invalid random_device value") when the
// system's random source fails at the first call.
id128_t make_random_id128();
// Word 0 of a fresh identifier.
uint32_t make_random_id32();
bool id128_not_equal(const id128_t& a, const id128_t& b);

// The adjacent float above x (IEEE nextUp).
float next_float_up(float x);
// x wrapped into [0, period): NaN for a NaN argument or an infinite period, 0 for a period <= 0.
float wrap_period(float x, const float* period);

namespace Xorshift {
// Fills the global state from a fresh identifier (done once before the program's entry).
void seed_global_state();
} // namespace Xorshift

} // namespace quillon

// x rounded to an integer value, halves to the even neighbour.
double round_half_even(double x);
// The adjacent double below x (IEEE nextDown).
double float_next_below(double x);
