// The swap (effect kind 49): a one-cell unit changes places with a neighbouring unit it struck; beside a
// larger victim it jumps to the victim's far side and the victim slides over by one cell. With the non-player
// rule of kind 49.
#pragma once

#include "battle/logic/effect_action.h"
#include "battle/stratum/grid.h"

#include <cstdint>

namespace quillon::battle::logic {

class swap_t : public action_t {
  public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;
};

// The two new cells and whether both units may stand there.
struct swap_placement_t {
    stratum::grid_point victim{};
    stratum::grid_point actor{};
    bool valid = false;
};

// The actor and the victim are two units, the victim unprotected, neither bound to a partner that is gone,
// side by side, and the actor one cell large.
bool can_swap(const unit::unit_t& actor, const unit::unit_t& victim);
// Where the two would stand, tested with both taken off the grid (both are put back).
swap_placement_t swap_placement(unit::unit_t& actor, unit::unit_t& victim);
// A unit moved away from the one it holds bound lets it go: the bond condition is taken from the bound unit
// and the change shown in the act action (when there is one).
void release_chain_bond(act::action_t* act, unit::unit_t& holder);
// 0 when the actor can swap with the candidate, else 2.
int32_t swap_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                        int32_t flag);

} // namespace quillon::battle::logic
