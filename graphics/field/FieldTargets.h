// The sizes of the field's render targets from the back buffer and the "ReflectLevel" and "FieldReduce"
// settings.
#pragma once

#include "platform/windows.h"

#include <cstdint>

struct FieldTargetSizes {
    UINT base;    // smallest power of two not below the back buffer's smaller side, at least 256
    UINT divisor; // 2^FieldReduce, at least 1
    UINT reflect; // 2^(ReflectLevel - 1) x base / 4 / divisor (0 when ReflectLevel is 0)
    UINT under;   // 2^(ReflectLevel - 1) x base / 2 / divisor
    UINT glare;   // base / 8 / divisor
    UINT shadow;  // base / divisor
};

// Setting values outside reason (a level of 40) are held to powers of two up to 2^16, so no size overflows.
FieldTargetSizes ComputeFieldTargetSizes(UINT backWidth, UINT backHeight, int32_t reflectLevel,
                                         int32_t fieldReduce);
