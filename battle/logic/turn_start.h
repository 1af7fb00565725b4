// The turn starts of the player, the valets and the enemies: conditions tick, floor states count down, the
// per-turn effects and the player's TP drain, regeneration and starvation feed the turn's life change, which
// becomes act orders (and may kill the unit); the enemy's dozing rule.
#pragma once

#include "battle/logic/Presenters.h"
#include "battle/logic/turn_effects.h"

#include <cstdint>
#include <functional>

namespace quillon::battle::logic {

// The floor's rules the turn starts read: the floor row's bit word (0x04 friendly units keep 1 life, 0x10 at
// most 1 turn damage per key and turn, 0x20 no TP drain), its minimum TP step and TP factor, the floor
// definition's hunger bit, whether the turn limit was reached and the floor entry's mode byte.
struct turn_floor_rules_t {
    uint32_t bits = 0;
    int32_t min_tp_step = 0;
    float tp_factor = 0.0f;
    bool hunger = false;
    bool limit_reached = false;
    int32_t mode = 0;
};
// The battle's rules: the floor row's flag byte, the floor definition's hunger bit, the rest 0 unless an
// answer is installed.
turn_floor_rules_t turn_floor_rules(const battle_state_t& state);
using turn_floor_rules_query_t = std::function<turn_floor_rules_t(const battle_state_t& state)>;
void set_turn_floor_rules_for_testing(turn_floor_rules_query_t query);

// The life accumulator of a unit (1/10000 life points, btConfig 115): a value of the other sign starts it
// from 0; whole points come out with their sign. Both saturate at the 32-bit limits.
void life_accumulator_add(int32_t& store, int64_t v);
int32_t life_accumulator_take(int32_t& store);
// Starvation (btConfig 107 of max life × factor) and regeneration (btConfig 112 to 114, passive 92) feed the
// unit's accumulator.
void add_starvation(unit::unit_t& unit, double max_life, int32_t factor);
void add_regeneration(unit::unit_t& unit, double max_life);

// Applies a turn's life change: the life, its gauge and pop-ups, and on death the log line, speech, death
// pose and removal; true when the unit died.
bool apply_turn_life_change(order_list_t& orders, unit::unit_t& unit, turn_life_change_t& record,
                            subject_slot_t subject);

// The player's TP drain of one turn start (the hunger accumulator, the TP step, the speech).
void drain_tp(unit::unit_t& player, order_list_t& orders, subject_slot_t subject);

// The devil gauge's decay of a player turn start: when it ran, the gauge is shown and the reference units it
// names lose their bond (condition 0x24000007); true when it ran.
bool drain_devil_gauge(unit::unit_t& player, order_list_t& orders, subject_slot_t subject);
// Some valet of the party (the valet registry) has a life of 1 or more.
bool any_valet_alive(battle_state_t& state);

// A filled turn life change applied after a non-player unit's action (nothing when it is empty); a fallen
// valet shows its chained units again and leaves the stage, a fallen enemy is shown leaving the battle.
void apply_valet_turn_change(unit::unit_t& valet, order_list_t& orders, subject_slot_t subject,
                             turn_life_change_t& record);
void apply_enemy_turn_change(unit::unit_t& enemy, order_list_t& orders, subject_slot_t subject,
                             turn_life_change_t& record);

// The whole player turn start; the caller plays the orders.
order_list_t begin_player_turn_full(battle_state_t& state);
void process_player_turn_start(unit::unit_t& player, order_list_t& orders, subject_slot_t subject);
// `full` false: only the per-turn effects and the life change.
void process_valet_turn_start(unit::unit_t& valet, order_list_t& orders, subject_slot_t subject, bool full);
void process_enemy_turn_start(unit::unit_t& enemy, order_list_t& orders, subject_slot_t subject);

// The dozing rule of passive 84: true when the enemy dozes (on) and skips its turn start.
bool try_doze(unit::unit_t& enemy, order_list_t& orders, subject_slot_t subject);
bool wake_dozing_enemy(unit::unit_t& enemy, order_list_t& orders);

// Whether the enemy's place keeps it awake: it stands outside a room, the player or a party valet is within
// its perception, a floor object lies under it or an entrance of its room is next to it.
bool place_keeps_awake(unit::unit_t& enemy);
// An installed answer stands in for place_keeps_awake (tests); null puts the rule back.
using doze_blocked_t = std::function<bool(unit::unit_t& enemy)>;
void set_doze_blocked_for_testing(doze_blocked_t query);

} // namespace quillon::battle::logic
