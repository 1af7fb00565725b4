// Presenters beside the per-unit ones: the suborder form of a unit's pending-view flush, the floor objects a
// unit removes, and the refresh of a unit's condition icons as an order or inside an action.
#pragma once

#include "battle/logic/order_makers.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quillon::battle::unit {
class lower_t;
}

namespace quillon::battle::logic {

// The pending view changes as suborders of an action: the hides at anchor 5 (with the hide flag), the
// discards at anchor 4, the marker mode's blind switch and the marker set; the record is left empty.
void flush_pending_view_in_action(act::action_t& action, pending_view_t& view, uint8_t hide_flag,
                                  int32_t new_mode, bool force);
// Each floor object a unit removes loses its actor and gets its log line (the subject rule with the slot's
// unit); empty slots are passed over.
void present_object_removals(order_list_t& orders, const unit::unit_t& unit,
                             const std::vector<std::shared_ptr<unit::lower_t>>& objects,
                             const subject_slot_t& subject);
// A unit's condition icons (its kind-32 passive values and passive-95 modifiers) as an order, or as a
// suborder whose flag is set for the value 2.
void push_actor_condition_order(order_list_t& orders, const unit::unit_t& unit,
                                const subject_slot_t& subject);
void push_actor_condition_in_action(act::action_t& action, const unit::unit_t& unit, int32_t value);

} // namespace quillon::battle::logic
