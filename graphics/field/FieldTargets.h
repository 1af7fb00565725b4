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

// The field's settings (section "main"): all on, "ReflectLevel" 1, "FieldReduce" 0 unless stored otherwise.
struct FieldSettings {
    bool shaders = true; // "ShaderEnable"
    bool bump = true;    // "BumpEnable": shader materials and reflections
    int32_t reflectLevel = 1;
    bool glare = true;  // "GlareEnable"
    bool shadow = true; // "ShadowEnable"
    int32_t fieldReduce = 0;
};
FieldSettings ReadFieldSettings();
// 2^FieldReduce, at least 1 (held to 2^16).
UINT FieldReduceDivisor(int32_t fieldReduce);
