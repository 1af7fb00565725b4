// The gauge actions: `repair_t` (kind 3) heals or drains a gauge by a formula, `down_mtg_t` (kind 26) lowers
// TP, `add_tp_t` (kind 58) grants the player TP after a damaging use, `append_vital_t` (kind 80) raises the
// player's life and TP bonuses, and `ensuite_t` (kind 86) and `handover_t` (kind 84) queue a further skill
// for the input controller; with the non-player rule of kind 3.
#pragma once

#include "battle/logic/effect_action.h"

#include <cstdint>
#include <memory>

namespace quillon::battle::logic {

class repair_t : public action_t {
  public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;
};

class down_mtg_t : public action_t {
  public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;
};

class add_tp_t : public action_t, public has_global_after_compute_t {
  public:
    using action_t::action_t;
    ~add_tp_t() override;
    void after_compute(fighters_t& fighters, int32_t stage) override;
    // The player's snapshot this hook made when none of the use was the player's.
    std::unique_ptr<fighter_t> made_player;
};

class append_vital_t : public action_t, public has_is_hit_t {
  public:
    using action_t::action_t;
    bool is_hit(fighter_t& target) override;
    bool apply(act::subject_t& subject, fighter_t& target) override;
};

class ensuite_t : public action_t, public has_global_after_compute_t {
  public:
    using action_t::action_t;
    void after_compute(fighters_t& fighters, int32_t stage) override;
};

class handover_t : public action_t, public has_global_after_compute_t {
  public:
    using action_t::action_t;
    void after_compute(fighters_t& fighters, int32_t stage) override;
};

// Whether a kind-45 passive of the unit bars the effect row from the giver (its bar word by side).
bool healing_modified(const unit::unit_t& unit, const unit::unit_t& giver, const uint8_t* effect);
// The non-player rule of kind 3: the gauge's ratio, the modifier and a chance on the controller's generator.
bool repair_usage_test(unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect);
int32_t repair_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                          int32_t flag);

} // namespace quillon::battle::logic
