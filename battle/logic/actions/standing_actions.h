// Actions on a unit's standing: `oust_t` (kind 23) takes the target's transferable conditions over to the
// actor, `level_t` (kind 8) raises or lowers a non-player unit's level, `curse_t` (kind 9) curses or uncurses
// equipment, `decurse_t` (kind 79) lifts curses from the actor's and `reset_hunger_t` (kind 83) empties the
// battle's hunger accumulator; with the non-player rules of kinds 9 and 23.
#pragma once

#include "battle/logic/effect_action.h"

#include <cstdint>
#include <map>
#include <string>

namespace quillon::battle::logic {

class oust_t : public action_t, public has_is_hit_t {
  public:
    using action_t::action_t;
    bool is_hit(fighter_t& target) override;
    bool apply(act::subject_t& subject, fighter_t& target) override;
};

class level_t : public action_t, public has_is_hit_t {
  public:
    using action_t::action_t;
    bool is_hit(fighter_t& target) override;
    bool apply(act::subject_t& subject, fighter_t& target) override;
    // The step for the target's side class.
    int32_t step_for(const unit::unit_t& unit) const;
};

class curse_t : public action_t, public has_is_hit_t {
  public:
    using action_t::action_t;
    bool is_hit(fighter_t& target) override;
    bool apply(act::subject_t& subject, fighter_t& target) override;
};

class decurse_t : public action_t, public has_global_before_compute_t {
  public:
    using action_t::action_t;
    bool before_compute(fighters_t& fighters) override;
};

// Empties the hunger accumulator of the actor's battle (the count that lowers TP by one each time it fills).
class reset_hunger_t : public action_t, public has_global_before_compute_t {
  public:
    using action_t::action_t;
    bool before_compute(fighters_t& fighters) override;
};

bool can_oust(const unit::unit_t& actor, const unit::unit_t& target);
int32_t oust_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                        int32_t flag);
int32_t curse_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                         int32_t flag);

// A level step on a unit: the log text, the level result kind and whether the level changed; a gain of
// maximum life heals its whole-number difference.
struct level_change_t {
    std::u16string text;
    int32_t kind = 0;
    bool changed = false;
};
level_change_t change_level(unit::unit_t& unit, int32_t step);

} // namespace quillon::battle::logic
