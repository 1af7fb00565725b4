// The effect actions on what units hold: the appraisal of the party's items (kind 36), the theft of an item
// (kind 37) and of money (kind 62), with the thieves' usage rules and the tests they share.
#pragma once

#include "battle/logic/effect_action.h"
#include "battle/logic/weighted_pick.h"

#include <cstdint>
#include <functional>

namespace quillon::data {
struct item_t;
}

namespace quillon::battle::logic {

class appraise_t : public action_t, public has_is_hit_t {
  public:
    using action_t::action_t;
    bool is_hit(fighter_t& target) override;
    bool apply(act::subject_t& subject, fighter_t& target) override;
};

class steal_t : public action_t, public has_is_hit_t {
  public:
    using action_t::action_t;
    bool is_hit(fighter_t& target) override;
    bool apply(act::subject_t& subject, fighter_t& target) override;
};

class take_t : public action_t, public has_is_hit_t {
  public:
    using action_t::action_t;
    bool is_hit(fighter_t& target) override;
    bool apply(act::subject_t& subject, fighter_t& target) override;
};

// Whether the thief may steal from the victim at all (its side, its hands and the victim's shield).
bool can_steal(const unit::unit_t& thief, const unit::unit_t& victim);
// Whether the victim holds something this thief takes (`thief_row`: the thief's unit row). An enemy not
// robbed yet counts as holding something for every thief, even when it carries nothing.
bool has_stealable(const unit::unit_t& victim, const uint8_t* effect, const uint8_t* thief_row);
int32_t steal_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                         int32_t flag);

bool steal_from_party(steal_t& action, fighter_t& victim);
bool steal_from_enemy(steal_t& action, fighter_t& victim, unit::unit_t& enemy);
bool give_stolen_item(action_t& action, fighter_t& victim, const data::item_t& item, int32_t text);

// How much money the unit can still take: the player's side up to the ceiling, an enemy up to the largest
// int.
int32_t money_room(const unit::unit_t& unit);
bool can_take(const unit::unit_t& thief, const unit::unit_t& victim);
bool has_money(const unit::unit_t& victim, const uint8_t* effect);
bool give_money(action_t& action, fighter_t& victim, int32_t amount);
int32_t take_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                        int32_t flag);

// The player's money (game variable 3; 0 while the variables are fewer) and its ceiling (btConfig 9).
int32_t party_money();
int32_t money_ceiling();

// The item rows of a group that the battle's floor may yield, with their weights at the floor's level: the
// item rows of the drop table of the difficulty the scripts set. Tests may install their own list.
using floor_item_candidates_t = std::function<weighted_table_t(int32_t group)>;
void set_floor_item_candidates_for_testing(floor_item_candidates_t source);
weighted_table_t floor_item_candidates(const battle_state_t* state, int32_t group);

} // namespace quillon::battle::logic
