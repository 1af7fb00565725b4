// The two presenter sets of a unit's condition change: inside an action every consequence becomes a suborder
// of the act action (with the log lines timed by the change's default timing), outside one it becomes
// orders placed by the subject rule; and the builders behind their footer, hug-end and level callbacks.
#pragma once

#include "battle/logic/condition_change.h"
#include "battle/logic/order_makers.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace quillon::battle::logic {

class fighter_t;

// How a change outside an action is placed: the subject slot, the conditions whose removal the caller shows
// itself, and the message variant (1 for the input controller).
struct unit_presenters_t {
    subject_slot_t subject = nullptr;
    std::set<int32_t> excluded;
    uint8_t variant = 0;
};

// A log line of an action at a timing (0 the default timing; 5 drops the line).
void push_timed_log(act::action_t& action, const text_t& text, int32_t timing, int32_t default_timing);

// A unit's condition change inside an action.
void present_unit_change_in_action(act::action_t& action, unit::unit_t& unit,
                                   const std::vector<int32_t>& before, const std::vector<int32_t>& after,
                                   const std::set<int32_t>& excluded, int32_t default_timing,
                                   uint8_t variant = 0);
// The same for a fighter's unit, marking the snapshot as presented.
void present_condition_change_marked(act::action_t& action, fighter_t& fighter,
                                     const std::vector<int32_t>& before, const std::vector<int32_t>& after,
                                     const std::set<int32_t>& excluded, int32_t default_timing);
// A unit's condition change as orders.
void present_unit_change_orders(order_list_t& orders, unit::unit_t& unit, const std::vector<int32_t>& before,
                                const std::vector<int32_t>& after, const unit_presenters_t& presenters);

// The footer callbacks: the unit's gauges, its new look, its aura scale and (for the player) its TP.
void state_change_suborders(act::action_t& action, unit::unit_t& unit, int32_t default_timing, int32_t shape,
                            float size_scale, float shrink_scale, bool small, bool instant, int32_t marker,
                            const footer_value_t& value);
void state_change_orders(order_list_t& orders, unit::unit_t& unit, const subject_slot_t& subject,
                         int32_t shape, float size_scale, float shrink_scale, bool small, bool instant,
                         int32_t marker, const footer_value_t& value);
// The end of a hug with `other`: it stands on its cell again (nothing is shown when the hug did not end).
void hug_end_suborder(act::action_t& action, unit::unit_t& other, bool ended);
void hug_end_order(order_list_t& orders, unit::unit_t& unit, const subject_slot_t& subject,
                   unit::unit_t& other, bool ended);

// Ends the unit's hug condition and presents the change (its own removal line left out): as orders, or
// inside an action with the default timing 0. Nothing happens when the unit held no hug condition.
void release_hug_orders(order_list_t& orders, unit::unit_t& unit, const subject_slot_t& subject);
void release_hug_in_action(act::action_t& action, unit::unit_t& unit);

// Callbacks other steps build around an action: the aura pulse of a unit (its kind-2 aura switched), a
// scope's suborder, and a marker line as a log order of the unit into the vector.
std::function<void(bool on)> aura_pulse_callback(act::action_t& action, const unit::unit_t& unit);
std::function<void(unit::unit_t& unit, int32_t kind, const std::shared_ptr<void>& holder, bool visible)>
scope_callback(act::action_t& action);
std::function<void(const text_t& text)> marker_log_callback(order_list_t& orders, const unit::unit_t& unit,
                                                            std::shared_ptr<const uint8_t> mute);

} // namespace quillon::battle::logic
