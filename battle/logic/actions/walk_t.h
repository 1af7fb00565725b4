// The walk (effect kind 51): the acting unit walks forward a number of cells along its facing before the
// skill acts on its targets, passing through the player's valets; the cells it reached and where the valets
// it passed must go stay in its snapshot's move record.
#pragma once

#include "battle/logic/effect_action.h"
#include "battle/stratum/grid.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quillon::battle::logic {

class walk_t : public action_t, public has_global_before_compute_t {
  public:
    using action_t::action_t;
    bool before_compute(fighters_t& fighters) override;
};

// A unit bound in a hug to a partner that no longer exists.
bool bound_to_gone_partner(const unit::unit_t& unit);
// The registered valets in registry order, and the living one whose area holds a cell (none: null).
std::vector<std::shared_ptr<unit::unit_t>> registered_valets(system_t& system);
std::shared_ptr<unit::unit_t> find_valet_at(system_t& system, stratum::grid_point cell);

} // namespace quillon::battle::logic
