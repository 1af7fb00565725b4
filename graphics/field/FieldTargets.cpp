#include "graphics/field/FieldTargets.h"

#include <algorithm>
#include <cmath>

namespace {

// 2^exponent truncated to an integer, held to 2^16.
UINT PowerOfTwo(int32_t exponent) {
    return (UINT)std::pow(2.0, (double)std::min(exponent, 16));
}

} // namespace

FieldTargetSizes ComputeFieldTargetSizes(UINT backWidth, UINT backHeight, int32_t reflectLevel,
                                         int32_t fieldReduce) {
    FieldTargetSizes s{};
    const UINT side = std::min(backWidth, backHeight);
    s.base = 256;
    while (s.base < side && s.base < (1u << 30))
        s.base *= 2;
    s.divisor = std::max(1u, PowerOfTwo(fieldReduce));
    const UINT level = PowerOfTwo(reflectLevel - 1);
    s.reflect = level * (s.base / 4) / s.divisor;
    s.under = level * (s.base / 2) / s.divisor;
    s.glare = s.base / 8 / s.divisor;
    s.shadow = s.base / s.divisor;
    return s;
}
