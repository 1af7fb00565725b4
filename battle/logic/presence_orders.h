// The presence rule's orders as the act sequencer plays them: the hides, shows and discards of a hidden
// non-player unit appended to an order list, or added as sub-orders to an act action being built; and the
// walk of the presence watch list after the player moved.
#pragma once

#include "battle/act/context_t.h"
#include "battle/unit/presence.h"

#include <cstdint>
#include <memory>

namespace quillon::battle::act {
class action_t;
}

namespace quillon::battle::logic {

// Appends act orders: a hide in the chain of its unit (with the flag bytes it asks for), a show holding its
// token, a discard that keeps a token for a while, and a discard of a presence cell in a unit's chain. The
// act actions of the list carry no seen or hidden mark, so telling them changes nothing.
class presence_order_list_t : public unit::presence_orders_t {
  public:
    explicit presence_order_list_t(act::order_list_t& orders) : orders(orders) {}
    void hide(const unit::hide_order_t& order) override;
    void show(int32_t unit_id, std::shared_ptr<int32_t> token) override;
    void waited_discard(std::shared_ptr<int32_t> token, double seconds) override;
    void discard(std::shared_ptr<int32_t> cell, int32_t chain_unit_id) override;

    act::order_list_t& orders;
};

// Adds the sub-orders to an action: the hide at anchor 7, a show while its token lives, and the token and the
// cell let go at anchor 4.
class presence_suborders_t : public unit::presence_builder_t {
  public:
    explicit presence_suborders_t(act::action_t& action) : action(action) {}
    void hides(int32_t unit_id, double level, std::weak_ptr<int32_t> cell) override;
    void show(int32_t unit_id, std::shared_ptr<int32_t> token) override;
    void timed_discard(std::shared_ptr<int32_t> token) override;
    void discard(std::shared_ptr<int32_t> cell) override;

    act::action_t& action;
};

// Every unit of the presence watch list that still exists gets its presence update, shown when the rule has
// nothing against it; the entries of units that have gone are erased.
void update_watched_presence(unit::presence_orders_t& orders, const unit::presence_context_t* context);
// The same inside an act action being built.
void update_watched_presence_in_action(unit::presence_builder_t& builder);

} // namespace quillon::battle::logic
