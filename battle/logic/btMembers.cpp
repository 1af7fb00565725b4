// Queries over the battle's registered units: living counts, lookups by btUnit id, the targetable members,
// the leader, the members before and after a unit, the order key, and whether a valet can be called.
#include "battle/state/btMembers.h"

#include "battle/interface/hud/cockpit_t.h"
#include "battle/logic/spiral.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/registry.h"
#include "battle/unit/valet_unit_t.h"
#include "data/MasterTables.h"
#include "scene/driver.h"

#include <iterator>

namespace quillon::battle {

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

int32_t system_t::count_living_members() {
    int32_t count = 0;
    unit::for_each_registered_unit(object_registry, [&count](unit::unit_t& u) {
        count += members_living(u) ? 1 : 0;
        return false;
    });
    return count;
}

bool system_t::has_members(bool living_only) {
    return unit::for_each_registered_unit(
        object_registry, [living_only](unit::unit_t& u) { return !living_only || members_living(u); });
}

bool system_t::watch_reached(int32_t row_id, bool living_only) const {
    if (row_id == 0)
        return false;
    const auto it = by_row_id.find(row_id);
    if (it == by_row_id.end())
        return false;
    if (!living_only)
        return !it->second.expired();
    const unit_ptr u = as_unit(it->second.lock());
    return u && members_living(*u);
}

std::shared_ptr<unit::unit_t> system_t::member_by_id(int32_t row_id, bool living_only) const {
    if (row_id == 0)
        return nullptr;
    const auto it = by_row_id.lower_bound(row_id);
    if (it == by_row_id.end() || it->first != row_id)
        return nullptr;
    unit_ptr u = as_unit(it->second.lock());
    return u && (!living_only || members_living(*u)) ? u : nullptr;
}

std::vector<std::shared_ptr<unit::unit_t>> system_t::targetable_members(bool living_only) {
    std::vector<unit_ptr> out;
    unit::walk_registry(object_registry, [&](std::shared_ptr<unit::object_t>& object) {
        unit_ptr u = as_unit(object);
        if (u && (!living_only || members_living(*u)) && !u->has_passive(131))
            out.push_back(std::move(u));
        return false;
    });
    return out;
}

std::shared_ptr<unit::unit_t> system_t::leader() {
    if (unit_ptr u = first_registered(object_registry, [](unit::unit_t& m) { return members_living(m); }))
        return u;
    std::shared_ptr<unit::player_unit_t> p = player();
    return p && members_living(*p) ? p : nullptr;
}

order_key_t system_t::registry_key_of(const unit::unit_t& u) const {
    if (u.type & 0x01)
        return {-1, 0};
    if ((u.type & 0xFF) == 0)
        return {2147483647, 0};
    const auto it = object_keys.find(u.id);
    if (it == object_keys.end())
        return {2147483647, 0};
    return {int32_t(it->second.order), uint8_t(it->second.flag ? 1 : 0)};
}

system_t::registry_entries_t::iterator system_t::registry_entry_of(const unit::unit_t& u) {
    auto& entries = object_registry.entries;
    auto it = entries.find(u.key);
    if (it != entries.end() && it->second.lock().get() == &u)
        return it;
    for (it = entries.begin(); it != entries.end(); ++it)
        if (it->second.lock().get() == &u)
            return it;
    return entries.end();
}

std::shared_ptr<unit::unit_t> system_t::member_before(const unit::unit_t& u, bool living_player,
                                                      bool living_members) {
    unit::registry_walk_t walk(object_registry);
    auto& entries = object_registry.entries;
    auto it = registry_entry_of(u);
    if (it != entries.end() && it != entries.begin()) {
        do {
            --it;
            unit_ptr m = as_unit(it->second.lock());
            if (m && (!living_members || members_living(*m)))
                return m;
        } while (it != entries.begin());
    }
    std::shared_ptr<unit::player_unit_t> p = player();
    return p && (!living_player || members_living(*p)) ? p : nullptr;
}

std::shared_ptr<unit::unit_t> system_t::member_after(const unit::unit_t& u, bool living_only) {
    unit::registry_walk_t walk(object_registry);
    auto& entries = object_registry.entries;
    auto it = registry_entry_of(u);
    if (it == entries.end())
        return nullptr;
    for (++it; it != entries.end(); ++it) {
        unit_ptr m = as_unit(it->second.lock());
        if (m && (!living_only || members_living(*m)))
            return m;
    }
    return nullptr;
}

std::shared_ptr<unit::unit_t> system_t::first_member(bool living_only) {
    return first_registered(object_registry,
                            [living_only](unit::unit_t& m) { return !living_only || members_living(m); });
}

system_t::valet_call_t system_t::valet_call_check(int32_t row_id) const {
    if (watch_reached(row_id, false))
        return {};
    std::shared_ptr<unit::player_unit_t> p = player();
    std::optional<info::unitinf_t> row = p ? info::unit_row(row_id) : std::nullopt;
    if (!row)
        return {};
    return {0, std::move(p), row};
}

bool system_t::can_call_valet(int32_t row_id) const {
    return valet_call_check(row_id).row.has_value();
}

namespace {

// The cell a called valet takes: among the first ring of the spiral from the origin (turned toward the
// direction) the enterable cell nearest the goal by Chebyshev distance, the first on ties; failing that the
// first enterable cell further out.
std::optional<stratum::grid_point> nearest_enterable_cell(system_t& battle, const info::unitinf_t& row,
                                                          stratum::grid_point origin, int32_t direction,
                                                          stratum::grid_point goal) {
    auto enterable = [&](stratum::grid_point cell) {
        return cell != stratum::unset_point &&
               logic::can_enter_cell(battle, cell, row.id(), row.i32(16), row.type(), false);
    };
    std::optional<stratum::grid_point> best;
    int64_t best_distance = 0;
    for (int32_t i = 0; i < 9; ++i) {
        const stratum::grid_point cell = logic::spiral_cell(origin, i, direction);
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
    for (int32_t i = 9; i < logic::spiral_search_limit; ++i)
        if (const stratum::grid_point cell = logic::spiral_cell(origin, i, direction); enterable(cell))
            return cell;
    return std::nullopt;
}

} // namespace

system_t::made_unit_t system_t::call_valet(int32_t row_id, const valet_request_t& request) {
    valet_call_t check = valet_call_check(row_id);
    if (!check.row)
        return {};
    unit::player_unit_t& owner = *check.player;
    const info::unitinf_t& row = *check.row;
    const stratum::grid_point home = owner.area.low;

    stratum::grid_point cell = request.cell;
    if (cell.x == stratum::unset_coord) {
        int32_t direction = -1;
        if (request.keep_facing)
            direction = owner.dir;
        else if (owner.dir >= 0 && owner.dir <= 7)
            direction = (owner.dir + 2) % 8;
        const stratum::grid_point origin = request.origin ? *request.origin : home;
        const std::optional<stratum::grid_point> found =
            nearest_enterable_cell(*this, row, origin, direction, home);
        if (!found)
            return {};
        cell = *found;
    }

    unit::unit_init_t init = unit::make_unit_init(this, *shared_counter, row.data(), cell, owner.dir,
                                                  {seeds.x, seeds.y, seeds.z, seeds.w}, 0x02);
    unit::valet_saved_t saved;
    saved.valet_key = request.carried;
    std::shared_ptr<unit::valet_unit_t> valet = make_valet_unit(init, saved);
    if (!valet)
        return {};
    valet->flag_byte = request.flag_byte;
    if (!request.keep_life)
        valet->set_life(DBL_MAX);
    valet->invalidate_caches();

    register_and_renumber(valet);
    insert_unit(valet);
    valet->watch_presence();
    driver::node_ptr command = show_unit_actor(*valet);

    if (request.cockpit) {
        // The panel joins the cockpit once the cockpit's own commands are through.
        Interface::cockpit_t* cockpit = presentation->implement->cockpit_raw;
        const int32_t id = valet->id;
        const int32_t level = valet->level();
        const double life = valet->life();
        const double maximum = valet->max_life();
        command->push(presentation->wait_watch(request.cockpit))
            ->push(presentation->callback([cockpit, id, level, life, maximum] {
                if (cockpit)
                    cockpit->add_valet_panel(id, level, false, life, maximum);
            }));
    }
    if (request.container)
        command->push(presentation->show(valet->id, request.container, true, true, 0));
    return {valet, command};
}

} // namespace quillon::battle
