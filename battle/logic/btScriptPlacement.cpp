// Units, floor objects and stops the scripts put on the floor: one of any btUnit row near a cell, and stops
// scattered over a share of the free room cells.
#include "battle/logic/btScriptPlacement.h"

#include "battle/logic/btEnemySpawn.h"
#include "battle/logic/placement.h"
#include "battle/state/battle_state.h"
#include "battle/stratum/grid.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"

#include <algorithm>

namespace quillon::battle::logic {

namespace {

bool script_placement_is_trap_kind(int32_t kind) {
    return kind == 3 || kind == 4 || kind == 5 || kind == 12;
}

} // namespace

int32_t add_any_unit(battle_state_t& state, int32_t row_id, stratum::grid_point cell, int32_t facing,
                     int32_t value, int32_t flags) {
    const std::optional<info::unitinf_t> row = info::unit_row(row_id);
    if (!row)
        return 0;
    int32_t radius = 0;
    bool exclude = false;
    if (script_placement_is_trap_kind(row->type())) {
        const int32_t subkind = row->i32(20);
        if (subkind >= 2 && subkind <= 4) {
            // Exits and their kin keep out of the player's room; on floors of type 1 they may move away.
            exclude = true;
            radius = ((uint32_t(data::ivalue_at(6)) >> 16) & 0xFF) == 1 ? 6 : 0;
        } else {
            radius = 6;
        }
    }
    while (!locate_unit(state, *row, cell, facing, radius, exclude, 0.0))
        if (--radius < 0)
            return 0;
    switch (row->type()) {
    case 0:
    case 2:
        return 0;
    case 1: {
        enemy_request_t request;
        request.level_rule = 1;
        request.level = value;
        request.variant_a = (flags & 1) != 0;
        request.variant_b = (flags & 2) != 0;
        const made_unit_t made = add_enemy(state, *row, cell, facing, request);
        return made.unit ? made.unit->id : 0;
    }
    default: {
        const std::shared_ptr<unit::lower_t> object =
            state.makers().add_lower(*row, cell, value, flags, nullptr, false);
        return object ? object->id : 0;
    }
    }
}

int32_t scatter_stops(battle_state_t& state, double percent, const std::map<int32_t, double>& weights) {
    if (!(percent > 0.0))
        return 0;
    std::vector<info::unitinf_t> picks;
    for (const auto& [id, weight] : weights) {
        if (!(weight >= 1.0))
            continue;
        const std::optional<info::unitinf_t> row = info::unit_row(id);
        if (!row)
            continue;
        picks.insert(picks.end(), size_t(weight), *row);
    }
    if (picks.empty())
        return 0;
    std::vector<stratum::grid_no> candidates = placement_area(state, 1, false, false, true, nullptr);
    for (const auto& [id, unit] : state.units) {
        if (!unit)
            continue;
        const stratum::grid_rect& a = unit->area;
        for (int32_t y = a.low.y; y < a.high.y; ++y)
            for (int32_t x = a.low.x; x < a.high.x; ++x) {
                const stratum::grid_no covered = stratum::cell_index({x, y});
                std::erase(candidates, covered);
            }
    }
    const int64_t n = int64_t(candidates.size());
    int64_t k = int64_t(double(n) * percent / 100.0);
    if (k < 0)
        return 0;
    k = std::min(k, n);
    int32_t placed = 0;
    for (int64_t attempt = 0; attempt < 2 * k && placed < k && !candidates.empty(); ++attempt) {
        const info::unitinf_t& row = picks[size_t(attempt) % picks.size()];
        stratum::grid_point cell = stratum::unset_point;
        int32_t facing = 4;
        if (!find_free_cell(state, row, cell, facing, candidates, 0.0))
            continue;
        if (!state.makers().add_lower(row, cell, 0, 0, nullptr, false))
            continue;
        const stratum::grid_no index = stratum::cell_index(cell);
        if (auto last = std::find(candidates.rbegin(), candidates.rend(), index); last != candidates.rend())
            candidates.erase(std::next(last).base());
        ++placed;
    }
    return placed;
}

} // namespace quillon::battle::logic
