// The radar of the floor: the picture of the explored cells and its mask, kept in the map's textures.
#pragma once

namespace ROGUE {
class CRogueMap;
}

namespace quillon::stratum {

class floor_t;

// Registers the map's radar textures with the device-reset handling, and removes them again.
void radar_attach(ROGUE::CRogueMap& map);
void radar_detach(ROGUE::CRogueMap& map);
// Makes the radar textures of a new floor and draws them from its cells.
void radar_create(floor_t& floor);
// Draws the whole picture and mask again from the cells' radar flags.
void radar_redraw(floor_t& floor);

} // namespace quillon::stratum
