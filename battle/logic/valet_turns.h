// The first turn's refresh of the player's and the valets' turn state: the orders it makes, through a
// service the valets' turn rules install; without one it makes none.
#pragma once

#include "battle/act/context_t.h"

#include <cstdint>
#include <functional>

namespace quillon::battle {
class system_t;
}

namespace quillon::battle::logic {

// (battle, the player's cell index, the three values the first turn passes: -1, 1, 0) -> orders.
using valet_turns_refresher_t =
    std::function<act::order_list_t(system_t& battle, int32_t cell, int32_t a, int32_t b, int32_t c)>;
void set_valet_turns_refresher(valet_turns_refresher_t refresher);
act::order_list_t refresh_valet_turns(system_t& battle, int32_t cell, int32_t a, int32_t b, int32_t c);

} // namespace quillon::battle::logic
