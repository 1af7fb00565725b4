#include "battle/logic/effect_passes.h"

#include "battle/logic/ai_candidates.h"
#include "battle/logic/order_makers.h"
#include "battle/state/battle_state.h"
#include "battle/unit/registry.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/DropTables.h"
#include "data/ItemRolls.h"
#include "data/Items.h"
#include "data/MasterTables.h"

#include <algorithm>
#include <unordered_set>

namespace quillon::battle::logic {

namespace {

// The id kinds a summoning never calls: non-unit ids and the trap and stopper families.
bool summonable_id(int32_t id) {
    if (id < 0 || id <= 0xFFFFFF)
        return false;
    const uint32_t family = uint32_t(id) >> 24;
    return family != 0x01 && family != 0x26 && family != 0x29 && family != 0x2A;
}

std::shared_ptr<unit::unit_t> shared_of(unit::unit_t& unit) {
    return std::static_pointer_cast<unit::unit_t>(unit.shared_object());
}

} // namespace

void summon_candidates(int32_t level, int32_t group, weighted_table_t& table, double& total) {
    std::unordered_set<int32_t> seen;
    const auto consider = [&](const info::droppedinf_t& drop) {
        const int32_t id = drop.id();
        if (!summonable_id(id))
            return;
        const double weight = info::interpolated_rate(drop, level);
        if (!(weight > 0.0))
            return;
        const std::optional<info::unitinf_t> row = info::unit_row(id);
        if (!row || row->type() < 6 || row->type() > 11 || row->group() != group)
            return;
        table.push_back({weight, id});
        total += weight;
    };
    const int32_t difficulty = data::script_difficulty();
    for (auto it = info::difficulty_dropped_begin(difficulty), end = info::difficulty_dropped_end(difficulty);
         it != end; ++it) {
        const info::droppedinf_t drop = *it;
        if (!info::style_applies(drop.style_bits()))
            continue;
        // Remembered whether used or not: the mode's table never offers it again.
        seen.insert(drop.id());
        consider(drop);
    }
    for (auto it = info::mode_dropped_begin(), end = info::mode_dropped_end(); it != end; ++it) {
        const info::droppedinf_t drop = *it;
        if (!seen.count(drop.id()))
            consider(drop);
    }
}

void keep_reference_units(std::vector<std::shared_ptr<unit::unit_t>>& units) {
    std::erase_if(units, [](const std::shared_ptr<unit::unit_t>& u) { return !u || !is_reference_unit(*u); });
}

void collect_living_units(battle_state_t& system, std::set<std::shared_ptr<unit::unit_t>>& out) {
    unit::for_each_registered_unit(system.object_registry, [&out](unit::unit_t& u) {
        if (u.life() >= 1.0)
            out.insert(shared_of(u));
        return false;
    });
}

void number_units(battle_state_t& system, std::map<std::shared_ptr<unit::unit_t>, int32_t>& out,
                  int32_t& number) {
    unit::for_each_registered_unit(system.object_registry, [&](unit::unit_t& u) {
        out.emplace(shared_of(u), ++number);
        return false;
    });
}

void lift_units(battle_state_t& system, std::map<std::shared_ptr<unit::unit_t>, stratum::grid_point>& out) {
    unit::for_each_registered_unit(system.object_registry, [&out](unit::unit_t& u) {
        if (out.emplace(shared_of(u), u.area.low).second)
            u.area = {{-1, -1}, {u.size - 1, u.size - 1}};
        return false;
    });
}

void index_unit_origins(battle_state_t& system, std::map<int32_t, std::pair<int32_t, int32_t>>& out) {
    unit::for_each_registered_unit(system.object_registry, [&out](unit::unit_t& u) {
        out.emplace(u.origin_row_id(), std::make_pair(u.dir, unit_cell_index(u)));
        return false;
    });
}

void collect_npc_units(battle_state_t& system, std::vector<std::shared_ptr<unit::npc_unit_t>>& out) {
    unit::for_each_registered_unit(system.object_registry, [&out](unit::unit_t& u) {
        if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&u))
            out.push_back(npc->shared_npc());
        return false;
    });
}

std::shared_ptr<unit::unit_t> living_unit_on(battle_state_t& system, stratum::grid_point cell) {
    std::shared_ptr<unit::unit_t> found;
    unit::for_each_registered_unit(system.object_registry, [&](unit::unit_t& u) {
        const stratum::grid_rect& a = u.area;
        if (cell.x < a.low.x || cell.x >= a.high.x || cell.y < a.low.y || cell.y >= a.high.y ||
            u.life() < 1.0)
            return false;
        found = shared_of(u);
        return true;
    });
    return found;
}

void collect_units(battle_state_t& system, std::vector<unit::unit_t*>& out) {
    unit::for_each_registered_unit(system.object_registry, [&out](unit::unit_t& u) {
        out.push_back(&u);
        return false;
    });
}

bool cremation_tally_t::add(const data::item_t& item) {
    if (item.id == 0x21000062 && !(item.flags & 0x01)) {
        total += item.count();
        items.emplace_back(item.count(), &item);
    }
    return false;
}

void update_awake_presence(battle_state_t& system, unit::presence_orders_t& orders, bool force) {
    for (auto it = system.awake_units.begin(); it != system.awake_units.end();) {
        std::shared_ptr<unit::unit_t> unit = it->second.lock();
        if (!unit) {
            it = system.awake_units.erase(it);
            continue;
        }
        ++it;
        if (auto* npc = dynamic_cast<unit::npc_unit_t*>(unit.get()))
            npc->update_presence(orders, force, nullptr);
    }
}

} // namespace quillon::battle::logic
