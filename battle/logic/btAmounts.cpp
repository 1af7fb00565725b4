// Amounts the battle scales for its logic and presentation (by a living watched unit, the time-limit warning
// reached and the difficulty), and the deviltry set for the number of unsettled valets, recounted only when
// the valet change counter moved.
#include "battle/system/btSystem.h"

#include "battle/interface/deviltry_sets.h"
#include "battle/logic/members.h"
#include "battle/state/btGlobals.h"
#include "data/GameState.h"
#include "data/MasterQueries.h"
#include "qlib/btConfig.h"

#include <cmath>

namespace quillon::battle {

int32_t system_t::scaled_amount(int32_t base, bool watched) {
    double a = double(base);
    if (watched) {
        std::optional<double>& factor = battle_globals().config52;
        if (!factor)
            factor = btConfig::held_double_or(52, 1.0);
        a *= *factor;
    }
    if (warning_state.current_level >= 0)
        a *= btConfig::held_double_or(uint32_t(56 + 3 * warning_state.current_level), 1.0);
    return int32_t(std::trunc(a * double(difficulty.last_factor()) + 0.5));
}

int32_t system_t::config_amount(int32_t id) {
    const btConfig::entry_t* entry = btConfig::at(uint32_t(id));
    const int32_t base = entry && entry->index() > 0 ? entry->as_int(1) : 1;
    return scaled_amount(base, id != 49 && id != 50 && logic::any_watch_reached(*this));
}

int32_t system_t::base_amount() {
    return scaled_amount(1, logic::any_watch_reached(*this));
}

const info::deviltry_set_t& system_t::unsettled_count_cache() {
    battle_globals_t& globals = battle_globals();
    if (cached_deviltry && change_mark == globals.valet_change_counter)
        return *cached_deviltry;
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
    cached_deviltry = sets.unsettled.get();
    change_mark = globals.valet_change_counter;
    return *cached_deviltry;
}

} // namespace quillon::battle
