#include "battle/stratum/radar.h"

#include "battle/stratum/floor_t.h"

namespace quillon::stratum {

// The radar is not drawn yet: a floor keeps no textures.
void radar_attach(ROGUE::CRogueMap&) {}
void radar_detach(ROGUE::CRogueMap&) {}
void radar_create(floor_t&) {}
void radar_redraw(floor_t&) {}

} // namespace quillon::stratum
