// The player's command entries: each advances the action serial, wraps the use in a command and hands it
// to the non-player phase, which answers the whole turn's orders.
#pragma once

#include "battle/logic/npc_phase.h"

#include <functional>

namespace quillon::battle::logic {

class exec_request_t;

// Makes the command of a request (`chained`: the command that runs the use's chain): the engine's command
// closure, unless a test installed another maker.
using command_maker_t = std::function<command_t(unit::unit_t& unit, exec_request_t& request, bool chained)>;
void set_command_maker_for_testing(command_maker_t maker);
command_t make_command(unit::unit_t& unit, exec_request_t& request, bool chained);

// A skill, an item, a move or a wait of the player: the serial grows by one, and by one more when the request
// names a record (the phase then runs its command, else none).
act::order_list_t run_player_command(unit::unit_t& unit, bool skip, exec_request_t& request);
// The player's normal attack: the serial grows by one, then the attack's effect row runs as a command; a unit
// without one passes the turn.
act::order_list_t run_player_attack(unit::unit_t& unit, bool skip);
// The player's walk toward a direction: the serial grows by one, then the walk (make_walk_hook) runs as the
// player's command.
act::order_list_t run_player_walk(unit::unit_t& unit, bool skip, int32_t direction);
// The player's stand: the serial grows by one; a direction 0 to 7 turns the unit, so that what it faces is
// what its actor shows; then the wait (make_wait_hook) runs as the player's command.
act::order_list_t run_player_stand(unit::unit_t& unit, bool skip, int32_t direction, bool run_in_place);
// The others' turn alone (the player lost its turn, or handed it over): the serial grows by one; a turn whose
// step was counted already (the player's arrival was handled first) goes on where it was.
act::order_list_t run_others_turn(unit::unit_t& unit, bool skip);

} // namespace quillon::battle::logic
