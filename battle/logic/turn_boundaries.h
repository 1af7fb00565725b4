// Installs the turn boundaries into the non-player phase: the player's turn start, the valets' and enemies'
// turn starts, the floor-tile effects of the units of a follow-up round and the end-of-phase floor updates.
#pragma once

namespace quillon::battle::logic {

// Fills the phase's turn-boundary hooks that are still empty (a hook installed before stays).
void install_turn_boundary_hooks();

} // namespace quillon::battle::logic
