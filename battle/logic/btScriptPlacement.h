// Units, floor objects and stops the scripts put on the floor: one of any btUnit row near a cell, and stops
// scattered over a share of the free room cells.
#pragma once

#include "battle/stratum/grid.h"

#include <cstdint>
#include <map>

namespace quillon::battle {
class battle_state_t;
}

namespace quillon::battle::logic {

// A unit or floor object of any btUnit row near a cell (the search radius shrinking to 0): an enemy (flags
// bit 0 variant A, bit 1 variant B, at level `value`) or a floor object (trap parameter `value`, reveal
// switch `flags`); its id, or 0 (players and valets are not made here).
int32_t add_any_unit(battle_state_t& state, int32_t row_id, stratum::grid_point cell, int32_t facing,
                     int32_t value, int32_t flags);
// Stops of the weighted rows (a row enters the pick list once per whole unit of weight) on `percent` of the
// free room cells, taken in the list's repeating order with at most twice as many attempts; the number
// placed.
int32_t scatter_stops(battle_state_t& state, double percent, const std::map<int32_t, double>& weights);

} // namespace quillon::battle::logic
