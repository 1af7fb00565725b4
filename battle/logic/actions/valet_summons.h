// The valet summons: a chosen valet called while the present ones go back (kind 12), one unit standing in for
// the present valets with their growth, or the summoned units sent away again (kind 75), and a number of
// owned valets called at random (kind 71). Each does its work before the targets are computed and leaves only
// the newcomers in the fighters.
#pragma once

#include "battle/logic/effect_action.h"
#include "data/MasterQueries.h"

#include <memory>
#include <vector>

namespace quillon::battle::logic {

class summon_t : public action_t, public has_global_before_compute_t {
  public:
    using action_t::action_t;
    bool before_compute(fighters_t& fighters) override;

    std::vector<std::unique_ptr<fighter_t>> made;
};

class s_summon_t : public action_t, public has_global_before_compute_t {
  public:
    using action_t::action_t;
    bool before_compute(fighters_t& fighters) override;

    std::vector<std::unique_ptr<fighter_t>> made;
};

class r_summon_t : public action_t, public has_global_before_compute_t {
  public:
    using action_t::action_t;
    bool before_compute(fighters_t& fighters) override;

    std::vector<std::unique_ptr<fighter_t>> made;
};

// The growth a kind-75 newcomer takes over from the unit it replaces: the player's record when the row asks
// for the player's growth and there is a player; else a valet's stored record, the player's record, or a
// record at the unit's level.
data::level_t s_summon_growth_source(const action_t& action, const unit::unit_t& replaced);

} // namespace quillon::battle::logic
