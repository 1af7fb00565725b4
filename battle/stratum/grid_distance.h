// Step distances on the battle grid between cells and rectangles (low corner, exclusive high corner), the
// adjacency of two rectangles and the nearer-to-a-point order of floor objects.
#pragma once

#include "battle/stratum/grid.h"

#include <cstdint>

namespace quillon::stratum {

using rect_t = grid_rect;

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
// True when the first rectangle's centre (cell_center) is nearer (squared distance) to the point than the
// second's: the nearer-to-a-point order of floor objects by their areas.
bool nearer_to_point(const rect_t& a, const rect_t& b, float_point point);

} // namespace quillon::stratum
