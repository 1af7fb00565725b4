// Where units and floor objects are placed: the candidate cells of the current floor and a free cell among
// them for a unit of a row, with its facing.
#pragma once

#include "battle/stratum/grid.h"
#include "data/MasterRows.h"

#include <cstdint>
#include <vector>

namespace quillon::battle {
class battle_state_t;
}

namespace quillon::battle::logic {

// The candidate cells of the current floor, unoccupied ones at the back in random order (empty when fewer
// than 10 remain). `excluded` may be null.
std::vector<stratum::grid_no> placement_area(battle_state_t& state, int32_t radius, bool exclude_player_room,
                                             bool corridors_only, bool rooms_only,
                                             const stratum::grid_rect* excluded);
// A cell for a unit of `row` from the back of `candidates` (a set position is kept), and a facing when
// `facing` is 8 or more; true when the position is set.
bool find_free_cell(battle_state_t& state, const info::unitinf_t& row, stratum::grid_point& position,
                    int32_t& facing, const std::vector<stratum::grid_no>& candidates, double balance_chance);
bool locate_unit(battle_state_t& state, const info::unitinf_t& row, stratum::grid_point& position,
                 int32_t& facing, int32_t radius, bool exclude_player_room, double balance_chance);

} // namespace quillon::battle::logic
