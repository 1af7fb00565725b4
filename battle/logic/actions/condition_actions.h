// The condition-adding actions: `condition_t` (kind 4) gives its row's condition after the receiving test
// and the resistance roll, or sends a reflecting target's list back; `inflict_t` (kind 28) gives what the
// actor's kind-2 passives inflict, and its own kind-62 conditions; `greed_t` (kind 47) one of three drawn;
// `bad_condition_t` and `hug_condition_t` the follow-ups of bad conditions and holds. With the shared giving
// step and its messages, and the non-player rule of kind 4.
#pragma once

#include "battle/logic/effect_action.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quillon::battle {
namespace act {
class unit_t;
}
namespace logic {

// What adding a condition row to a unit did: the facing of a hold that began (-1 none), the ids before
// (sorted) and whether the list changed.
struct condition_added_t {
    int32_t hold_facing = -1;
    std::vector<int32_t> before;
    bool changed = false;
};
// Adds a condition row with a level (0 or 1; others read as the nearer) and turns (INT32_MIN: from the row's
// duration table on the duration stream) plus a bonus, given by `actor`.
condition_added_t add_condition_to_unit(unit::unit_t& unit, const uint8_t* row, int32_t level, int32_t turns,
                                        int32_t bonus, unit::unit_t* actor);
// Whether a unit can be given a condition row at all (no draw); `actor` is the giver's snapshot or null.
bool can_receive_condition(const fighter_t& target, const uint8_t* condition_row, const fighter_t* actor);
// The message of a condition (a battle text, 0 for none) and its reaction code (0 for none).
std::pair<int32_t, int32_t> condition_message(const uint8_t* row, bool now, bool before, bool reaction);
// Shows a unit's new condition in the act record: the facing a confusion draws, the message and reaction,
// the change of the list.
void present_condition_added(act::action_t* act, act::unit_t* subject, fighter_t& target, const uint8_t* row,
                             const std::vector<int32_t>& before, bool reaction);
// The actor's condition marks and auras as the act record shows them; clears `conditions_changed`.
void present_actor_marks(act::action_t& act, fighter_t& fighter);
// The non-player rule of kind 4: 0 use, 2 do not use.
bool condition_usage_test(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect);
int32_t condition_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                             int32_t flag);
// The side class a condition row counts a unit in (side class 1 counts as 2 on floors of kind 3 for rows with
// flag 0x02 of byte 51).
int32_t condition_side_class(const unit::unit_t& unit, const uint8_t* row);

class condition_t : public base_add_condition_t, public has_is_hit_t {
  public:
    using base_add_condition_t::base_add_condition_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;
    int32_t chance(fighter_t& target, const uint8_t* condition_row) override;
    bool is_hit(fighter_t& target) override;

    // can_receive, then passes_resistance once per target unit.
    bool hit_cached(fighter_t& target, const uint8_t* row);
    // Gives rows to a receiver from a giver (the reflecting target, or the actor), with the reflection log of
    // a reflecting subject.
    bool give_list(act::unit_t& receiver_subject, fighter_t& receiver, fighter_t& giver,
                   const std::vector<const uint8_t*>& rows, act::unit_t* reflecting);
    // The reflection log for a subject and the reflecting unit: a `show_log_t<3>` line (or `show_log_t<4>`
    // and the callback, inside a counter-attack) the first time per unit.
    void reflection_log(act::unit_t& record, const unit::unit_t& reflecting);
    // The steps of apply for a target's record (a subject, or the acting unit's own record) and a given hit.
    bool apply_to(act::unit_t& record, fighter_t& target, bool hit);
    // The counter-attack's hook: called after the reflection line.
    std::function<void()> on_reflection;

    // The attack reflection test of the effect row (the attack's rule).
    int32_t reflect_check(fighter_t& target);
};

class inflict_t : public base_add_condition_t, public has_global_before_compute_t {
  public:
    using base_add_condition_t::base_add_condition_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;
    int32_t chance(fighter_t& target, const uint8_t* condition_row) override;
    bool before_compute(fighters_t& fighters) override;
    bool affects_outcome() const override { return false; }

    // The passive row being worked on: condition id, duration bonus, two words, the chances by side class.
    int32_t condition_id = 0;
    int32_t bonus = 0;
    int32_t words[2] = {0, 0};
    float chances[3] = {0.0f, 0.0f, 0.0f};
    void take_row(const uint8_t* passive_row);
};

class greed_t : public base_add_condition_t {
  public:
    using base_add_condition_t::base_add_condition_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;
};

class bad_condition_t : public base_add_condition_t, public has_global_after_compute_t {
  public:
    using base_add_condition_t::base_add_condition_t;
    void after_compute(fighters_t& fighters, int32_t stage) override;
};

class hug_condition_t : public base_add_condition_t, public has_global_after_compute_t {
  public:
    using base_add_condition_t::base_add_condition_t;
    void after_compute(fighters_t& fighters, int32_t stage) override;
};

} // namespace logic
} // namespace quillon::battle
