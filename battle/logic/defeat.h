// Defeat processing: what a defeated unit gives and leaves behind (experience and levels for the player and
// the valets, pool points, youriki, DP, dropped items, the record of defeated kinds, the conditions its
// passives give), reported through the defeat callbacks; and the execution engine's shorter reward step.
#pragma once

#include "battle/logic/Presenters.h"
#include "battle/state/unit_makers.h"
#include "battle/stratum/grid.h"

#include <cstdint>
#include <memory>

namespace quillon::data {
struct item_t;
}

namespace quillon::battle::logic {

// Where the data row keeps what the defeat reads beyond the named fields: the experience base (a float) and
// its halving count (a signed byte). The row layout fixes neither; both sit in the unit rows' unused item
// fields (the fourth item bonus, and the top byte of the item list order, 0 for units).
constexpr size_t exp_base_offset = 60;
constexpr size_t halving_offset = 67;

// The whole processing of one defeat; `record` is the action's item or skill row (null outside an action).
void process_defeat(unit::unit_t* cause, unit::unit_t& defeated, const uint8_t* record, int32_t defeat_kind,
                    const defeat_callbacks_t& callbacks);
// The experience the defeated unit is worth.
double defeat_exp_value(const unit::unit_t& defeated);
// Shares `experience` out to the player and the valets.
void award_experience(battle_state_t& state, unit::unit_t* cause, unit::unit_t& defeated,
                      const decltype(defeat_callbacks_t::on_exp)& on_exp,
                      const decltype(defeat_callbacks_t::on_level)& on_level, double experience);
// The youriki rolls of the valets' races; `roll_flag` is the alternative-rate switch.
void award_youriki(battle_state_t& state, unit::unit_t& defeated, bool roll_flag,
                   const decltype(defeat_callbacks_t::on_youriki)& on_youriki);
// The pool points the defeated enemy carries go to the experience pool (game variable 3).
void award_pool(unit::unit_t& defeated, const decltype(defeat_callbacks_t::on_pool)& on_pool);
// Places an item next to the defeated unit (on its cell when none beside it is free) with a drop kind, its
// actor kept hidden while `hold` lives.
made_lower_t place_defeat_item(unit::unit_t& defeated, const data::item_t& item, int32_t drop_kind,
                               const std::shared_ptr<const void>& hold);
// Places an item next to the defeated unit with a drop kind, held back by a new token the callback takes;
// true when one was placed.
bool drop_defeat_item(unit::unit_t& defeated, const data::item_t& item, int32_t drop_kind,
                      const decltype(defeat_callbacks_t::on_item_drop)& on_item_drop);
// Every item an enemy still holds is taken from it and placed next to it with drop kind 5, each presented
// through the callback; other units hold none.
void drop_held_items(unit::unit_t& defeated, const decltype(defeat_callbacks_t::on_item_drop)& on_item_drop);
// The conditions the defeated unit's passives of kind 125 give to units of a named kind.
void apply_defeat_conditions(unit::unit_t& defeated, battle_state_t& state,
                             const decltype(defeat_callbacks_t::on_conditions)& on_conditions);
// The reward step of the execution engine (experience, youriki and pool points of an action); the held items
// are placed and settle without a report.
void run_action_rewards(act::action_t& action, unit::unit_t* cause, unit::unit_t& defeated,
                        int32_t defeat_kind, const reward_callbacks_t& callbacks);

// The grid point of the centre of a unit's area.
stratum::grid_point area_center_point(const unit::unit_t& unit);

} // namespace quillon::battle::logic
