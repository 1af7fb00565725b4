// One unit's step by one cell: the confusion stagger, the side step and the ambush avoidance that may bend
// it, the interrupt that stops the player's walk next to an object or an enemy, and the move order that shows
// it.
#pragma once

#include "battle/logic/Presenters.h"
#include "battle/stratum/grid.h"

#include <cstdint>
#include <memory>

namespace quillon::battle::logic {

// Moves the unit one cell toward `direction` (8 or more: it stays and faces that value) and appends the move
// order; always true. A confused unit (passive 26, unless `steady`) may stagger or stand still (then no order
// is made); passive 43 side-steps (avoiding tile cells with `kind` 1, keeping a valet beside the player);
// passive 166 turns an enemy aside from cells a threat of its room can strike.
bool take_step(order_list_t& orders, unit::unit_t& unit, int32_t mode, int32_t kind, int32_t direction,
               bool steady);

// Puts the unit's area on a cell, keeping its size: the one place a unit's cell changes for a step.
void set_unit_cell(unit::unit_t& unit, stratum::grid_point cell);

// The unit that stopped the player's last walk (one program-wide weak reference); tests empty it.
std::weak_ptr<unit::unit_t>& remembered_blocker();

// The grid offset of a step direction: (0, 0) for 8 or more and for negative ones.
stratum::grid_point step_offset(int32_t direction);

} // namespace quillon::battle::logic
