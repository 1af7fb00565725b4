#include "battle/state/btGlobals.h"

#include "battle/interface/deviltry_sets.h"

namespace quillon::battle {

battle_globals_t::battle_globals_t() = default;
battle_globals_t::~battle_globals_t() = default;

void battle_globals_t::drop_caches() {
    config52.reset();
    config70.reset();
    level_factor.reset();
    deviltry_sets().drop();
}

void battle_globals_t::reset() {
    drop_caches();
    action_serial = 0;
    valet_change_counter = 0;
    save_pending = false;
    console_save_enabled = true;
    battle_mode = false;
    valet_panel = 0;
    repeat = repeat_record_t();
    hold_time = 0.0;
    auto_save_caption.clear();
}

battle_globals_t& battle_globals() {
    static battle_globals_t globals;
    return globals;
}

} // namespace quillon::battle
