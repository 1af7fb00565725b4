#include "battle/logic/members.h"

#include "battle/logic/spiral.h"
#include "battle/state/battle_state.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/registry.h"
#include "data/MasterTables.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>

namespace quillon::battle::logic {

namespace {

using unit_ptr = std::shared_ptr<unit::unit_t>;

bool members_living(const unit::unit_t& u) {
    return u.life() >= 1.0;
}

unit_ptr as_unit(const std::shared_ptr<unit::object_t>& object) {
    return std::dynamic_pointer_cast<unit::unit_t>(object);
}

// The first unit of the walk that qualifies (a forward walk that erases expired entries when outermost).
template <class Accept> unit_ptr first_registered(unit::object_registry_t& registry, Accept&& accept) {
    unit_ptr found;
    unit::walk_registry(registry, [&](std::shared_ptr<unit::object_t>& object) {
        unit_ptr u = as_unit(object);
        if (u && accept(*u)) {
            found = std::move(u);
            return true;
        }
        return false;
    });
    return found;
}

} // namespace

int32_t count_living_members(battle_state_t& state) {
    int32_t count = 0;
    unit::for_each_registered_unit(state.object_registry, [&count](unit::unit_t& u) {
        count += members_living(u) ? 1 : 0;
        return false;
    });
    return count;
}

bool has_members(battle_state_t& state, bool living_only) {
    return unit::for_each_registered_unit(
        state.object_registry, [living_only](unit::unit_t& u) { return !living_only || members_living(u); });
}

bool watch_reached(const battle_state_t& state, int32_t row_id, bool living_only) {
    if (row_id == 0)
        return false;
    const auto it = state.by_row_id.find(row_id);
    if (it == state.by_row_id.end())
        return false;
    if (!living_only)
        return !it->second.expired();
    const unit_ptr u = as_unit(it->second.lock());
    return u && members_living(*u);
}

std::shared_ptr<unit::unit_t> member_by_id(const battle_state_t& state, int32_t row_id, bool living_only) {
    if (row_id == 0)
        return nullptr;
    const auto it = state.by_row_id.lower_bound(row_id);
    if (it == state.by_row_id.end() || it->first != row_id)
        return nullptr;
    unit_ptr u = as_unit(it->second.lock());
    return u && (!living_only || members_living(*u)) ? u : nullptr;
}

std::vector<std::shared_ptr<unit::unit_t>> targetable_members(battle_state_t& state, bool living_only) {
    std::vector<unit_ptr> out;
    unit::walk_registry(state.object_registry, [&](std::shared_ptr<unit::object_t>& object) {
        unit_ptr u = as_unit(object);
        if (u && (!living_only || members_living(*u)) && !u->has_passive(131))
            out.push_back(std::move(u));
        return false;
    });
    return out;
}

std::shared_ptr<unit::unit_t> leader(battle_state_t& state) {
    if (unit_ptr u =
            first_registered(state.object_registry, [](unit::unit_t& m) { return members_living(m); }))
        return u;
    std::shared_ptr<unit::player_unit_t> p = state.player();
    return p && members_living(*p) ? p : nullptr;
}

order_key_t registry_key_of(const battle_state_t& state, const unit::unit_t& u) {
    if (u.type & 0x01)
        return {-1, 0};
    if ((u.type & 0xFF) == 0)
        return {2147483647, 0};
    const auto it = state.object_keys.find(u.id);
    if (it == state.object_keys.end())
        return {2147483647, 0};
    return {int32_t(it->second.order), uint8_t(it->second.flag ? 1 : 0)};
}

namespace {

// The registry entry of a unit: by its own key, else by a scan; the end when it is not registered.
auto registry_entry_of(battle_state_t& state, const unit::unit_t& u) {
    auto& entries = state.object_registry.entries;
    auto it = entries.find(u.key);
    if (it != entries.end() && it->second.lock().get() == &u)
        return it;
    for (it = entries.begin(); it != entries.end(); ++it)
        if (it->second.lock().get() == &u)
            return it;
    return entries.end();
}

} // namespace

std::shared_ptr<unit::unit_t> member_before(battle_state_t& state, const unit::unit_t& u, bool living_player,
                                            bool living_members) {
    unit::registry_walk_t walk(state.object_registry);
    auto& entries = state.object_registry.entries;
    auto it = registry_entry_of(state, u);
    if (it != entries.end() && it != entries.begin()) {
        do {
            --it;
            unit_ptr m = as_unit(it->second.lock());
            if (m && (!living_members || members_living(*m)))
                return m;
        } while (it != entries.begin());
    }
    std::shared_ptr<unit::player_unit_t> p = state.player();
    return p && (!living_player || members_living(*p)) ? p : nullptr;
}

std::shared_ptr<unit::unit_t> member_after(battle_state_t& state, const unit::unit_t& u, bool living_only) {
    unit::registry_walk_t walk(state.object_registry);
    auto& entries = state.object_registry.entries;
    auto it = registry_entry_of(state, u);
    if (it == entries.end())
        return nullptr;
    for (++it; it != entries.end(); ++it) {
        unit_ptr m = as_unit(it->second.lock());
        if (m && (!living_only || members_living(*m)))
            return m;
    }
    return nullptr;
}

std::shared_ptr<unit::unit_t> first_member(battle_state_t& state, bool living_only) {
    return first_registered(state.object_registry,
                            [living_only](unit::unit_t& m) { return !living_only || members_living(m); });
}

bool any_watch_reached(battle_state_t& state) {
    while (!state.watch_list.empty()) {
        const std::shared_ptr<unit::unit_t> watched = state.watch_list.back().lock();
        if (watched && watched->life() >= 1.0)
            return true;
        state.watch_list.pop_back();
    }
    return false;
}

valet_call_check_t valet_call_check(const battle_state_t& state, int32_t row_id) {
    if (watch_reached(state, row_id, false))
        return {};
    std::shared_ptr<unit::player_unit_t> p = state.player();
    std::optional<info::unitinf_t> row = p ? info::unit_row(row_id) : std::nullopt;
    if (!row)
        return {};
    return {0, std::move(p), row};
}

bool can_call_valet(const battle_state_t& state, int32_t row_id) {
    return valet_call_check(state, row_id).row.has_value();
}

std::optional<stratum::grid_point> valet_call_cell(battle_state_t& state, const info::unitinf_t& row,
                                                   stratum::grid_point origin, int32_t direction,
                                                   stratum::grid_point goal) {
    auto enterable = [&](stratum::grid_point cell) {
        return cell != stratum::unset_point &&
               can_enter_cell(state, cell, row.id(), row.i32(16), row.type(), false);
    };
    std::optional<stratum::grid_point> best;
    int64_t best_distance = 0;
    for (int32_t i = 0; i < 9; ++i) {
        const stratum::grid_point cell = spiral_cell(origin, i, direction);
        if (!enterable(cell))
            continue;
        const int64_t d = std::max(std::abs(int64_t(cell.x) - goal.x), std::abs(int64_t(cell.y) - goal.y));
        if (!best || d < best_distance) {
            best = cell;
            best_distance = d;
        }
    }
    if (best)
        return best;
    for (int32_t i = 9; i < spiral_search_limit; ++i)
        if (const stratum::grid_point cell = spiral_cell(origin, i, direction); enterable(cell))
            return cell;
    return std::nullopt;
}

} // namespace quillon::battle::logic
