#include "battle/logic/turn_boundaries.h"

#include "battle/btSystem.h"
#include "battle/logic/npc_phase.h"
#include "battle/logic/phase_end.h"
#include "battle/logic/turn_start.h"
#include "battle/unit/unit_t.h"

namespace quillon::battle::logic {

void install_turn_boundary_hooks() {
    npc_phase_hooks_t& hooks = npc_phase_hooks();
    if (!hooks.begin_player_turn)
        hooks.begin_player_turn = [](system_t& battle) { return begin_player_turn_full(battle); };
    if (!hooks.valet_turn_start)
        hooks.valet_turn_start = [](npc_phase_t& phase, unit::unit_t& valet, bool full) {
            process_valet_turn_start(valet, phase.orders, nullptr, full);
        };
    if (!hooks.enemy_turn_start)
        hooks.enemy_turn_start = [](npc_phase_t& phase, unit::unit_t& enemy) {
            process_enemy_turn_start(enemy, phase.orders, nullptr);
        };
    if (!hooks.tile_effects)
        hooks.tile_effects = [](npc_phase_t& phase, unit::unit_t& unit, bool skipped) {
            const std::shared_ptr<unit::unit_t> last = phase.last_actor.lock();
            turn_life_change_t record;
            apply_turn_condition_effects(unit, phase.orders, record, last.get(), turn_effect_tiles, skipped);
            if (unit.ally_flags() != 0)
                apply_valet_turn_change(unit, phase.orders, last.get(), record);
            else
                apply_enemy_turn_change(unit, phase.orders, last.get(), record);
        };
    if (!hooks.time_stopped)
        hooks.time_stopped = [](npc_phase_t& phase) { return phase.battle.condition_record.stw != nullptr; };
    if (!hooks.end_of_phase)
        hooks.end_of_phase = [](npc_phase_t& phase, bool full) { run_end_of_phase(phase, full); };
}

} // namespace quillon::battle::logic
