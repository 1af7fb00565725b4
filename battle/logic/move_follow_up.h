// The tile passive's part of the move follow-up: whether a unit's kind-79 passive is active where it stands
// (everywhere on some floors, else on a tile 1014), the counter passive's change reported once, and the aura
// order that shows it.
#pragma once

#include "battle/logic/Presenters.h"

#include <cstdint>
#include <functional>

namespace quillon::battle::logic {

class log_t;

// The passive's state where the unit stands (1 active, -1 not), stored in the controller; `changed` when it
// differs from the stored one.
struct tile_passive_t {
    bool active = false;
    bool changed = false;
};
tile_passive_t tile_passive_state(unit::unit_t& unit, log_t& controller, bool has_79);

// With passive 79 (or a stored active state) the state is taken again; on a change the callback hears the new
// activity and the answer is true.
bool try_counter_passive(unit::unit_t& unit, log_t& controller, const std::function<void(bool)>& callback);

// The unit's aura of kind 2 (its passive-119 scale pair) switched on or off; a waited order joins the unit's
// chain, any other stands alone.
void push_change_aura(order_list_t& orders, const unit::unit_t& unit, bool on, bool waited);

} // namespace quillon::battle::logic
