#include "battle/logic/npc_step.h"

#include "battle/act/action_t.h"
#include "battle/logic/actions/valet_placement.h"
#include "battle/logic/move_scope.h"
#include "battle/logic/moved_tracker.h"
#include "battle/logic/npc_phase.h"
#include "battle/state/dungeon_roles.h"
#include "battle/state/battle_state.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"

#include <memory>

namespace quillon::battle::logic {

namespace {

// The valet a lost one comes back as: drawn from the call's parameter set (never the unit it stands in for)
// onto the call's cell with the call's growth.
valet_change_record_t change_of(const std::array<int32_t, 8>& call) {
    valet_change_record_t change;
    change.cell = {call[0], call[1]};
    change.growth = {call[3], call[4], call[5]};
    change.excluded = call[6];
    change.set_id = call[7];
    return change;
}

} // namespace

void prepare_npc_step(npc_phase_t& phase, unit::unit_t& unit) {
    (void)unit;
    if (const std::optional<std::array<int32_t, 8>> call = take_pending_valet_call())
        if (std::shared_ptr<unit::unit_t> valet =
                place_random_valet(phase.battle, phase.orders, change_of(*call), nullptr))
            phase.current_actor = valet;
    if (!phase.tracker)
        phase.tracker = std::make_shared<unit_cell_tracker_t>(phase.battle);
    snapshot_unit_cells(*phase.tracker, phase.battle);
}

void finish_npc_step(npc_phase_t& phase, unit::unit_t& unit, int32_t result) {
    (void)unit;
    if (!phase.tracker)
        return;
    const moved_units_t moved = collect_moved_units(*phase.tracker);
    bool player_moved = false;
    for (const auto& [mover, old_cell] : moved.cells)
        if (mover && (mover->ally_flags() & 0x01))
            player_moved = true;
    if (!moved.cells.empty()) {
        const auto& fake = npc_phase_hooks_for_testing().follow_up_moved_units;
        const int32_t f = fake ? fake(phase, moved, false) : follow_up_moved_units(phase, moved, false);
        if (f == -1)
            phase.view_marker = -1;
        else if (f == 1)
            phase.view_marker = 0;
    }
    const std::shared_ptr<unit::player_unit_t> player = phase.battle.player();
    if (result > 0 && phase.view_marker == -1 && player) {
        const int32_t cell = tracked_cell_of(*player);
        const sight_t sight = sight_of(*player);
        if (phase.act_action)
            with_scope_suborders(*phase.act_action, *player, cell, sight, false, true);
        else
            with_scope(phase.orders, *player, cell, sight, false, true);
        phase.view_marker = 0;
    }
    if (player_moved && player && tracked_cell_of(*player) != phase.battle.control.last_cell) {
        const stratum::grid_rect under = player->area;
        phase.battle.lowers.refresh_index();
        if (phase.battle.lowers.objects_at(under, [](unit::lower_t& object) {
                return dynamic_cast<unit::ltrap_t*>(&object) != nullptr;
            }))
            phase.stop = true;
    }
}

} // namespace quillon::battle::logic
