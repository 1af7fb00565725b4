// The callback sets that show a defeat (inside an action, as orders, and the engine's short reward set), and
// the bridge's dead-or-alive callback through which the execution engine reports a fallen unit.
#pragma once

#include "battle/logic/Presenters.h"

#include <cstdint>
#include <memory>

namespace quillon::battle::act {
class unit_t;
}

namespace quillon::battle::logic {

// The callback sets, filled around one call; they keep references to the arguments.
defeat_callbacks_t action_defeat_callbacks(act::action_t& action, const placement_cell_t* cell);
defeat_callbacks_t order_defeat_callbacks(order_list_t& orders, battle_state_t& state,
                                          subject_slot_t& subject);
reward_callbacks_t short_reward_callbacks(act::action_t& action);

// The floor-item callback in its two forms: the item settles, then its handle goes with a discard suborder of
// the action, or with a discard order of `unit` pushed to the vector.
decltype(defeat_callbacks_t::on_item_drop) item_drop_in_action(act::action_t& action);
decltype(defeat_callbacks_t::on_item_drop) item_drop_as_order(order_list_t& orders);

// The dead-or-alive value of a unit that leaves the battle without dying.
constexpr int32_t doa_unset = int32_t(0x80000000u);

// The bridge's dead-or-alive callback: (action, the unit's act record, its dead-or-alive value, its reason
// (written), the unit that defeated it or none, the unit, the forced flag, a shared unit). A value of 0
// answers alive and does nothing. Otherwise the reason becomes 6 for the unset value, 5 when forced (or the
// defeater's row refuses DP and drops, or the use is 0x1000002B), 2 with a shared unit, else 0; and the first
// report of a unit in an action presents the defeat: an enemy's rewards and defeat processing, a valet's
// release from the active valets, the player's result record. Answers true (dead).
bool defeat_or_alive(act::action_t& action, act::unit_t& subject, int32_t& doa, int32_t& reason,
                     unit::unit_t* killer, unit::unit_t& dead, bool forced,
                     const std::shared_ptr<unit::unit_t>& shared);

// The bridge's steps for a unit an action takes out of the battle alive (a capture, a withdrawal), with the
// acting unit and the leave kind; the act action shows the unit going from its subject's leave kind. An
// enemy brings back the units it held and stops acting; a valet does the same, no longer counts as active
// and ends the darkness it kept.
void present_enemy_leave(act::action_t& action, unit::unit_t& acting, unit::unit_t& unit, int32_t leave_kind);
void present_valet_leave(act::action_t& action, unit::unit_t& acting, unit::unit_t& unit, int32_t leave_kind);

} // namespace quillon::battle::logic
