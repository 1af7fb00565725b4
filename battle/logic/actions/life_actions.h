// Small actions on one target each: `absorb_t` (kind 42) drains life into the actor and logs the total once
// per use, `sacrifice_t` (kind 34) brings a target down to a sliver of life (on the player it starts the
// floor's sacrifice state), `hit_t` (kind 30) only makes the use count as a hit, and `req_step_t` (kind 38)
// asks the engine for a step once an earlier effect of the use stole or took from the target.
#pragma once

#include "battle/logic/effect_action.h"

namespace quillon::battle::logic {

class absorb_t : public action_t, public has_global_after_compute_t {
  public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;
    void after_compute(fighters_t& fighters, int32_t stage) override;
    double amount = 0.0; // drained in this use, not yet logged
};

class sacrifice_t : public action_t {
  public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;
};

class hit_t : public action_t, public has_is_hit_t {
  public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;
    bool is_hit(fighter_t& target) override;
};

class req_step_t : public action_t {
  public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;
};

// The life a sacrifice leaves (1 + 2^-52).
inline constexpr double sacrifice_sliver = 1.0000000000000002;

} // namespace quillon::battle::logic
