// The square spiral that orders the cells around a position (turned toward a direction), and the free-cell
// searches over it with the cell-entry test of a unit row.
#pragma once

#include "battle/logic/free_cell.h"
#include "battle/stratum/grid.h"
#include "battle/unit/cell_entry.h"

#include <cstdint>

namespace quillon::battle::logic {

// The offset of the index-th cell of the spiral (0 the centre, 1..8 the first ring, then ring by ring)
// turned toward a direction 0..8; the unset pair for a direction above 8 or a negative index.
stratum::grid_point spiral_offset(int32_t index, int32_t direction);
// position + spiral_offset; unset when either is.
stratum::grid_point spiral_cell(stratum::grid_point position, int32_t index, int32_t direction);

// The entry test a free-cell search applies: can_enter_cell with these.
struct entry_test_t {
    int32_t row_id = 0;
    int32_t size = 1;
    int32_t mode = 0;
    bool avoid_exits = false;
    lower_predicate_t predicate;
};
// The entry test of a unit: its origin row's id and its current row's size and type words.
entry_test_t entry_test_of(const unit::unit_t& unit);

// best_spiral_cell and first_free_spiral_cell over the spiral with can_enter_cell as the test.
free_cell_t best_spiral_cell(battle_state_t& state, stratum::grid_point origin, int32_t direction,
                             const entry_test_t& test, int32_t start, const stratum::grid_point* goal);
free_cell_t first_free_spiral_cell(battle_state_t& state, stratum::grid_point origin, int32_t direction,
                                   const entry_test_t& test);
// The same for a unit of the battle (its own entry test).
free_cell_t best_spiral_cell(unit::unit_t& unit, stratum::grid_point origin, int32_t direction, int32_t start,
                             const stratum::grid_point* goal);

} // namespace quillon::battle::logic
