// The presence rule's orders added as sub-orders to an act action being built (the order-list form is
// view_presenters' `presence_act_orders_t`), and the walk of the presence watch list.
#pragma once

#include "battle/act/context_t.h"
#include "battle/unit/presence.h"

#include <cstdint>
#include <memory>

namespace quillon::battle::act {
class action_t;
}

namespace quillon::battle::logic {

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

// Every unit of the presence watch list that still exists gets its presence update (`force` shows a unit out
// of contact at once); the entries of units that have gone are erased first, since an update may add to the
// list.
void update_watched_presence(unit::presence_orders_t& orders, bool force,
                             const unit::presence_context_t* context);
// The same inside an act action being built.
void update_watched_presence_in_action(unit::presence_builder_t& builder);

} // namespace quillon::battle::logic
