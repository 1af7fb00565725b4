// The floor-wide states' ends: stopped time and loss counted down at the player's turn start, darkness ended
// once no unit keeps it, and the passive that keeps placing traps on the floor at its interval.
#pragma once

#include "battle/logic/Presenters.h"

#include <cstdint>

namespace quillon::battle {
class battle_state_t;
struct condition_record_t;
} // namespace quillon::battle

namespace quillon::battle::logic {

// The battle-wide condition record is the floor's state record: its timed pairs (turns, bits), loss,
// darkness ("dkfh"), stopped time ("stw"), alert and silence.
using floor_state_t = condition_record_t;

// Stopped time and loss count one player turn down; at 0 the state ends with its order and log line (texts
// 241 and 197 with the player's name).
void tick_stopped_time(unit::unit_t& player, order_list_t& orders, subject_slot_t subject);
void tick_loss(unit::unit_t& player, order_list_t& orders, subject_slot_t subject);

// The floor's darkness ends when no unit of the battle holds passive 131 any more: one dark-overlay order
// (`standalone` decides whether it waits for the unit's running commands), or a suborder of an action.
void show_dark(battle_state_t& state, order_list_t& orders, subject_slot_t subject, bool standalone);
void show_dark_suborder(battle_state_t& state, act::action_t& action);

// The player's kind-14 passives place traps up to their maximum once the scheduled turn comes, and schedule
// the next placement; without the passive the schedule is dropped. The first check only schedules.
void spawn_periodic_traps(unit::unit_t& player, order_list_t& orders, subject_slot_t subject);

} // namespace quillon::battle::logic
