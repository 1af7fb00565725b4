// The capture actions: a capture skill or item rolls against a living enemy (kind 11), and an attack may
// catch the enemy it has just defeated; a success stores the valet, records where it was caught, announces
// the summons it opened and strips the target. With the unit operations the valet placement shares and the
// writer of a valet's stored growth.
#pragma once

#include "battle/logic/effect_action.h"

#include <cstdint>
#include <functional>

namespace quillon::battle::logic {

// What capturing a unit yields: the unit id (0 when it cannot be captured), its "btCapture" row (for an
// enemy) and the unit row of that id.
struct capture_target_t {
    int32_t unit_id = 0;
    const uint8_t* capture_row = nullptr;
    const uint8_t* unit_row = nullptr;
};
capture_target_t capture_target_of(const fighter_t& target);

class capture_t : public action_t, public has_is_hit_t {
  public:
    using action_t::action_t;
    bool is_hit(fighter_t& target) override;
    bool apply(act::subject_t& subject, fighter_t& target) override;
    // The capture test, remembered per target for the rest of the action: 0 captured, 1 failed in a
    // pinch, -1 refused, -2 failed out of a pinch, -4 no capturing now.
    int32_t test(fighter_t& target, const capture_target_t& capture);
};

class auto_capture_t : public action_t {
  public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;
    // A defeat by at least the target's maximum life captures without a roll.
    bool certain_on_overkill = false;
};

// Removes every condition of the unit.
void clear_unit_conditions(unit::unit_t& unit);
// Ends the hug condition of a unit and presents the change; false for an empty pointer.
bool end_hug_condition(act::action_t* act, const std::shared_ptr<unit::unit_t>& unit);
// Writes a level record {level, highest level, experience} into the stored valet of a unit id: 1 written,
// 0 no stored record, -1 a unit whose row keeps no growth (the record made on the way stays).
struct growth_t {
    int32_t level = 1;
    int32_t best = 1;
    int32_t experience = 0;
};
int32_t store_unit_progress(int32_t unit_id, const growth_t& growth);

// Whether the current floor runs in its special mode (captures then count only for the trial): the last flag
// the floor set-up gave the dungeon style, unless a query is installed (tests).
using special_mode_query_t = std::function<bool()>;
void set_special_mode_query_for_testing(special_mode_query_t query);
bool floor_special_mode();

} // namespace quillon::battle::logic
