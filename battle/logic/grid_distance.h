// Step distances on the battle grid between cells and rectangles (x0, y0, x1, y1 with exclusive ends), the
// adjacency of two rectangles and the nearer-to-a-point order of floor objects.
#pragma once

#include "battle/unit/unit_t.h"

#include <cstdint>

namespace quillon::stratum {

using rect_t = battle::unit::area_t;

// max(|dx|, |dy|).
int32_t cell_distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The 8-way distance from a cell to the nearest of the rectangle's four corner cells (corners only: a cell
// inside the rectangle is as far as its nearest corner).
int32_t chebyshev_to_rect(int32_t x, int32_t y, const rect_t& r);
// The 4-way distance to the nearest corner cell.
int32_t manhattan_to_rect(int32_t x, int32_t y, const rect_t& r);
// Between two rectangles: cell to cell, cell to rectangle, or the least over the corners of the first.
int32_t rect_distance(const rect_t& a, const rect_t& b);
int32_t rect_manhattan_distance(const rect_t& a, const rect_t& b);
// The rectangles overlap or touch at an edge or a corner.
bool is_adjacent(const rect_t& a, const rect_t& b);
// The centre of a rectangle in grid units; a one-cell rectangle's centre is its cell.
struct centre_t {
    float x, y;
};
centre_t rect_centre(const rect_t& r);
// True when the first object's area centre is nearer (squared distance) to the point than the second's.
bool nearer_to_point(const battle::unit::unit_t& a, const battle::unit::unit_t& b, centre_t point);

} // namespace quillon::stratum
