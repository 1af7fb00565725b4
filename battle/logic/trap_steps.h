// The steps the trap-setting uses take before their targets are computed: the count the new traps share,
// kept by the act action until the traps are shown, and the line saying who set them.
#pragma once

#include "battle/stratum/grid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillon::battle::act {
class action_t;
}
namespace quillon::battle::unit {
class unit_t;
}

namespace quillon::battle::logic {

// The count every trap of one use shares (starting at 0).
using trap_counter_t = std::shared_ptr<int32_t>;

// A use that sets its traps itself: `make_traps` sets them with the shared count.
trap_counter_t trap_fr_before_compute(act::action_t& action, const unit::unit_t* actor, int32_t text_id,
                                      const std::function<void(const trap_counter_t&)>& make_traps);

// A use that sets one trap per cell: `add_trap` is called for each cell in order, told whether the cell lies
// inside the effect rectangle (low corner inclusive, high corner exclusive).
using trap_adder_t =
    std::function<void(stratum::grid_point cell, bool inside, const trap_counter_t& counter)>;
trap_counter_t trap_eff_before_compute(const std::vector<stratum::grid_point>& cells,
                                       const stratum::grid_rect& effect, const trap_adder_t& add_trap,
                                       act::action_t& action, const unit::unit_t* actor, int32_t text_id);

} // namespace quillon::battle::logic
