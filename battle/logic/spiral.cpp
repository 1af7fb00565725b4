#include "battle/logic/spiral.h"

#include "battle/unit/unit_t.h"
#include "data/MasterRows.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace quillon::battle::logic {

namespace {

using stratum::grid_point;

constexpr grid_point edge_first[9] = {{0, 0},  {0, 1},  {-1, 0}, {1, 0},  {0, -1},
                                      {-1, 1}, {1, -1}, {1, 1},  {-1, -1}};
constexpr grid_point corner_first[9] = {{0, 0},  {-1, 1}, {-1, -1}, {1, -1}, {1, 1},
                                        {-1, 0}, {1, 0},  {0, 1},   {0, -1}};

grid_point ring_offset(int32_t i, bool corners) {
    const int32_t s = int32_t(std::sqrt(double(i)));
    const int32_t f = (s % 2 == 1) ? s : s - 1;
    const int32_t g = f + 1, h = g / 2;
    const int32_t r = i - f * f;
    if (!corners) {
        if (r <= h)
            return {-r, h};
        const int32_t r1 = r - g;
        if (r1 <= h)
            return {-h, -r1};
        const int32_t r2 = r1 - g;
        if (r2 <= h)
            return {r2, -h};
        const int32_t r3 = r2 - g;
        if (r3 <= h)
            return {h, r3};
        const int32_t r4 = r3 - g;
        if (r4 <= h)
            return {-r4, h};
        return stratum::unset_point;
    }
    if (r <= g)
        return {-h, h - r};
    const int32_t r1 = r - g;
    if (r1 <= g)
        return {r1 - h, -h};
    const int32_t r2 = r1 - g;
    if (r2 <= g)
        return {h, r2 - h};
    const int32_t r3 = r2 - g;
    if (r3 <= g)
        return {h - r3, h};
    return stratum::unset_point;
}

} // namespace

grid_point spiral_offset(int32_t index, int32_t direction) {
    if (uint32_t(direction) > 8 || index < 0)
        return stratum::unset_point;
    if (index == 0)
        return {0, 0};
    const int32_t turned = (direction + 4) % 8;
    const bool corners = turned % 2 == 1;
    const grid_point o =
        index <= 8 ? (corners ? corner_first : edge_first)[index] : ring_offset(index, corners);
    if (o == stratum::unset_point)
        return o;
    switch (turned / 2) {
    case 1:
        return {-o.y, o.x};
    case 2:
        return {-o.x, -o.y};
    case 3:
        return {o.y, -o.x};
    default:
        return o;
    }
}

grid_point spiral_cell(grid_point position, int32_t index, int32_t direction) {
    const grid_point o = spiral_offset(index, direction);
    if (o == stratum::unset_point || position.x == INT32_MIN || position.y == INT32_MIN)
        return stratum::unset_point;
    const int64_t x = int64_t(position.x) + o.x, y = int64_t(position.y) + o.y;
    if (x <= INT32_MIN || x > INT32_MAX || y <= INT32_MIN || y > INT32_MAX)
        return stratum::unset_point;
    return {int32_t(x), int32_t(y)};
}

entry_test_t entry_test_of(const unit::unit_t& unit) {
    entry_test_t test;
    test.row_id = unit.origin_row_id();
    if (unit.row) {
        const info::unitinf_t row(unit.row);
        test.mode = row.type();
        test.size = row.i32(16);
    }
    return test;
}

free_cell_t best_spiral_cell(battle_state_t& state, grid_point origin, int32_t direction, const entry_test_t& test,
                             int32_t start, const grid_point* goal) {
    // The search runs on offsets around (0, 0); cells are made from them here, so an unset offset or a sum
    // past the coordinate range is a cell that cannot be entered rather than an overflow.
    auto offset = [](int32_t n, int32_t d, int32_t& dx, int32_t& dy) {
        const grid_point o = spiral_offset(n, d);
        dx = o.x;
        dy = o.y;
    };
    auto accept = [&](int32_t dx, int32_t dy) {
        if (dx == INT32_MIN || dy == INT32_MIN)
            return false;
        const grid_point cell = spiral_cell(origin, 0, 4);
        if (cell == stratum::unset_point)
            return false;
        const int64_t x = int64_t(origin.x) + dx, y = int64_t(origin.y) + dy;
        if (x <= INT32_MIN || x > INT32_MAX || y <= INT32_MIN || y > INT32_MAX)
            return false;
        return can_enter_cell(state, {int32_t(x), int32_t(y)}, test.row_id, test.size, test.mode,
                              test.avoid_exits, test.predicate);
    };
    auto clamp32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN + 1, INT32_MAX)); };
    free_cell_t found;
    if (goal) {
        const int32_t gx = clamp32(int64_t(goal->x) - origin.x), gy = clamp32(int64_t(goal->y) - origin.y);
        found = logic::best_spiral_cell(0, 0, direction, start, &gx, &gy, offset, accept);
    } else {
        found = logic::best_spiral_cell(0, 0, direction, start, nullptr, nullptr, offset, accept);
    }
    if (!found.found)
        return {origin.x, origin.y, false};
    return {origin.x + found.x, origin.y + found.y, true};
}

free_cell_t first_free_spiral_cell(battle_state_t& state, grid_point origin, int32_t direction,
                                   const entry_test_t& test) {
    return best_spiral_cell(state, origin, direction, test, 0, nullptr);
}

free_cell_t best_spiral_cell(unit::unit_t& unit, grid_point origin, int32_t direction, int32_t start,
                             const grid_point* goal) {
    if (!unit.state)
        return {origin.x, origin.y, false};
    return best_spiral_cell(*unit.state, origin, direction, entry_test_of(unit), start, goal);
}

} // namespace quillon::battle::logic
