#include "battle/stratum/grid_distance.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::stratum {

namespace {

bool single(const rect_t& r) {
    return r.high.x == r.low.x + 1 && r.high.y == r.low.y + 1;
}

// The four corner cells.
void corners(const rect_t& r, int32_t (&x)[4], int32_t (&y)[4]) {
    x[0] = r.low.x, y[0] = r.low.y;
    x[1] = r.high.x - 1, y[1] = r.low.y;
    x[2] = r.low.x, y[2] = r.high.y - 1;
    x[3] = r.high.x - 1, y[3] = r.high.y - 1;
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
    return std::min(std::abs(x - r.low.x), std::abs(x - (r.high.x - 1))) +
           std::min(std::abs(y - r.low.y), std::abs(y - (r.high.y - 1)));
}

int32_t rect_distance(const rect_t& a, const rect_t& b) {
    if (single(a) && single(b))
        return cell_distance(a.low.x, a.low.y, b.low.x, b.low.y);
    if (single(a))
        return chebyshev_to_rect(a.low.x, a.low.y, b);
    if (single(b))
        return chebyshev_to_rect(b.low.x, b.low.y, a);
    int32_t cx[4], cy[4];
    corners(a, cx, cy);
    int32_t best = chebyshev_to_rect(cx[0], cy[0], b);
    for (int k = 1; k < 4; ++k)
        best = std::min(best, chebyshev_to_rect(cx[k], cy[k], b));
    return best;
}

int32_t rect_manhattan_distance(const rect_t& a, const rect_t& b) {
    if (single(a) && single(b))
        return std::abs(a.low.x - b.low.x) + std::abs(a.low.y - b.low.y);
    if (single(a))
        return manhattan_to_rect(a.low.x, a.low.y, b);
    if (single(b))
        return manhattan_to_rect(b.low.x, b.low.y, a);
    int32_t cx[4], cy[4];
    corners(a, cx, cy);
    int32_t best = manhattan_to_rect(cx[0], cy[0], b);
    for (int k = 1; k < 4; ++k)
        best = std::min(best, manhattan_to_rect(cx[k], cy[k], b));
    return best;
}

bool is_adjacent(const rect_t& a, const rect_t& b) {
    return a.low.x - 1 < b.high.x && b.low.x < a.high.x + 1 && a.low.y - 1 < b.high.y &&
           b.low.y < a.high.y + 1;
}

bool nearer_to_point(const rect_t& a, const rect_t& b, float_point point) {
    auto squared = [&](const rect_t& area) {
        const float_point c = cell_center(area);
        const float dx = c.x - point.x, dy = c.y - point.y;
        return dx * dx + dy * dy;
    };
    return squared(a) < squared(b);
}

} // namespace quillon::stratum
