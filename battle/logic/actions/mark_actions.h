// Actions on condition lists without chances: `balloon_t` (kind 6) shows a unit's marks again,
// `copy_conditions_t` (kind 61) copies the actor's copyable conditions, `refresh_t` (kind 5) removes one or
// every removable condition from its targets or, after the targets, from every unit of the chosen sides; with
// the non-player rules of kinds 5 and 61.
#pragma once

#include "battle/logic/effect_action.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quillon::battle::logic {

class balloon_t : public action_t {
  public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;
};

class copy_conditions_t : public action_t {
  public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;
};

class refresh_t : public action_t, public has_global_after_compute_t {
  public:
    using action_t::action_t;
    ~refresh_t() override;
    bool apply(act::subject_t& subject, fighter_t& target) override;
    void after_compute(fighters_t& fighters, int32_t stage) override;
    // Removes the row's condition (or every removable one) from the fighter's unit and shows the change.
    void refresh_fighter(fighter_t& fighter, bool marks);
    // Snapshots this hook made for units that were not in the list.
    std::vector<std::unique_ptr<fighter_t>> made;
};

bool has_refreshable_condition(const unit::unit_t& unit, const uint8_t* effect);
int32_t refresh_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                           int32_t flag);
int32_t copy_conditions_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate,
                                   const uint8_t* effect, int32_t flag);

} // namespace quillon::battle::logic
