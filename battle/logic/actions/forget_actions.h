// Effect actions on what a side knows: `forget_map_t` (effect kind 27) makes the player forget the floor (the
// explored radar, the detection granted by effects and the traps he has seen), `forget_item_t` (kind 29)
// makes him forget what some identified items are, and `rev_log_t` (kind 25) lets a non-player unit learn the
// floor's rooms. With the non-player rule of kind 29.
#pragma once

#include "battle/logic/effect_action.h"

#include <cstdint>

namespace quillon::data {
struct item_t;
}

namespace quillon::battle::logic {

class forget_map_t : public action_t, public has_global_before_compute_t {
  public:
    using action_t::action_t;
    bool before_compute(fighters_t& fighters) override;
};

class forget_item_t : public action_t {
  public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;
};

class rev_log_t : public action_t {
  public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;
};

// What kind 25 does to a unit it reached: a living, unprotected unit learns the floor (a non-player unit's
// controller takes in the cells around it and every room cell; the player learns nothing) and the answer is
// true; otherwise nothing changes and the answer is false.
bool learn_floor_answer(unit::unit_t& unit);

// An identified item that may be forgotten: one that takes part (its row lacks flag 0x01 of byte 68) and is
// not worn.
bool forgettable(const data::item_t& item);

// Kind 29: worth using on an unprotected player with something to forget.
int32_t test_forget_item_use(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                             int32_t flag);

} // namespace quillon::battle::logic
