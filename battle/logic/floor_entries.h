// The floor rows the placements and the drops read beside the one laid out: the row n serials away in the
// same thousand, and the trap, item, current and reward entries the difficulty's offsets pick for the floor's
// stage kind. Each entry is looked up once per floor and kept in its slot of the state.
#pragma once

#include "data/MasterRows.h"

#include <cstdint>
#include <optional>

namespace quillon::battle {
class battle_state_t;
}

namespace quillon::battle::logic {

// Which of four values a stage kind takes: by the floor row's word 2 (0 without a row).
int32_t stage_kind_slot(const std::optional<info::floorinf_t>& row);
// The floor row n serials away in the same thousand (nearer ones tried first; the current row for 0 or when
// none is found).
std::optional<info::floorinf_t> floor_row_near(const battle_state_t& state, int32_t n);
std::optional<info::floorinf_t> trap_floor_row(battle_state_t& state);
std::optional<info::floorinf_t> item_floor_entry(battle_state_t& state);
std::optional<info::floorinf_t> current_floor_entry(battle_state_t& state);
std::optional<info::floorinf_t> reward_floor_entry(battle_state_t& state);

} // namespace quillon::battle::logic
