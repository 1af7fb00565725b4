// The list filters of the skill-target resolution: each keeps the order of what remains and works in place.
#pragma once

#include "battle/stratum/grid.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quillon::battle {
namespace unit {
class unit_t;
}

namespace logic {

// Moves to the front the cells whose direction from `from` (eight directions of the vector) is `direction`.
void cells_facing_first(std::vector<stratum::grid_point>& cells, stratum::grid_point from, int32_t direction);
// Removes the cells that `test` accepts.
void cells_failing(std::vector<stratum::grid_point>& cells,
                   const std::function<bool(stratum::grid_point)>& test);
// Removes the player (ally flag bit 0); empty entries stay.
void units_without_player(std::vector<std::shared_ptr<unit::unit_t>>& units);
// Keeps the units whose area does not overlap `rect`.
void units_outside(std::vector<std::shared_ptr<unit::unit_t>>& units, const stratum::grid_rect& rect);
// Cells ordered by y, then x: the range equal to `cell`.
std::pair<std::vector<stratum::grid_point>::const_iterator, std::vector<stratum::grid_point>::const_iterator>
find_cell(const std::vector<stratum::grid_point>& sorted, stratum::grid_point cell);

} // namespace logic
} // namespace quillon::battle
