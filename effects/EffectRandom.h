// Random draws of effects: uniform floats and doubles from the program-wide xorshift state, and random
// directions. Effects share that state with other presentation code, so their scatter is never part of a
// battle's reproducible draws.
#pragma once

#include "platform/d3dx9/d3dx9math.h"
#include "qlib/Xorshift.h"

namespace quillon {

struct fx_real_range_t {
    float lo, hi;
};
// One engine step h: lo + (hi - lo) * (h / 2^32), in float. Inline: a spawner draws thousands at a time.
inline float fx_random_real(const fx_real_range_t& range) {
    const float h = static_cast<float>(Xorshift::global_rand());
    return range.lo + (range.hi - range.lo) * (h / 4294967296.0f);
}

} // namespace quillon

struct EffectRealRange {
    double lo, hi;
};

// The fixed ranges built at start.
extern const quillon::fx_real_range_t kFxUnitFloat;     // [0, 0.99999994]
extern const quillon::fx_real_range_t kFxPositiveFloat; // [smallest normal float, 0.99999994]
extern const EffectRealRange kEffectUnitDouble;         // [0, 1]
extern const EffectRealRange kEffectUnitDoubleBelowOne; // [0, the double just below 1]

// Two engine steps r1, r2: lo + (hi - lo) * (r1 + r2 2^32) / 2^64.
double EffectRandomReal(const EffectRealRange& range);
// A draw on [0, 1].
double EffectRandom();
// A draw between a and b in either order; a == b returns a without a draw.
double EffectRandomBetween(double a, double b);
// A unit vector from two angles each drawn over the whole circle (not uniform over the sphere).
void EffectRandomDirection(D3DXVECTOR3* out);
// (cos a, 0, sin a) for a drawn over the whole circle.
void EffectRandomFlatDirection(D3DXVECTOR3* out);
// (cos e cos a, sin e, cos e sin a): elevation e, azimuth a.
void DirectionFromAngles(D3DXVECTOR3* out, float elevation, float azimuth);
