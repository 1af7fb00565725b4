// The quadratic curves of the stage directions: a curve through three (argument, value) points found by
// Gauss-Jordan elimination without row exchanges, its argument shifted by whole units so that no pivot is 0.
#pragma once

namespace quillon::Interface {

struct quadratic_t {
    double a = 0.0, b = 0.0, c = 0.0;
    double shift = 0.0;

    quadratic_t() = default;
    // Through (u0, y0), (u1, y1), (u2, y2); the shift grows while u0 or u1 (shifted) is 0.
    quadratic_t(double u0, double y0, double u1, double y1, double u2, double y2);
    double operator()(double u) const {
        const double v = u + shift;
        return a * v * v + b * v + c;
    }
};

// A hop: the same curve with single-precision coefficients and values.
struct hop_curve_t {
    float a = 0.0f, b = 0.0f, c = 0.0f;
    float shift = 0.0f;

    hop_curve_t() = default;
    hop_curve_t(float u0, float y0, float u1, float y1, float u2, float y2);
    float operator()(float u) const {
        const float v = u + shift;
        return a * v * v + b * v + c;
    }
};

} // namespace quillon::Interface
