// The battle grid: the program-wide grid size, grid points, cell indexes, rectangles, directions and the
// conversions between them and world positions; plus the cell and room lookups on the held floor.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>
#include <vector>

namespace ROGUE {
struct SCell;
}

namespace quillon {

// A point of two coordinates: x (column) then y (row).
template <class T> struct horizontal_t {
    T x;
    T y;
    friend bool operator==(const horizontal_t&, const horizontal_t&) = default;
};

namespace stratum {

// The size of the held floor, published by the floor build; window thread only. Every conversion below reads
// it, so one floor at a time defines them all.
extern uint32_t grid_width;
extern uint32_t grid_height;
extern uint32_t grid_cell_count;
// Publishes a grid size (the floor build and restore).
void set_grid_size(uint32_t width, uint32_t height);
// Back to the start value (no floor: 0 x 0), for the game-state reset.
void clear_grid_size();

// A cell index x + y * W; -1 is no cell.
using grid_no = int32_t;
using grid_point = horizontal_t<int32_t>;
using float_point = horizontal_t<float>;

// An unset coordinate of a grid point, and the unset exclusive high end of a rectangle (its -1 is unset).
constexpr int32_t unset_coord = INT32_MIN;
constexpr int32_t unset_high = INT32_MIN + 1;
constexpr grid_point unset_point{unset_coord, unset_coord};

// A grid rectangle: the low edge and the exclusive high edge. One cell (x, y) is (x, y, x + 1, y + 1).
template <class P> struct both_edge_t {
    P low;
    P high;
    friend bool operator==(const both_edge_t&, const both_edge_t&) = default;
    // Row of the low edge first, then its column, then the high edge likewise (the order of rectangle keys).
    friend bool operator<(const both_edge_t& a, const both_edge_t& b) {
        if (a.low.y != b.low.y)
            return a.low.y < b.low.y;
        if (a.low.x != b.low.x)
            return a.low.x < b.low.x;
        if (a.high.y != b.high.y)
            return a.high.y < b.high.y;
        return a.high.x < b.high.x;
    }
};
using grid_rect = both_edge_t<grid_point>;

// The one-cell rectangle of a point; an unset point gives the unset rectangle in all four members.
grid_rect cell_rect(grid_point p);

// Rounds to the nearest integer in single precision, an exact half going to the even neighbour (0.5 -> 0,
// 1.5 -> 2, -2.5 -> -2). A value outside the int32 range (or NaN) gives the unset value.
int32_t round_half_even_f(float v);

grid_no cell_index(grid_point p);
grid_no cell_index_of(int32_t x, int32_t y);
// The point of an index, or the unset point for an index outside the grid.
grid_point cell_point(grid_no index);
float_point to_float_point(grid_point p);
grid_point to_grid_point(float_point p);
// The centre of a rectangle in grid units; a one-cell rectangle's centre is its cell.
float_point cell_center(const grid_rect& r);
// The centre of the first when both are equal, else the midpoint of the two centres.
float_point pair_center(const grid_rect& a, const grid_rect& b);

D3DXVECTOR3 grid_to_world(float_point p);
// As grid_to_world with Y = height (0 when the height is NaN).
D3DXVECTOR3 grid_to_world_raised(float_point p, float height);
D3DXVECTOR3 rect_to_world(const grid_rect& r);
// NaN in X and Z for an index outside the grid.
D3DXVECTOR3 cell_to_world(grid_no index);

// Directions 0..7 clockwise from up (toward row 0); -1 is none.
grid_point direction_offset(int32_t direction);
// The offsets as floats, diagonals of length 1; (0, 0) outside 0..7.
float_point direction_vector(int32_t direction);
// (d + turn) mod 8 into 0..7; -1 for d above 7 (unsigned).
int32_t turn_direction(int32_t direction, int32_t turn);
// The yaw of the X-Z part of a world vector; NaN when both are 0.
float world_yaw(const D3DXVECTOR3& v);
// The nearest direction of a yaw angle; -1 for NaN.
int32_t dir8_from_angle(float angle);

// The held floor's cell at a point, or the shared outside cell.
const ROGUE::SCell& cell_at(grid_point p);
// The room index of the cell at a point (its room number - 1), or -1 outside rooms.
int32_t cell_link_at(grid_point p);
int32_t room_of_cell(grid_no index);
// A room's sorted exit cells, or a shared empty list for an index outside the held floor's rooms.
const std::vector<grid_no>& room_at(int32_t room);

} // namespace stratum

// The direction nearest to a grid vector; -1 for the zero vector.
int32_t dir8_from_vector(stratum::float_point v);

} // namespace quillon
