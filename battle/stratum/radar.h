// The radar of the floor: a picture of the whole floor ("RadarMap") and an exploration mask ("OpenMap") in
// two A4R4G4B4 render-target textures of the generated map, repainted from the cells' radar flags, and drawn
// on screen through the mask.
#pragma once

#include "battle/stratum/grid.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ROGUE {
class CRogueMap;
}

namespace quillon::stratum {

class floor_t;

// Radar flags of a cell: walked, seen, revealed (all three: known).
enum radar_flag_t : int32_t { radar_walked = 1, radar_seen = 2, radar_revealed = 4, radar_known = 7 };

// Colours of the picture and of the mask.
constexpr uint32_t radar_wall_outline = 0xFF606060;
constexpr uint32_t radar_wall_line = 0xFFFFFFFF;
constexpr uint32_t radar_open_cell = 0xFF4040FF;
constexpr uint32_t radar_mask_known = 0xFF010101;
constexpr uint32_t radar_mask_visible = 0xFFFFFFFF;

// Registers the map's radar with the device-reset handling (until the map goes).
void radar_attach(ROGUE::CRogueMap& map);
// (Re)makes the textures (px 0 or less: 8) and draws the picture; false when a texture cannot be made, which
// leaves the radar drawing nothing.
bool radar_make(ROGUE::CRogueMap& map, int32_t px, bool with_mask);
// Paints the whole mask from the flags.
void radar_repaint(ROGUE::CRogueMap& map);
// Marks a cell rectangle (inclusive, clipped to the grid) seen and repaints that part of the mask.
void radar_reveal(ROGUE::CRogueMap& map, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The screen rectangle (left, top, right, bottom) the picture is drawn into at a zoom: against the right
// and bottom edges of the layout rectangle, or centred.
std::array<float, 4> radar_destination(const ROGUE::CRogueMap& map, float zoom, bool centred);

// The floor build's and restore's steps: textures of 8 pixels a cell with a mask, and the mask repainted.
void radar_create(floor_t& floor);
void radar_redraw(floor_t& floor);

} // namespace quillon::stratum

// The radar of the held floor, for the battle logic and the HUD; each does nothing without a floor.
namespace quillon::battle {

bool radar_create(int32_t px, bool with_mask);
void radar_refresh();
void radar_reveal_area(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Marks the cell walked and reveals the square of radius r around it.
void radar_visit(stratum::grid_point point, int32_t radius);
void radar_visit_index(stratum::grid_no index, int32_t radius);
// Marks each cell walked and reveals it alone, then repaints the whole mask.
void radar_visit_cells(const std::vector<stratum::grid_no>& cells);
// Reveals a room's area once per change of room (-1 only records the change).
void radar_enter_room(int32_t room);
// Forgets every flag and the saved image.
void radar_reset();
void radar_reveal_all();
// Takes back every cell's reveal (walked and seen cells stay known) and repaints the mask.
void radar_conceal_all();
// Draws the picture through the mask, at the right and bottom edges or centred.
void radar_draw(float zoom, bool centred);
// Device loss (0) releases the textures, reset (1) makes them again from the flags.
void radar_device_event(int32_t reset);

} // namespace quillon::battle
