#include "graphics/field/FieldTargets.h"

#include "qlib/RegistrySettings.h"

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

namespace {

int32_t ReadSetting(const WCHAR* name, int32_t def) {
    DWORD v = DWORD(def);
    RegReadValue(u"main", name, &v, sizeof v);
    return int32_t(v);
}

} // namespace

FieldSettings ReadFieldSettings() {
    // Read again only when the stored settings changed since (each frame asks).
    thread_local uint64_t readAt = 0;
    thread_local FieldSettings s;
    if (const uint64_t serial = platform::RegistryChangeSerial(); serial != readAt) {
        s.shaders = ReadSetting(u"ShaderEnable", 1) != 0;
        s.bump = ReadSetting(u"BumpEnable", 1) != 0;
        s.reflectLevel = ReadSetting(u"ReflectLevel", 1);
        s.glare = ReadSetting(u"GlareEnable", 1) != 0;
        s.shadow = ReadSetting(u"ShadowEnable", 1) != 0;
        s.fieldReduce = ReadSetting(u"FieldReduce", 0);
        readAt = serial;
    }
    return s;
}

UINT FieldReduceDivisor(int32_t fieldReduce) {
    return std::max<UINT>(1, PowerOfTwo(fieldReduce));
}
