#include "battle/logic/occupied_cells.h"

#include "battle/state/battle_state.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/unit_t.h"
#include "data/MasterRows.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace quillon::battle::logic {

namespace {

using cells_t = std::vector<stratum::grid_no>;

const cells_t& cached_cells(std::unique_ptr<cells_t>& slot, const std::function<void(cells_t&)>& fill) {
    if (!slot) {
        slot = std::make_unique<cells_t>();
        fill(*slot);
        std::sort(slot->begin(), slot->end());
    }
    return *slot;
}

} // namespace

const std::vector<stratum::grid_no>& blocking_unit_cells(battle_state_t& state) {
    return cached_cells(state.blocking_cells[0], [&state](cells_t& out) {
        for (const auto& [id, unit] : state.units)
            if (unit && unit->current_row() && (info::unitinf_t(unit->current_row()).flags70() & 0x02))
                out.push_back(stratum::cell_index(unit->area.low));
    });
}

const std::vector<stratum::grid_no>& special_object_cells(battle_state_t& state) {
    return cached_cells(state.blocking_cells[1], [&state](cells_t& out) {
        for (const auto& [cell, object] : state.lowers.entries)
            if (object && (object->row_id() == 1015 || object->row_id() == 1016))
                out.push_back(stratum::cell_index(object->occupied().low));
    });
}

bool touches_special_object(battle_state_t& state, const stratum::grid_rect& rect) {
    const cells_t& cells = special_object_cells(state);
    auto hit = [&cells](int32_t x, int32_t y) {
        return std::binary_search(cells.begin(), cells.end(), stratum::cell_index_of(x, y));
    };
    if (rect.high.x - rect.low.x == 1 && rect.high.y - rect.low.y == 1)
        return hit(rect.low.x, rect.low.y);
    for (int32_t y = rect.low.y; y < rect.high.y; ++y)
        for (int32_t x = rect.low.x; x < rect.high.x; ++x)
            if (hit(x, y))
                return true;
    return false;
}

} // namespace quillon::battle::logic
