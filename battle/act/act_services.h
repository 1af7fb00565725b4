// Small services of the act orders: a stopper that later orders wait on, made around one command node; a step
// run with a battle unit standing where an order recorded it; the order that takes an object's actor away.
#pragma once

#include "battle/stratum/grid.h"
#include "scene/driver.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace quillon::battle::unit {
class unit_t;
}

namespace quillon::battle::act {

// A stopper whose blockers hold the node (an empty node is kept as an empty entry, which blocks nothing).
std::shared_ptr<driver::stopper_t> make_stopper(const driver::node_ptr& node);

// Runs the step with the unit standing on the cell with the facing (its area keeps its size); the unit's own
// area and facing come back afterwards, also when the step throws.
void run_placed_unit(unit::unit_t& unit, stratum::grid_point cell, int32_t facing,
                     const std::function<void()>& step);

class del_unit_actor_t;
// The order that takes an object's stage actor away, on behalf of no unit.
std::shared_ptr<del_unit_actor_t> make_del_unit_actor(int32_t object_id);

} // namespace quillon::battle::act
