#include "battle/logic/periodic_traps.h"

#include "battle/logic/btFloorObjects.h"
#include "battle/state/battle_state.h"
#include "battle/unit/lower_t.h"
#include "qlib/HookRegistry.h"

namespace quillon::battle::logic {

namespace {

trap_placer_t& installed_placer() {
    static trap_placer_t placer;
    return placer;
}

int32_t place_from_floor_tables(battle_state_t& system, int32_t n, bool show, placed_lowers_t& placed) {
    (void)show; // the floor's own placement shows every new object
    if (!system.stage_record || !system.shared_counter)
        return 0;
    const size_t before = system.lowers.entries.size();
    trap_request_t request;
    request.count = n;
    const int32_t count = add_initial_traps(system, request);
    for (size_t i = before; i < system.lowers.entries.size(); ++i)
        placed.push_back(system.lowers.entries[i].second);
    return count;
}

} // namespace

int32_t place_periodic_traps(battle_state_t& system, int32_t n, bool show, placed_lowers_t& placed) {
    if (const trap_placer_t& placer = installed_placer())
        return placer(system, n, show, placed);
    return place_from_floor_tables(system, n, show, placed);
}

void set_trap_placer_for_testing(trap_placer_t placer) {
    installed_placer() = std::move(placer);
}
QUILLON_HOOK("battle", "set_trap_placer_for_testing", installed_placer(), installed_placer() = nullptr);

} // namespace quillon::battle::logic
