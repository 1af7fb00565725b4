// The first turn's refresh of the player's and the valets' turn state: the orders it makes (the player's move
// refresh of the scope rules, see move_scope.h), unless a test installs another refresher.
#pragma once

#include "battle/act/context_t.h"

#include <cstdint>
#include <functional>

namespace quillon::battle {
class battle_state_t;
}

namespace quillon::battle::logic {

// (battle, the player's cell index, the three values the first turn passes: -1, 1, 0) -> orders: the player's
// refresh from its old cell -1 with the two force flags; none without a player.
using valet_turns_refresher_t =
    std::function<act::order_list_t(battle_state_t& battle, int32_t cell, int32_t a, int32_t b, int32_t c)>;
void set_valet_turns_refresher_for_testing(valet_turns_refresher_t refresher);
act::order_list_t refresh_valet_turns(battle_state_t& battle, int32_t cell, int32_t a, int32_t b, int32_t c);

} // namespace quillon::battle::logic
