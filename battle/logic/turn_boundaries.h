// The turn boundaries of the non-player phase: the follow-up of moved units, the screen test of the per-turn
// damage and the floor-tile effects of the units of a follow-up round.
#pragma once

#include <cstdint>

#include "battle/logic/Presenters.h"

namespace quillon::battle::unit {
class unit_t;
}

namespace quillon::battle::logic {

struct npc_phase_t;
struct moved_units_t;

// The units that changed cell, followed up (the one rule for a command's moves and the phase's). Each moved
// valet or enemy takes in its new cell (its footprints, its entrance, the player's view of it), and one of
// the player's side that changed cell first alerts every enemy. Then a moved player takes its step: its
// rooms, radar, aura, scope and markers, the markers taken again (the answer 1). Otherwise, when other units
// moved and the battle has a player, the player's scope and markers after a command (0), or a refresh left to
// the caller (-1); 0 when nothing of that applies. The player's updates join `action` as sub-orders when it
// is given (a moved player's step then alerts the floor's enemies); the rest goes to `orders`.
int32_t follow_up_moved_units(order_list_t& orders, act::action_t* action, battle_state_t& state,
                              const moved_units_t& moved, bool in_command);
// The phase's form: within the phase's act action when it holds one, else into its orders.
int32_t follow_up_moved_units(npc_phase_t& phase, const moved_units_t& moved, bool in_command);

// The floor-tile effects of a unit of a follow-up round's second list (`skipped`: time stands still for it),
// with the phase's last actor as their source.
void apply_follow_up_tile_effects(npc_phase_t& phase, unit::unit_t& unit, bool skipped);

} // namespace quillon::battle::logic
