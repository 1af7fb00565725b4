// The player's command entries: each advances the action serial, wraps the use in a command and hands it
// to the non-player phase, which answers the whole turn's orders.
#pragma once

#include "battle/logic/npc_phase.h"

#include <functional>

namespace quillon::battle::logic {

class exec_request_t;

// Makes the command of a request (`chained`: the command that runs the use's chain). The engine installs its
// maker; without one a command does nothing and reports failure, so the turn still passes.
using command_maker_t = std::function<command_t(unit::unit_t& unit, exec_request_t& request, bool chained)>;
void set_command_maker(command_maker_t maker);
command_t make_command(unit::unit_t& unit, exec_request_t& request, bool chained);

// A skill, an item, a move or a wait of the player: the serial grows by one, and by one more when the request
// names a record (the phase then runs its command, else none).
act::order_list_t run_player_command(unit::unit_t& unit, bool skip, exec_request_t& request);
// The player's normal attack: the serial grows by one, then the attack's effect row runs as a command; a unit
// without one passes the turn.
act::order_list_t run_player_attack(unit::unit_t& unit, bool skip);

} // namespace quillon::battle::logic
