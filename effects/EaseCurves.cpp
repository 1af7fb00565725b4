#include "effects/EaseCurves.h"

#include "qlib/Xorshift.h"

#include <algorithm>
#include <cmath>

float EaseLinear(double x) {
    return static_cast<float>(x);
}
float EaseSinQuarter(double x) {
    return static_cast<float>(std::sin(x * kEffectHalfPi));
}
float EaseSinHalf(double x) {
    return static_cast<float>(std::sin(x * kEffectPi));
}
float EaseAbsSin(double x) {
    return static_cast<float>(std::fabs(std::sin(x * kEffectPi)));
}
float EaseAbsSin2(double x) {
    return static_cast<float>(std::fabs(std::sin(x * kEffectTwoPi)));
}
float EaseAbsSin4(double x) {
    return static_cast<float>(std::fabs(std::sin(x * kEffectFourPi)));
}
float EaseSqrt(double x) {
    return static_cast<float>(std::sqrt(x));
}
float EaseRoot4(double x) {
    return static_cast<float>(std::sqrt(std::sqrt(x)));
}
float EaseRoot8(double x) {
    return static_cast<float>(std::sqrt(std::sqrt(std::sqrt(x))));
}
float EaseRoot16(double x) {
    return static_cast<float>(std::sqrt(std::sqrt(std::sqrt(std::sqrt(x)))));
}
float EaseSquare(double x) {
    return static_cast<float>(x * x);
}
float EaseCube(double x) {
    return static_cast<float>(x * x * x);
}
float EaseFlicker(double x) {
    return (quillon::Xorshift::global_rand() & 1u) ? 0.0f : static_cast<float>(x);
}

namespace {

float EaseCurvesEased(const TrackEase* e, double x) {
    return e ? (*e)(x) : static_cast<float>(x);
}

template <class V> V Lerp(const V& from, const V& to, float s) {
    return from + (to - from) * s;
}

} // namespace

bool TrackLerpFloat(float* out, const float* initial, double t, double d, const TrackEase* e, const float* a,
                    const float*) {
    *out = Lerp(*initial, *a, EaseCurvesEased(e, t / d));
    return true;
}

bool TrackRateFloat(float* out, const float* initial, double t, double, const TrackEase* e, const float* a,
                    const float*) {
    *out = *initial + *a * EaseCurvesEased(e, t);
    return true;
}

bool TrackFadeEnvelope(float* out, const float* initial, double t, double d, const TrackEase* e,
                       const float* a, const float* b) {
    const double u = t / d;
    double f;
    if (u < *a)
        f = u / *a;
    else if (u < *b)
        f = 1.0;
    else
        f = (1.0 - u) / (1.0 - *b);
    *out = *initial * EaseCurvesEased(e, f);
    return true;
}

bool TrackLerpVec2(D3DXVECTOR2* out, const D3DXVECTOR2* initial, double t, double d, const TrackEase* e,
                   const D3DXVECTOR2* a, const D3DXVECTOR2*) {
    *out = Lerp(*initial, *a, EaseCurvesEased(e, t / d));
    return true;
}

bool TrackPopSize(D3DXVECTOR2* out, const D3DXVECTOR2*, double t, double d, const TrackEase*,
                  const D3DXVECTOR2* a, const D3DXVECTOR2*) {
    const double u = t / d;
    const double k = std::min(1.0, u * 3.3333333333333335);
    out->x = static_cast<float>(k * a->x);
    out->y = static_cast<float>(k * a->y);
    out->x = static_cast<float>(out->x * (1.0 - std::fabs(std::sin(std::min(1.0, u * 1.6666666666666667) *
                                                                   static_cast<double>(kEffectFourPi)))));
    return true;
}

bool TrackSwingThreePhase(D3DXVECTOR2* out, const D3DXVECTOR2* initial, double t, double d, const TrackEase*,
                          const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
    const double u = t / d;
    if (u >= 0.6) {
        *out = *initial;
        return true;
    }
    const double angle = u < 0.15 ? b->x : b->x + (u - 0.15) / 0.45 * b->y;
    *out = Lerp(*initial, *a, static_cast<float>(std::fabs(std::sin(angle))));
    return true;
}

bool TrackSwingTwoPhase(D3DXVECTOR2* out, const D3DXVECTOR2* initial, double t, double d, const TrackEase*,
                        const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
    const double u = t / d;
    const double angle = u < 0.25 ? b->x : b->x + (u - 0.25) / 0.75 * b->y;
    *out = Lerp(*initial, *a, static_cast<float>(std::fabs(std::sin(angle))));
    return true;
}

bool TrackLerpVec3(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                   const D3DXVECTOR3* a, const D3DXVECTOR3*) {
    *out = Lerp(*initial, *a, EaseCurvesEased(e, t / d));
    return true;
}

bool TrackBallistic(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double, const TrackEase* e,
                    const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    const float q = EaseCurvesEased(e, t);
    *out = *initial + *a * q + *b * (0.5f * q * q);
    return true;
}

bool TrackRateVec3(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double, const TrackEase* e,
                   const D3DXVECTOR3* a, const D3DXVECTOR3*) {
    *out = *initial + *a * EaseCurvesEased(e, t);
    return true;
}

bool TrackArcToGround(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase*,
                      const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    const double u = t / d;
    const D3DXVECTOR3 apex = (*initial + *a) * 0.5f + *b;
    const D3DXVECTOR3 quarter = (*a - *initial) * 0.25f;
    D3DXVECTOR3 p0, k, p2;
    double m;
    if (u < 0.5) {
        m = 2.0 * u;
        p0 = *initial;
        k = apex - quarter;
        p2 = apex;
    } else {
        m = 2.0 * u - 1.0;
        p0 = apex;
        k = apex + quarter;
        p2 = *a;
    }
    const float mf = static_cast<float>(m);
    const D3DXVECTOR3 lead = k - p0;
    *out = (p2 - k - lead) * (mf * mf) + lead * (2.0f * mf) + p0;
    return out->y > 0.0f;
}

bool TrackDoubleHop(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                    const D3DXVECTOR3* a, const D3DXVECTOR3*) {
    const double s = EaseCurvesEased(e, t / d);
    if (s < 0.5) {
        const float k = static_cast<float>(2.0 * s * 0.7);
        *out = *initial + *a * k;
        out->y = static_cast<float>(initial->y + std::sin(2.0 * s * kEffectPi) * a->y);
    } else {
        const double s2 = s - 0.5;
        const float k = static_cast<float>(0.7 + 2.0 * s2 * 0.3);
        *out = *initial + *a * k;
        out->y = static_cast<float>(initial->y + std::sin(2.0 * s2 * kEffectPi) * a->y * 0.5);
    }
    return true;
}

bool TrackHop(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase*,
              const D3DXVECTOR3* a, const D3DXVECTOR3*) {
    const float u = static_cast<float>(t / d);
    out->x = initial->x + (a->x - initial->x) * u;
    out->z = initial->z + (a->z - initial->z) * u;
    out->y = initial->y + std::fabs(std::sin(kEffectPi * u)) * (a->y - initial->y);
    return true;
}

namespace {

void LeapWobble(D3DXVECTOR3* out, const TrackEase* e, double time) {
    const double c = e ? e->phase : 0;
    out->x = static_cast<float>(out->x + 0.3 * std::sin((c / 100.0 + time) * 4.0));
}

} // namespace

bool TrackLeapThreePhase(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                         const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    const float u = static_cast<float>(t / d);
    double time;
    if (u < 0.15f) {
        *out = Lerp(*initial, *a, std::sqrt(u / 0.15f));
        time = d * 0.15;
    } else if (u < 0.6f) {
        *out = Lerp(*a, *b, std::pow((u - 0.15f) / 0.45f, 1.5f));
        time = t;
    } else {
        *out = *b;
        time = d * 0.6;
    }
    LeapWobble(out, e, time);
    return true;
}

bool TrackLeapTwoPhase(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                       const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    const float u = static_cast<float>(t / d);
    double time;
    if (u < 0.25f) {
        *out = Lerp(*initial, *a, std::sqrt(u * 4.0f));
        time = d * 0.25;
    } else {
        *out = Lerp(*a, *b, std::pow((u - 0.25f) / 0.75f, 1.5f));
        time = t;
    }
    LeapWobble(out, e, time);
    return true;
}

bool TrackCurveVec3(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                    const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    const float q = EaseCurvesEased(e, t / d);
    *out = *initial + (*a - *initial + *b) * q - *b * (q * q);
    return true;
}

bool TrackOrbit(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    const float s = EaseCurvesEased(e, t / d);
    const D3DXVECTOR3 v = Lerp(*a, *b, s); // yaw, pitch, radius
    const float yaw = v.x, pitch = v.y, radius = v.z;
    *out = *initial + D3DXVECTOR3(std::cos(yaw) * std::cos(pitch) * radius, std::sin(pitch) * radius,
                                  std::sin(yaw) * std::cos(pitch) * radius);
    return true;
}

bool TrackLerpColor(D3DXVECTOR4* out, const D3DXVECTOR4* initial, double t, double d, const TrackEase* e,
                    const D3DXVECTOR4* a, const D3DXVECTOR4*) {
    *out = Lerp(*initial, *a, EaseCurvesEased(e, t / d));
    return true;
}

bool TrackLerpRect(D3DXVECTOR4* out, const D3DXVECTOR4* initial, double t, double d, const TrackEase* e,
                   const D3DXVECTOR4* a, const D3DXVECTOR4*) {
    *out = Lerp(*initial, *a, EaseCurvesEased(e, t / d));
    return true;
}

bool TrackRateRect(D3DXVECTOR4* out, const D3DXVECTOR4* initial, double t, double, const TrackEase* e,
                   const D3DXVECTOR4* a, const D3DXVECTOR4*) {
    *out = *initial + *a * EaseCurvesEased(e, t);
    return true;
}

bool InvokeFloatTrack(const FloatTrack* track, float* out, const float* initial, double t, double d) {
    return track->func(out, initial, t, d, &track->ease, &track->a, &track->b);
}
