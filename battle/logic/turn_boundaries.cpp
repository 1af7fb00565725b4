#include "battle/logic/turn_boundaries.h"

#include "battle/logic/ai_candidates.h"
#include "battle/logic/exec_commands.h"
#include "battle/logic/move_scope.h"
#include "battle/logic/moved_tracker.h"
#include "battle/logic/npc_phase.h"
#include "battle/logic/phase_end.h"
#include "battle/logic/turn_effects.h"
#include "battle/logic/turn_start.h"
#include "battle/state/battle_state.h"
#include "battle/unit/controllers.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"

namespace quillon::battle::logic {

int32_t follow_up_moved_units(order_list_t& orders, act::action_t* action, battle_state_t& state,
                              const moved_units_t& moved, bool in_command) {
    std::shared_ptr<unit::unit_t> moved_player;
    int32_t old_player_cell = -1;
    bool others = false;
    for (const auto& [unit, old_cell] : moved.cells) {
        if (!unit)
            continue;
        if (unit->ally_flags() & 0x01) {
            if (!moved_player) {
                moved_player = unit;
                old_player_cell = old_cell;
            }
            continue;
        }
        // A unit of the player's side that changed cell is heard by every enemy.
        const int32_t cell = unit_cell_index(*unit);
        if (cell != old_cell && unit->ally_flags() != 0)
            alert_all_enemies(state);
        // A moved valet or enemy keeps its footprints and its entrance, and the player's view of it follows.
        update_npc_after_move_orders(orders, *unit, cell, old_cell, true);
        others = true;
    }
    if (moved_player) {
        if (action)
            after_player_move_suborders(*action, *moved_player, unit_cell_index(*moved_player),
                                        old_player_cell);
        else
            refresh_valet_turns(orders, *moved_player, unit_cell_index(*moved_player), old_player_cell, false,
                                true);
        return 1;
    }
    std::shared_ptr<unit::player_unit_t> player = state.player();
    if (!others || !player)
        return 0;
    if (!in_command)
        return -1;
    if (action)
        with_scope_suborders(*action, *player, unit_cell_index(*player), sight_of(*player), false, true);
    else
        with_scope(orders, *player, unit_cell_index(*player), sight_of(*player), false, true);
    return 0;
}

int32_t follow_up_moved_units(npc_phase_t& phase, const moved_units_t& moved, bool in_command) {
    return follow_up_moved_units(phase.orders, phase.act_action.get(), phase.battle, moved, in_command);
}

void apply_follow_up_tile_effects(npc_phase_t& phase, unit::unit_t& unit, bool skipped) {
    const std::shared_ptr<unit::unit_t> last = phase.last_actor.lock();
    turn_life_change_t record;
    apply_turn_condition_effects(unit, phase.orders, record, last.get(), turn_effect_tiles, skipped);
    if (unit.ally_flags() != 0)
        apply_valet_turn_change(unit, phase.orders, last.get(), record);
    else
        apply_enemy_turn_change(unit, phase.orders, last.get(), record);
}

} // namespace quillon::battle::logic
