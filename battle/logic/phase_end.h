// The floor updates at the end of the non-player phase: reinforcements by the floor row's interval, the alert
// and the silence counting down to their end, the reserved actions falling due.
#pragma once

#include "battle/logic/Presenters.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillon::battle {
struct condition_record_t;
}

namespace quillon::battle::logic {

struct npc_phase_t;

// The dungeon record's stream the reinforcement cap is drawn from.
constexpr int32_t spawn_seed = 27;

// The alert and the silence count one phase down; true when the state ended here (its overlay goes off and
// its end text, 144 or 259, is logged).
bool tick_alert(const std::weak_ptr<unit::unit_t>& current_actor, order_list_t& orders,
                condition_record_t& record);
bool tick_anacoustic(const std::weak_ptr<unit::unit_t>& current_actor, order_list_t& orders,
                     condition_record_t& record);

// Whether the reinforcement check falls on this turn, and the cap it allows (none when the floor does not
// reinforce or the check does not fall).
struct reinforcement_check_t {
    bool due = false;
    int32_t interval = 0; // after the alert and silence bonuses and the halving
    int32_t cap = -1;     // before the extra counts
};
reinforcement_check_t reinforcement_check(battle_state_t& battle);
// One reinforcement step: a new enemy when the living hostile units are at most the cap; the units made.
std::vector<std::shared_ptr<unit::unit_t>> reinforce(battle_state_t& battle, order_list_t& orders,
                                                     const std::weak_ptr<unit::unit_t>& current_actor);

// Every reserved action counts down (by 2, by 1 for an owner that skips turns); the due ones are carried out
// as orders bound to the current actor.
void advance_reservations(battle_state_t& battle, order_list_t& orders,
                          const std::weak_ptr<unit::unit_t>& current_actor);

// The player's view after units moved or appeared (`after_new_units`): its scope and markers brought up to
// date where it stands, the markers' orders bound to the current actor after new units.
void refresh_phase_view(npc_phase_t& phase, bool after_new_units);

// The end-of-phase updates (`full`: not in a reduced or stopped phase).
void run_end_of_phase(npc_phase_t& phase, bool full);

// A maker of a reinforcement in place of the battle's own (tests).
using add_enemies_t = std::function<std::vector<std::shared_ptr<unit::unit_t>>(battle_state_t& battle)>;
void set_reinforcement_maker_for_testing(add_enemies_t maker);

} // namespace quillon::battle::logic
