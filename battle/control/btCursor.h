// The battle's cursor record: where the pointer meets the battle floor each frame (the ground point, its grid
// cell, the offset and compass direction from the player), and the developer-overlay lines that print it.
#pragma once

#include "battle/stratum/grid.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace quillon::inputter {
struct state_t;
}

namespace quillon::battle {

namespace unit {
class unit_t;
}

struct cursor_t {
    static constexpr float nan = std::numeric_limits<float>::quiet_NaN();

    D3DXVECTOR2 mouse{nan, nan};         // pointer position in screen pixels
    D3DXVECTOR3 hit{nan, nan, nan};      // the point of the ground plane under the pointer
    stratum::float_point grid{nan, nan}; // the hit point in grid units
    stratum::grid_point cell = stratum::unset_point;
    stratum::float_point centre{nan, nan};   // the player's cell centre; NaN without a player
    stratum::float_point offset{0.0f, 0.0f}; // grid - centre
    stratum::grid_point offset_cells{0, 0};  // the offset rounded
    float angle = nan;                       // bearing from the player to the pointer; NaN when undefined
    int32_t direction = -1;                  // 0 North, clockwise to 7; -1 undefined
    bool in_view = false;                    // the input layer reports the pointer inside the view rectangle
    bool inside = false;                     // in_view, or the pointer lies inside the screen
};

// The battle's turn numbers the cell line prints: the sub-phase, the phase, the turn counter and its base.
struct turn_numbers_t {
    int64_t sub_phase = 0;
    int64_t phase = 0;
    int64_t counter = 0;
    int64_t base = 0;
};

// The program-wide ground plane through the origin facing up, made on first use.
const D3DXPLANE& ground_plane();

// Fills every field of the record from the input summary's pointer and the last 3D view (its stored viewport
// and view-projection); `player` may be empty.
void pick_grid_cell(cursor_t& cursor, const inputter::state_t& state,
                    const std::shared_ptr<unit::unit_t>& player);
// The same from a pointer position and view flag (what pick_grid_cell reads from the input summary).
void pick_grid_cell(cursor_t& cursor, D3DXVECTOR2 mouse, bool in_view, const unit::unit_t* player);

// Developer-overlay lines, each appended to `out`:
// "grid(x-2,y-2) internal(x,y:index) offset(dx,dy) dir(name) turn(a:b:c[-d])" from the cell,
void describe_cell(std::u16string& out, const cursor_t& cursor, const turn_numbers_t& turn);
// the same from the grid point with floats, the bearing in degrees,
void describe_point(std::u16string& out, const cursor_t& cursor);
// "On Screen" / "on screen" / "OffScreen", then " world(x,y,z) screen(x,y)".
void describe_screen(std::u16string& out, const cursor_t& cursor);

} // namespace quillon::battle
