// The effect actions without behaviour of their own: `nothing_t` succeeds on every target; `mutant_t` and
// `usage_rate_t` keep the base's answer (their rows are read elsewhere).
#pragma once

#include "battle/logic/effect_action.h"

namespace quillon::battle::logic {

class nothing_t : public action_t {
  public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;
};

class mutant_t : public action_t {
  public:
    using action_t::action_t;
};

class usage_rate_t : public action_t {
  public:
    using action_t::action_t;
};

} // namespace quillon::battle::logic
