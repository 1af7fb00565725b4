// The walk (effect kind 51) and the dash (kind 20), run once per use before the skill acts on its targets:
// the walk carries the acting unit forward along its facing through the player's valets and leaves where it
// went, and where the valets it passed must go, in its snapshot's move record; the dash moves it forward or
// back up to the skill's target area, leaving a trail for the input controller, and the player's dash
// pushes valets out of its way.
#pragma once

#include "battle/logic/effect_action.h"
#include "battle/stratum/grid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillon::battle {
class battle_state_t;
} // namespace quillon::battle

namespace quillon::battle::logic {

class walk_t : public action_t, public has_global_before_compute_t {
  public:
    using action_t::action_t;
    bool before_compute(fighters_t& fighters) override;
};

class dash_t : public action_t, public has_global_before_compute_t {
  public:
    using action_t::action_t;
    bool before_compute(fighters_t& fighters) override;
};

// Where the dash's cells go: the input controller's trail list. Until the controller installs itself the
// dash keeps no trail.
using dash_trail_sink_t = std::function<void(battle_state_t& state, const stratum::grid_rect& cell)>;
void set_dash_trail_sink(dash_trail_sink_t sink);

// A unit bound in a hug to a partner that no longer exists.
bool bound_to_gone_partner(const unit::unit_t& unit);
// The registered valets in registry order, and the living one whose area holds a cell (none: null).
std::vector<std::shared_ptr<unit::unit_t>> registered_valets(battle_state_t& state);
std::shared_ptr<unit::unit_t> find_valet_at(battle_state_t& state, stratum::grid_point cell);

} // namespace quillon::battle::logic
