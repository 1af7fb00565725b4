// What a non-player unit's step in the phase does around its decision: before it, a pending valet call is
// carried out and the units' cells are taken; after it, the units that changed cell are followed up, the
// player's view is brought up to date after an action, and the schedule stops when the player was pushed
// onto a trap.
#pragma once

#include <cstdint>

namespace quillon::battle::unit {
class unit_t;
}

namespace quillon::battle::logic {

struct npc_phase_t;

// Before the unit decides: a pending valet call is carried out (the valet it places becomes the current
// actor) and the unit-cell snapshot is taken again.
void prepare_npc_step(npc_phase_t& phase, unit::unit_t& unit);
// After the decision (`result` as the decision answered): the moved units are followed up (a player view left
// for later marks the phase's view marker), after an action that left the view stale the player's scope and
// markers are brought up to date, and a player moved onto a trap other than on the cell its arrival already
// handled sets `stop`.
void finish_npc_step(npc_phase_t& phase, unit::unit_t& unit, int32_t result);

} // namespace quillon::battle::logic
