#include "effects/EffectRandom.h"

#include "effects/EaseCurves.h"
#include "qlib/Xorshift.h"

#include <cfloat>
#include <cmath>

const quillon::fx_real_range_t kFxUnitFloat{0.0f, 0.99999994f};
const quillon::fx_real_range_t kFxPositiveFloat{FLT_MIN, 0.99999994f};
const EffectRealRange kEffectUnitDouble{0.0, 1.0};
const EffectRealRange kEffectUnitDoubleBelowOne{0.0, std::nextafter(1.0, 0.0)};

// The doubles here are always drawn at full 53-bit precision (SSE2), so the precision switch the draws
// once needed is gone.
double EffectRandomReal(const EffectRealRange& range) {
    quillon::Xorshift::global_engine_t engine;
    return range.lo + (range.hi - range.lo) * quillon::Xorshift::canonical(engine);
}

double EffectRandom() {
    return EffectRandomReal(kEffectUnitDouble);
}

double EffectRandomBetween(double a, double b) {
    if (a == b)
        return a;
    return a < b ? EffectRandomReal({a, b}) : EffectRandomReal({b, a});
}

void DirectionFromAngles(D3DXVECTOR3* out, float elevation, float azimuth) {
    const float ce = std::cos(elevation);
    *out = D3DXVECTOR3(ce * std::cos(azimuth), std::sin(elevation), ce * std::sin(azimuth));
}

void EffectRandomDirection(D3DXVECTOR3* out) {
    const float e = quillon::fx_random_real(kFxUnitFloat) * kEffectTwoPi;
    const float a = quillon::fx_random_real(kFxUnitFloat) * kEffectTwoPi;
    DirectionFromAngles(out, e, a);
}

void EffectRandomFlatDirection(D3DXVECTOR3* out) {
    const float a = quillon::fx_random_real(kFxUnitFloat) * kEffectTwoPi;
    *out = D3DXVECTOR3(std::cos(a), 0.0f, std::sin(a));
}
