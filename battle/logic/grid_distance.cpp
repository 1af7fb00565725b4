#include "battle/logic/grid_distance.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::stratum {

namespace {

bool single(const rect_t& r) {
    return r.x1 == r.x0 + 1 && r.y1 == r.y0 + 1;
}

// The four corner cells.
void corners(const rect_t& r, int32_t (&x)[4], int32_t (&y)[4]) {
    x[0] = r.x0, y[0] = r.y0;
    x[1] = r.x1 - 1, y[1] = r.y0;
    x[2] = r.x0, y[2] = r.y1 - 1;
    x[3] = r.x1 - 1, y[3] = r.y1 - 1;
}

float axis_centre(int32_t lo, int32_t hi) {
    const float a = float(lo), b = float(int64_t(hi) - 1);
    return a == b ? a : a + (b - a) * 0.5f;
}

} // namespace

int32_t cell_distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return std::max(std::abs(x1 - x2), std::abs(y1 - y2));
}

int32_t chebyshev_to_rect(int32_t x, int32_t y, const rect_t& r) {
    int32_t cx[4], cy[4];
    corners(r, cx, cy);
    int32_t best = cell_distance(x, y, cx[0], cy[0]);
    for (int k = 1; k < 4; ++k)
        best = std::min(best, cell_distance(x, y, cx[k], cy[k]));
    return best;
}

int32_t manhattan_to_rect(int32_t x, int32_t y, const rect_t& r) {
    return std::min(std::abs(x - r.x0), std::abs(x - (r.x1 - 1))) +
           std::min(std::abs(y - r.y0), std::abs(y - (r.y1 - 1)));
}

int32_t rect_distance(const rect_t& a, const rect_t& b) {
    if (single(a) && single(b))
        return cell_distance(a.x0, a.y0, b.x0, b.y0);
    if (single(a))
        return chebyshev_to_rect(a.x0, a.y0, b);
    if (single(b))
        return chebyshev_to_rect(b.x0, b.y0, a);
    int32_t cx[4], cy[4];
    corners(a, cx, cy);
    int32_t best = chebyshev_to_rect(cx[0], cy[0], b);
    for (int k = 1; k < 4; ++k)
        best = std::min(best, chebyshev_to_rect(cx[k], cy[k], b));
    return best;
}

int32_t rect_manhattan_distance(const rect_t& a, const rect_t& b) {
    if (single(a) && single(b))
        return std::abs(a.x0 - b.x0) + std::abs(a.y0 - b.y0);
    if (single(a))
        return manhattan_to_rect(a.x0, a.y0, b);
    if (single(b))
        return manhattan_to_rect(b.x0, b.y0, a);
    int32_t cx[4], cy[4];
    corners(a, cx, cy);
    int32_t best = manhattan_to_rect(cx[0], cy[0], b);
    for (int k = 1; k < 4; ++k)
        best = std::min(best, manhattan_to_rect(cx[k], cy[k], b));
    return best;
}

bool is_adjacent(const rect_t& a, const rect_t& b) {
    return a.x0 - 1 < b.x1 && b.x0 < a.x1 + 1 && a.y0 - 1 < b.y1 && b.y0 < a.y1 + 1;
}

centre_t rect_centre(const rect_t& r) {
    return {axis_centre(r.x0, r.x1), axis_centre(r.y0, r.y1)};
}

bool nearer_to_point(const battle::unit::unit_t& a, const battle::unit::unit_t& b, centre_t point) {
    auto squared = [&](const battle::unit::unit_t& u) {
        const centre_t c = rect_centre(u.area);
        const float dx = c.x - point.x, dy = c.y - point.y;
        return dx * dx + dy * dy;
    };
    return squared(a) < squared(b);
}

} // namespace quillon::stratum
