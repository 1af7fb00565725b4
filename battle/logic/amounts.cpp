#include "battle/logic/amounts.h"

#include "battle/interface/deviltry_sets.h"
#include "battle/logic/members.h"
#include "battle/state/battle_state.h"
#include "battle/state/btGlobals.h"
#include "data/GameState.h"
#include "data/MasterQueries.h"
#include "qlib/btConfig.h"

#include <cmath>

namespace quillon::battle::logic {

int32_t scaled_amount(const battle_state_t& state, int32_t base, bool watched) {
    double a = double(base);
    if (watched) {
        std::optional<double>& factor = battle_globals().config52;
        if (!factor)
            factor = btConfig::held_double_or(52, 1.0);
        a *= *factor;
    }
    if (state.warning_state.current_level >= 0)
        a *= btConfig::held_double_or(uint32_t(56 + 3 * state.warning_state.current_level), 1.0);
    return int32_t(std::trunc(a * double(state.difficulty.last_factor()) + 0.5));
}

int32_t scaled_config_amount(battle_state_t& state, int32_t id) {
    const btConfig::entry_t* entry = btConfig::at(uint32_t(id));
    const int32_t base = entry && entry->index() > 0 ? entry->as_int(1) : 1;
    return scaled_amount(state, base, id != 49 && id != 50 && any_watch_reached(state));
}

int32_t base_amount(battle_state_t& state) {
    return scaled_amount(state, 1, any_watch_reached(state));
}

const info::deviltry_set_t& unsettled_count_cache(battle_state_t& state) {
    battle_globals_t& globals = battle_globals();
    if (state.cached_deviltry && state.change_mark == globals.valet_change_counter)
        return *state.cached_deviltry;
    int32_t n = 0;
    for (const auto& [id, valet] : data::dvalet())
        if (!valet.transient)
            ++n;
    deviltry_sets_t& sets = deviltry_sets();
    if (!sets.unsettled || sets.unsettled_count != n) {
        info::deviltry_set_t::reset(
            sets.unsettled, std::make_unique<info::deviltry_set_t>(info::deviltry_set_t::build(uint32_t(n))));
        sets.unsettled_count = n;
    }
    state.cached_deviltry = sets.unsettled.get();
    state.change_mark = globals.valet_change_counter;
    return *state.cached_deviltry;
}

} // namespace quillon::battle::logic
