// The attack (effect kind 2): whether it lands, the damage of one attacker against one target, the life it
// takes with its log lines and reactions, and what a hit sets off (broken conditions, drains,
// counter-attacks, splits, calls for help and transformations); also the attack's rule for the non-player
// skill choice.
#pragma once

#include "battle/logic/effect_action.h"

#include <cstdint>
#include <functional>
#include <map>

namespace quillon::data {
struct item_t;
}

namespace quillon::battle {
namespace act {
class unit_t;
}

namespace logic {

class passive_source_t;
class attack_t;

// Flag bits of an attack row's parameter block (row bytes 32 to 35).
namespace attack_flag {
// byte 0
constexpr uint8_t class_1 = 0x01, class_2 = 0x02, max_life_base = 0x04, life_base = 0x08, fixed = 0x10,
                  no_damage = 0x20, needs_37 = 0x40, weapon_like = 0x80;
// byte 1
constexpr uint8_t kin_critical = 0x01, no_counter = 0x02, half = 0x04, maximum = 0x08, surround = 0x10,
                  item_stat = 0x20, one = 0x40, configured_critical = 0x80;
// byte 2
constexpr uint8_t never_kills = 0x01, double_marked = 0x02, times_mp = 0x04, keeps_sleep = 0x10,
                  race_bonus = 0x20;
// byte 3
constexpr uint8_t target_marked = 0x01;
} // namespace attack_flag

// Everything one damage computation reads.
struct damage_input_t {
    bool option = false; // the act record's option bit 2
    fighter_t* attacker = nullptr;
    const passive_source_t* source = nullptr; // the attacker's passives
    fighter_t* target = nullptr;
    const uint8_t* effect = nullptr;        // the attack row
    const uint8_t* weapon_effect = nullptr; // the skill's header row, or null
    const data::item_t* weapon = nullptr;   // the used item, or null
    const uint8_t* source_row = nullptr;    // a unit row whose grown statistics stand in for the attacker's
    attack_t* attack = nullptr;             // the attack action (its special-hit roll), or null
    act::subject_t* subject = nullptr;      // the target's subject: rolls critical and special hits
    uint8_t* critical_out = nullptr;
    bool reflected = false;
    double life = 0.0; // the target's life before the hit
};

struct damage_result_t {
    double damage = 0.0;
    bool base_critical = false; // the critical-hit flag of base damage
    bool critical = false;
    bool special = false;
};

// The damage of one attacker against one target; all draws on the dungeon record's streams.
damage_result_t compute_damage(const damage_input_t& in);

class attack_t : public action_t, public has_is_hit_t, public has_global_before_compute_t {
  public:
    attack_t(act::action_t* act, fighter_t* actor, std::set<int32_t>* scratch, exec_request_t* request,
             const uint8_t* effect, const uint8_t* weapon_effect);

    bool compute(act::subject_t& subject, fighter_t& target, fighters_t& fighters) override;
    // Hit unless the evasion test (`attack_evasion`) answers "evaded".
    bool is_hit(fighter_t& target) override;
    // The weapon visual of passive kinds 58 and 59.
    bool before_compute(fighters_t& fighters) override;
    bool affects_outcome() const override { return false; }

    // 0 not reflected, 1 reflected always (passive 101), 2 reflected by chance (passive 137); cached per
    // target.
    int32_t reflect_check(fighter_t& target);
    // The special-hit roll.
    bool guard_check(fighter_t& target, bool base_critical);
    // Takes the damage from the damaged fighter and writes its record, logs and reactions, then what the hit
    // sets off.
    bool present(act::unit_t& record, fighter_t& damaged, fighter_t& attacker, const passive_source_t& source,
                 double life, double damage, bool base_critical, bool critical, bool special, bool option,
                 bool reflected);
    // The counter-attacks of the damaged fighter's kind-46 passives on the attacker.
    void counter_attack(act::unit_t& record, fighter_t& damaged, fighter_t& attacker, double damage);
    // The player's TP the attacker's kind-53 passives drain, and the life its kind-19 passives take back.
    void tp_drain(act::unit_t& record, fighter_t& damaged, fighter_t& attacker,
                  const passive_source_t& source, double damage);
    void life_drain(fighter_t& damaged, fighter_t& attacker, const passive_source_t& source, double damage,
                    bool base_critical, bool option);
    // The units the damaged fighter's kind-49 passives split off and its kind-48 passives call for.
    void split_and_call(fighter_t& damaged, double damage);
    // The act record's record of a unit: the acting unit's own, else its subject.
    act::unit_t& record_of(const unit::unit_t& unit);

    // The used item, the source row (unit row whose statistics stand in for the attacker's) and the skill row
    // of the request.
    const data::item_t* weapon() const;
    const uint8_t* source_row() const;
    const uint8_t* skill_row() const;
    // The class bit: flag byte 0 bit 0, or bit 1 for an actor whose row has flag 0x40 in byte 72.
    static bool class_bit(const uint8_t* effect, const fighter_t& attacker);

    const uint8_t* block = nullptr; // the parameter block (row bytes 32 on)
};

// The reflection test of an action's effect row against a target (0 none, 1 always, 2 by chance), cached in
// the action's per-target cache.
int32_t reflect_check(action_t& action, fighter_t& target);

// Conditions a hit breaks on the damaged unit (passive kind 55 chances, condition 0x24000019 always) and
// the hold it may shake off (its held unit's kind 73); true when a condition of the unit was removed.
bool break_conditions(act::action_t* act, fighter_t& damaged, int32_t kind, const uint8_t* block);
// The non-player rule of kind 2: 1 do not use, else 0.
int32_t attack_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                          int32_t flag);

// A test's answer in place of the attack's evasion test (1 evaded, 0 hit), with the action's hit cache; none
// puts the battle's own back.
using attack_evasion_test_t =
    std::function<int32_t(std::map<int32_t, int32_t>& cache, fighter_t& target, attack_t& attack)>;
void set_attack_evasion_test_for_testing(attack_evasion_test_t test);

// The log line helpers of the attack: a battle message with the unit named in its side's colour.
std::u16string unit_log_text(int32_t text_id, const unit::unit_t& unit);
// Appends a `show_log_t<4>` line to the act record, with an optional shared mute byte.
void push_log4(act::action_t& act, const std::u16string& text, std::shared_ptr<uint8_t> mute = nullptr);

} // namespace logic
} // namespace quillon::battle
