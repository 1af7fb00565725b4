// Presenters beside the per-unit ones: the suborder form of a unit's pending-view flush, the floor objects a
// unit removes, and the refresh of a unit's condition icons as an order or inside an action.
#pragma once

#include "battle/logic/order_makers.h"
#include "battle/unit/presence.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quillon::Interface {
class interface_t;
}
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

// The presence rule's hides and shows as act orders appended to a list: a hide of the unit bound to its
// presence cell (the level its target opacity, the flag its first timing switch), a show held by its token,
// the token's release after its delay and a cell's release, each in the order chain the rule names. A hide
// or show changes only what the actor shows once the list is played. The lists made here hold no act
// actions, so nothing is told whether its unit is seen.
class presence_act_orders_t : public unit::presence_orders_t {
  public:
    explicit presence_act_orders_t(order_list_t& orders) : orders(orders) {}
    void hide(const unit::hide_order_t& order) override;
    void show(int32_t unit_id, std::shared_ptr<int32_t> token) override;
    void waited_discard(std::shared_ptr<int32_t> token, double seconds) override;
    void discard(std::shared_ptr<int32_t> cell, int32_t chain_unit_id) override;

    order_list_t& orders;

  private:
    int32_t shown = 0; // the unit of the last show: its token is let go in the same chain
};

// The act context of a presence update made for a unit (the player): its chain, and whether the actor of
// another unit carries a live hide request.
class presence_act_context_t : public unit::presence_context_t {
  public:
    presence_act_context_t(int32_t unit, const Interface::interface_t* iface) : unit(unit), iface(iface) {}
    int32_t unit_id() const override { return unit; }
    bool has_active_modifier(int32_t unit_id) const override;

    int32_t unit;
    const Interface::interface_t* iface;
};

// Every live unit of the program-wide presence registry updates its presence into the list (gone entries
// are dropped from the registry); `force` shows a unit out of contact at once.
void update_registered_presence(order_list_t& orders, bool force, const unit::presence_context_t* context);

} // namespace quillon::battle::logic
