// Effect actions that change what the acting unit carries, each run once per use before the targets: the
// refine (effect kind 14) raises the refine value of an equipped item of a type up to the configured cap, and
// the append (kind 15) rolls an append onto each equipped weapon; both say what they changed in the log. The
// cremation (kind 18) burns burnable stack items: from the player's bag and from what struck enemies carry,
// or only from the acting player's own bag.
#pragma once

#include "battle/logic/effect_action.h"

namespace quillon::battle::logic {

class refine_t : public action_t, public has_global_before_compute_t {
  public:
    using action_t::action_t;
    bool before_compute(fighters_t& fighters) override;
};

class append_t : public action_t, public has_global_before_compute_t {
  public:
    using action_t::action_t;
    bool before_compute(fighters_t& fighters) override;
};

class cremation_t : public action_t, public has_global_before_compute_t {
  public:
    using action_t::action_t;
    bool before_compute(fighters_t& fighters) override;
};

} // namespace quillon::battle::logic
