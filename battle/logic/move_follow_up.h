// The move follow-up's unit records: the move history a controller keeps (its footprints and, for a
// non-player unit, the room entrances it remembers), whether a unit's kind-79 passive is active where it
// stands (everywhere on some floors, else on a tile 1014), the counter passive's change reported once, and
// the aura order that shows it.
#pragma once

#include "battle/logic/Presenters.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace quillon::battle {
class battle_state_t;
}

namespace quillon::battle::logic {

class log_t;
class ai_t;

// Where a controller keeps its move history: the cells the unit stood on are its footprints (`recent`, most
// recent first), the room entrances a non-player unit should not take again are its route
// (`remembered_cells`); the history mark is the turn stamp word (`mark_a`, -1 when unset) and the count it
// last restarted at is `mark_b`.
constexpr size_t footprint_capacity = 8;
constexpr size_t route_capacity = 5;

// The history of a move from `old_cell` to `new_cell` (-1 off the grid) under the battle's action count: a
// mark equal to the count restarts the footprints (the unit was put somewhere else in this count, so the
// cell it left is no step of its walk); otherwise the cell left joins them. The new cell joins them, and the
// controller has acted.
void record_move_history(log_t& controller, int32_t old_cell, int32_t new_cell, uint32_t count);
// The battle's two action counts: the step count ("turn" element 5) the player's history follows and the
// turn count (element 6) the non-player units' history follows.
uint32_t player_action_count(const battle_state_t& state);
uint32_t npc_action_count(const battle_state_t& state);
// A room entrance the unit should not take next: it joins the front of the route.
void remember_entrance(ai_t& controller, int32_t cell);

// The passive's state where the unit stands (1 active, -1 not), stored in the controller; `changed` when it
// differs from the stored one.
struct tile_passive_t {
    bool active = false;
    bool changed = false;
};
// The unit a non-player unit is after, whose cell the move follow-up keeps for it: the living unit its
// controller closes in on, or none.
std::shared_ptr<unit::unit_t> current_target(unit::unit_t& unit);

tile_passive_t tile_passive_state(unit::unit_t& unit, log_t& controller, bool has_79);

// With passive 79 (or a stored active state) the state is taken again; on a change the callback hears the new
// activity and the answer is true.
bool try_counter_passive(unit::unit_t& unit, log_t& controller, const std::function<void(bool)>& callback);

// The unit's aura of kind 2 (its passive-119 scale pair) switched on or off; a waited order joins the unit's
// chain, any other stands alone.
void push_change_aura(order_list_t& orders, const unit::unit_t& unit, bool on, bool waited);

} // namespace quillon::battle::logic
