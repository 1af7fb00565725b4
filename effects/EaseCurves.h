// Ease curves and track functions: the plain functions that animate one billboard value (or a camera move,
// a fade, a title easing) over time. Tables and track records hold pointers to them.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

// An ease curve: normalised time (usually 0..1) to a progress value, computed in double, rounded to float.
using EaseFunc = float (*)(double);

// The float constants of pi the curves and tracks use.
constexpr float kEffectPi = 3.1415927f;
constexpr float kEffectHalfPi = 1.5707964f;
constexpr float kEffectTwoPi = 6.2831855f;
constexpr float kEffectFourPi = 12.566371f;

float EaseLinear(double x);
float EaseSinQuarter(double x); // sin(x pi/2)
float EaseSinHalf(double x);    // sin(x pi)
float EaseAbsSin(double x);     // |sin(x pi)|
float EaseAbsSin2(double x);    // |sin(x 2pi)|
float EaseAbsSin4(double x);    // |sin(x 4pi)|
float EaseSqrt(double x);
float EaseRoot4(double x);
float EaseRoot8(double x);
float EaseRoot16(double x);
float EaseSquare(double x);
float EaseCube(double x);
// Takes one draw of the program-wide random state: 0 when it is odd, else x.
float EaseFlicker(double x);

// The ease word of a track: a curve, or, for the leap tracks, a phase number in its place. A track without a
// curve eases linearly.
struct TrackEase {
    EaseFunc curve = nullptr;
    int32_t phase = 0;
    float operator()(double x) const { return curve ? curve(x) : static_cast<float>(x); }
};

// A track function: writes `out` from the initial value at time t of duration d with the ease and the two
// parameter blocks; returns whether it wants to run on past the duration.
template <class V>
using TrackFunc = bool (*)(V* out, const V* initial, double t, double d, const TrackEase* ease, const V* a,
                           const V* b);

// The do-nothing track: writes nothing, runs on.
template <class V> bool TrackNone(V*, const V*, double, double, const TrackEase*, const V*, const V*) {
    return true;
}

// A track record: function, ease and the blocks A and B.
template <class V> struct STrack {
    TrackFunc<V> func = &TrackNone<V>;
    TrackEase ease;
    V a{};
    V b{};
    bool IsNone() const { return func == &TrackNone<V>; }
    // A track that does nothing (most of a piece's seven) is not called.
    bool Run(V* out, const V* initial, double t, double d) const {
        return IsNone() || func(out, initial, t, d, &ease, &a, &b);
    }
};

// Float tracks.
bool TrackLerpFloat(float* out, const float* initial, double t, double d, const TrackEase* e, const float* a,
                    const float* b);
// Absolute time: initial + A E(t) (steady spin or drift).
bool TrackRateFloat(float* out, const float* initial, double t, double d, const TrackEase* e, const float* a,
                    const float* b);
// Alpha rising until u = A, held until B, falling to 0 at u = 1 (u = t / d), eased.
bool TrackFadeEnvelope(float* out, const float* initial, double t, double d, const TrackEase* e,
                       const float* a, const float* b);

// Two-float tracks (sizes, anchors).
bool TrackLerpVec2(D3DXVECTOR2* out, const D3DXVECTOR2* initial, double t, double d, const TrackEase* e,
                   const D3DXVECTOR2* a, const D3DXVECTOR2* b);
// A size popping to A (width wobbling) over the first part of the duration.
bool TrackPopSize(D3DXVECTOR2* out, const D3DXVECTOR2* initial, double t, double d, const TrackEase* e,
                  const D3DXVECTOR2* a, const D3DXVECTOR2* b);
// Swings between initial and A by |sin| of an angle that starts at B.x and turns by B.y.
bool TrackSwingThreePhase(D3DXVECTOR2* out, const D3DXVECTOR2* initial, double t, double d,
                          const TrackEase* e, const D3DXVECTOR2* a, const D3DXVECTOR2* b);
bool TrackSwingTwoPhase(D3DXVECTOR2* out, const D3DXVECTOR2* initial, double t, double d, const TrackEase* e,
                        const D3DXVECTOR2* a, const D3DXVECTOR2* b);

// Three-float tracks (positions).
bool TrackLerpVec3(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                   const D3DXVECTOR3* a, const D3DXVECTOR3* b);
// Absolute time: initial + A q + B q^2 / 2 with q = E(t) (A velocity, B acceleration).
bool TrackBallistic(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                    const D3DXVECTOR3* a, const D3DXVECTOR3* b);
bool TrackRateVec3(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                   const D3DXVECTOR3* a, const D3DXVECTOR3* b);
// A lob from initial to A whose apex is offset by B; false once y is 0 or below.
bool TrackArcToGround(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                      const D3DXVECTOR3* a, const D3DXVECTOR3* b);
// Two hops: 70 % of A at full height A.y, then 30 % at half height.
bool TrackDoubleHop(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                    const D3DXVECTOR3* a, const D3DXVECTOR3* b);
bool TrackHop(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
              const D3DXVECTOR3* a, const D3DXVECTOR3* b);
// initial -> A -> B in three (two) phases with a sideways wobble; the ease word holds the wobble's phase.
bool TrackLeapThreePhase(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                         const D3DXVECTOR3* a, const D3DXVECTOR3* b);
bool TrackLeapTwoPhase(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                       const D3DXVECTOR3* a, const D3DXVECTOR3* b);
// A curve from initial to A bulging by B.
bool TrackCurveVec3(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                    const D3DXVECTOR3* a, const D3DXVECTOR3* b);
// Around the centre `initial` from (yaw, pitch, radius) A to B.
bool TrackOrbit(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                const D3DXVECTOR3* a, const D3DXVECTOR3* b);

// Four-float tracks (colours as red, green, blue, alpha in 0..1; texture rectangles).
bool TrackLerpColor(D3DXVECTOR4* out, const D3DXVECTOR4* initial, double t, double d, const TrackEase* e,
                    const D3DXVECTOR4* a, const D3DXVECTOR4* b);
bool TrackLerpRect(D3DXVECTOR4* out, const D3DXVECTOR4* initial, double t, double d, const TrackEase* e,
                   const D3DXVECTOR4* a, const D3DXVECTOR4* b);
// Absolute time: a scrolling rectangle.
bool TrackRateRect(D3DXVECTOR4* out, const D3DXVECTOR4* initial, double t, double d, const TrackEase* e,
                   const D3DXVECTOR4* a, const D3DXVECTOR4* b);

// A float track held outside a billboard (a screen fade): calls its function with its own ease and blocks.
using FloatTrack = STrack<float>;
bool InvokeFloatTrack(const FloatTrack* track, float* out, const float* initial, double t, double d);
