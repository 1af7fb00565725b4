// Amounts the battle scales for its logic and presentation (by a living watched unit, the time-limit warning
// reached and the difficulty), and the deviltry set for the number of unsettled valets.
#pragma once

#include <cstdint>

namespace quillon::info {
struct deviltry_set_t;
}
namespace quillon::battle {
class battle_state_t;
}

namespace quillon::battle::logic {

// base × btConfig 52 (when watched) × the reached warning level's factor (btConfig 56 + 3 L) × the
// difficulty's amount factor, rounded half up; a missing factor counts 1.0.
int32_t scaled_amount(const battle_state_t& state, int32_t base, bool watched);
// btConfig `id` (1 when missing) scaled, watched while a watched unit lives (never for 49 and 50).
int32_t scaled_config_amount(battle_state_t& state, int32_t id);
// 1 scaled, watched while a watched unit lives.
int32_t base_amount(battle_state_t& state);
// The deviltry set for the number of unsettled valets ("dvalet" entries whose flag byte is clear); made
// again only when the valet change counter moved and that number changed.
const info::deviltry_set_t& unsettled_count_cache(battle_state_t& state);

} // namespace quillon::battle::logic
