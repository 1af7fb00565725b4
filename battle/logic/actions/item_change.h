// The item change (kind 78): the item the player used turns into a random item of the kinds that may come of
// a change (unit rows with bit 1 of byte 74), and both are known from then on.
#pragma once

#include "battle/logic/effect_action.h"

namespace quillon::battle::logic {

class sweets_t : public action_t, public has_global_before_compute_t {
  public:
    using action_t::action_t;
    bool before_compute(fighters_t& fighters) override;
};

} // namespace quillon::battle::logic
