// Effect actions that take items away from the player: `drop_items_t` (effect kind 32) scatters carried items
// onto the cells around him, where fragile ones may break; `drop_equip_t` (kind 68) knocks equipped items off
// onto the floor, next to him or anywhere on the floor; `unequip_t` (kind 70) only takes them off. The last
// two roll once per unit and use whether they take hold. With the non-player rule of kind 32.
#pragma once

#include "battle/logic/effect_action.h"

#include <cstdint>

namespace quillon::battle::logic {

class drop_items_t : public action_t {
  public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;
};

class drop_or_unequip_t : public action_t, public has_is_hit_t {
  public:
    using action_t::action_t;
    // Only the player with something in the row's slots that may come off; the chance is rolled once per
    // unit and use.
    bool is_hit(fighter_t& target) override;
};

class unequip_t : public drop_or_unequip_t {
  public:
    using drop_or_unequip_t::drop_or_unequip_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;
};

class drop_equip_t : public drop_or_unequip_t, public has_global_before_compute_t {
  public:
    using drop_or_unequip_t::drop_or_unequip_t;
    bool before_compute(fighters_t& fighters) override;
};

// Kind 32: worth using on a living, unprotected player who carries something that is not worn.
int32_t test_drop_items_use(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                            int32_t flag);

} // namespace quillon::battle::logic
