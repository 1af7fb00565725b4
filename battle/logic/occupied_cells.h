// The cached cells of the units that block like objects and of the special floor objects.
#pragma once

#include "battle/stratum/grid.h"

#include <vector>

namespace quillon::battle {
class battle_state_t;
}

namespace quillon::battle::logic {

// The sorted cells of the units that block like objects, and of the floor objects 1015 and 1016 (built on
// first use and kept until a rule that changes them drops them).
const std::vector<stratum::grid_no>& blocking_unit_cells(battle_state_t& state);
const std::vector<stratum::grid_no>& special_object_cells(battle_state_t& state);
// Whether a floor object 1015 or 1016 lies on a cell of the area.
bool touches_special_object(battle_state_t& state, const stratum::grid_rect& rect);

} // namespace quillon::battle::logic
