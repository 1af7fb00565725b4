#include "battle/interface/actor/curves.h"

namespace quillon::Interface {

namespace {

// Solves the rows (u^2, u, 1 | y) in place; the coefficients end in the last column.
template <class T> void gauss_jordan(T m[3][4]) {
    for (int p = 0; p < 3; ++p) {
        const T pivot = m[p][p];
        for (int k = 0; k < 4; ++k)
            m[p][k] /= pivot;
        for (int r = 0; r < 3; ++r) {
            if (r == p)
                continue;
            const T f = m[r][p];
            for (int k = 0; k < 4; ++k)
                m[r][k] -= f * m[p][k];
        }
    }
}

template <class T> T find_shift(T u0, T u1) {
    T shift = 0;
    while (u0 + shift == 0 || u1 + shift == 0)
        shift += 1;
    return shift;
}

template <class T, class Out> void curves_solve(T u0, T y0, T u1, T y1, T u2, T y2, Out& out) {
    const T s = find_shift(u0, u1);
    const T u[3] = {u0 + s, u1 + s, u2 + s}, y[3] = {y0, y1, y2};
    T m[3][4];
    for (int r = 0; r < 3; ++r) {
        m[r][0] = u[r] * u[r];
        m[r][1] = u[r];
        m[r][2] = 1;
        m[r][3] = y[r];
    }
    gauss_jordan(m);
    out.a = m[0][3];
    out.b = m[1][3];
    out.c = m[2][3];
    out.shift = s;
}

} // namespace

quadratic_t::quadratic_t(double u0, double y0, double u1, double y1, double u2, double y2) {
    curves_solve(u0, y0, u1, y1, u2, y2, *this);
}

hop_curve_t::hop_curve_t(float u0, float y0, float u1, float y1, float u2, float y2) {
    curves_solve(u0, y0, u1, y1, u2, y2, *this);
}

} // namespace quillon::Interface
