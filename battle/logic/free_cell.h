// The spiral searches for a free cell near a spot (at most 200 entry tests, no allocation), and the
// wrap-around helper of the valet decision maker.
#pragma once

#include <cstdint>

namespace quillon::battle::logic {

// A cell and whether the search found it (else the origin).
struct free_cell_t {
    int32_t x = 0;
    int32_t y = 0;
    bool found = false;
};

// The cells a spiral search may test: offsets 0 (the centre) to 199.
constexpr int32_t spiral_search_limit = 200;

// From `start`, with a goal and a start below 9: the accepted cell of offsets start..8 nearest the goal
// (squared distance; ties keep the smaller number); failing that, or without a goal, the first accepted cell
// of the later offsets up to 199. `offset(n, direction, dx, dy)` gives the spiral offset, `accept(x, y)` is
// the cell-entry test.
template <class Offset, class Accept>
free_cell_t best_spiral_cell(int32_t x, int32_t y, int32_t direction, int32_t start, const int32_t* goal_x,
                             const int32_t* goal_y, Offset&& offset, Accept&& accept) {
    int32_t i = start;
    if (goal_x && goal_y && i < 9) {
        free_cell_t best;
        int64_t best_distance = 0;
        for (; i < 9; ++i) {
            int32_t dx = 0, dy = 0;
            offset(i, direction, dx, dy);
            const int32_t cx = x + dx, cy = y + dy;
            if (!accept(cx, cy))
                continue;
            const int64_t gx = int64_t(cx) - *goal_x, gy = int64_t(cy) - *goal_y;
            const int64_t d = gx * gx + gy * gy;
            if (!best.found || d < best_distance) {
                best = {cx, cy, true};
                best_distance = d;
            }
        }
        if (best.found)
            return best;
    }
    for (; i < spiral_search_limit; ++i) {
        int32_t dx = 0, dy = 0;
        offset(i, direction, dx, dy);
        if (accept(x + dx, y + dy))
            return {x + dx, y + dy, true};
    }
    return {x, y, false};
}

// The first accepted cell of offsets 0 to 199.
template <class Offset, class Accept>
free_cell_t first_free_spiral_cell(int32_t x, int32_t y, int32_t direction, Offset&& offset,
                                   Accept&& accept) {
    return best_spiral_cell(x, y, direction, 0, nullptr, nullptr, offset, accept);
}

// v brought into [lo, hi) by wrapping around; an empty range (hi = lo) answers lo.
int32_t wrap_into(int32_t v, int32_t lo, int32_t hi);

} // namespace quillon::battle::logic
