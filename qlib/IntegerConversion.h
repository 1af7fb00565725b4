// Explicit conversions of doubles to 32-bit integers with a defined answer for every input: the value
// truncated toward zero, or the integer-indefinite value 0x80000000 for NaN and for results out of range
// (what the processor's truncating conversion gives), never undefined behaviour.
#pragma once

#include <cmath>
#include <cstdint>

namespace quillon {

constexpr uint32_t kIntegerIndefinite = 0x80000000u;

inline int32_t truncate_to_int32(double value) {
    if (std::isnan(value))
        return (int32_t)kIntegerIndefinite;
    double t = std::trunc(value);
    if (t < -2147483648.0 || t > 2147483647.0)
        return (int32_t)kIntegerIndefinite;
    return (int32_t)t;
}

inline uint32_t truncate_to_uint32(double value) {
    if (std::isnan(value))
        return kIntegerIndefinite;
    double t = std::trunc(value);
    if (t < 0.0 || t > 4294967295.0)
        return kIntegerIndefinite;
    return (uint32_t)t;
}

} // namespace quillon
