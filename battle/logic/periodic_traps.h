// The placement service the periodic traps reach: n traps drawn from the floor's trap tables, the new floor
// objects collected so that they live until their presentation has run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillon::battle {
class battle_state_t;
namespace unit {
class lower_t;
}
} // namespace quillon::battle

namespace quillon::battle::logic {

using placed_lowers_t = std::vector<std::shared_ptr<unit::lower_t>>;
// Places up to n traps (shown at once when `show`), appending each new floor object; the number placed.
using trap_placer_t =
    std::function<int32_t(battle_state_t& system, int32_t n, bool show, placed_lowers_t& placed)>;
// The installed placer; the default draws from the current floor's trap tables (nothing without a laid-out
// floor).
int32_t place_periodic_traps(battle_state_t& system, int32_t n, bool show, placed_lowers_t& placed);
void set_trap_placer_for_testing(trap_placer_t placer);

} // namespace quillon::battle::logic
