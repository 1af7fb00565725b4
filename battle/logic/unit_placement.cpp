#include "battle/logic/unit_placement.h"

#include "battle/act/act_services.h"
#include "battle/act/action_t.h"
#include "battle/act/moves.h"
#include "battle/act/unit_orders.h"
#include "battle/logic/Presenters.h"
#include "battle/logic/spiral.h"
#include "battle/state/battle_state.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/unit_t.h"
#include "data/ConditionMaps.h"
#include "data/MasterRows.h"
#include "data/StatusRecords.h"

namespace quillon::battle::logic {

namespace {

using stratum::grid_point;
using stratum::grid_rect;

bool unit_placement_contains(const grid_rect& r, const grid_point& p) {
    return r.low.x <= p.x && p.x < r.high.x && r.low.y <= p.y && p.y < r.high.y;
}

void set_origin(unit::unit_t& unit, grid_point cell) {
    const int32_t w = unit.area.high.x - unit.area.low.x, h = unit.area.high.y - unit.area.low.y;
    unit.area = {cell, {cell.x + w, cell.y + h}};
}

} // namespace

removed_objects_t remove_floor_objects_of_row(battle_state_t& state, int32_t row_id) {
    removed_objects_t result;
    auto& entries = state.lowers.entries;
    for (size_t i = 0; i < entries.size();) {
        const std::shared_ptr<unit::lower_t>& object = entries[i].second;
        if (object && object->row_id() == row_id) {
            result.ids.push_back(object->id);
            entries[i] = std::move(entries.back());
            entries.pop_back();
            continue; // the entry moved here is examined next
        }
        ++i;
    }
    if (!result.ids.empty()) {
        state.lowers.bump_revision();
        result.removed = true;
    }
    return result;
}

void remove_floor_objects_with_actors(int32_t row_id, std::vector<std::shared_ptr<act::order_t>>& orders,
                                      battle_state_t& state, const std::weak_ptr<unit::unit_t>& owner) {
    const removed_objects_t removed = remove_floor_objects_of_row(state, row_id);
    if (!removed.removed)
        return;
    const std::shared_ptr<unit::unit_t> by = owner.lock();
    for (int32_t id : removed.ids) {
        std::shared_ptr<act::del_unit_actor_t> order = act::make_del_unit_actor(id);
        if (by)
            order->unit = by->id;
        orders.push_back(std::move(order));
    }
}

bool is_free_cell(battle_state_t& state, const unit::unit_t& unit, grid_point cell) {
    int32_t size = 1, mode = 0;
    if (unit.row) {
        const info::unitinf_t row(unit.row);
        size = row.i32(16);
        mode = row.type();
    }
    if (!can_enter_cell(state, cell, unit.row_id(), size, mode, false))
        return false;
    for (const auto& [id, u] : state.units) {
        (void)id;
        if (u && unit_placement_contains(u->area, cell))
            return false;
    }
    return true;
}

placement_t place_unit(battle_state_t& state, const placement_reference_t& reference, unit::unit_t& unit,
                       const std::optional<grid_rect>& goal) {
    placement_t result;
    if (unit.area.low.x >= 0 && unit.area.low.y >= 0)
        return result; // on the grid already
    grid_point g = reference.cell;
    int32_t direction = unit.dir;
    if (goal) {
        g = {goal->low.x + (goal->high.x - goal->low.x) / 2, goal->low.y + (goal->high.y - goal->low.y) / 2};
        if (!(g == reference.cell))
            direction = dir8_from_vector({float(g.x - reference.cell.x), float(g.y - reference.cell.y)});
    }
    grid_point cell = g;
    if (!is_free_cell(state, unit, g)) {
        for (int32_t i = 1; i <= 99; ++i) {
            const grid_point c = spiral_cell(g, i, direction);
            if (!(c == stratum::unset_point) && is_free_cell(state, unit, c)) {
                cell = c;
                break;
            }
        }
    }
    set_origin(unit, cell);
    result.placed = true;
    if (goal && !(*goal == unit.area)) {
        const stratum::float_point a = stratum::cell_center(*goal), b = stratum::cell_center(unit.area);
        const stratum::float_point d{a.x - b.x, a.y - b.y};
        if (d.x != 0.0f && d.y != 0.0f) {
            const int32_t facing = dir8_from_vector(d);
            result.turned = facing != unit.dir;
            unit.dir = facing;
        }
    }
    return result;
}

placement_t place_unit_by_id(battle_state_t& state, const placement_reference_t& reference,
                             const std::optional<grid_rect>& goal) {
    auto it = state.units.find(reference.unit_id);
    if (it == state.units.end() || !it->second)
        return {};
    placement_t result = place_unit(state, reference, *it->second, goal);
    result.unit = it->second;
    return result;
}

void end_hug_presented(act::action_t& action, unit::unit_t& unit) {
    if (!unit::in_hug(unit))
        return;
    const data::condition_change_t change =
        data::remove_conditions_of_source(unit.conditions_mutable(), 0x24000007);
    if (change.changed)
        present_condition_change(action, unit, change.before, data::condition_ids_sorted(unit.conditions()),
                                 {}, 5);
}

void end_hug_via_presenters(std::vector<std::shared_ptr<act::order_t>>& orders, unit::unit_t& unit,
                            unit_presenters_t* presenters) {
    if (!unit::in_hug(unit))
        return;
    const data::condition_change_t change =
        data::remove_conditions_of_source(unit.conditions_mutable(), 0x24000007);
    if (change.changed)
        bind_unit_presenters(orders, unit, change.before, data::condition_ids_sorted(unit.conditions()),
                             presenters);
}

void withdraw_actor(act::action_t& action, const std::shared_ptr<unit::unit_t>& unit) {
    if (!unit || !unit->state || !unit->state->units.count(unit->id))
        return;
    end_hug_presented(action, *unit);
    const grid_rect old = unit->area;
    unit->area = {{-100, -100}, {-100 + (old.high.x - old.low.x), -100 + (old.high.y - old.low.y)}};
    action.user.direction = unit->dir;
    action.user.area_now = unit->area;
}

void reenter_actor(battle_state_t& state, const data::reserve_t<3>& reservation, act::action_t& action) {
    const placement_t placement =
        place_unit_by_id(state, {reservation.a, {reservation.d, reservation.e}}, action.goal_area);
    if (!placement.unit)
        return;
    end_hug_presented(action, *placement.unit);
    if (placement.placed)
        action.user.area_now = placement.unit->area;
    if (placement.turned) {
        action.user.direction = placement.unit->dir;
        action.user_turned = true;
    }
}

void reenter_unit_with_move(battle_state_t& state, std::vector<std::shared_ptr<act::order_t>>& orders,
                            const placement_reference_t& reference,
                            const std::shared_ptr<unit::unit_t>& second,
                            const std::weak_ptr<unit::unit_t>& owner) {
    const placement_t first = place_unit_by_id(state, reference, std::nullopt);
    if (first.unit) {
        end_hug_via_presenters(orders, *first.unit, nullptr);
        if (first.placed || first.turned)
            push_imm_move(owner, orders, *first.unit);
    }
    if (second && second != first.unit) {
        place_unit(state, reference, *second, std::nullopt);
        push_imm_move(owner, orders, *second);
    }
}

void push_imm_move(const std::weak_ptr<unit::unit_t>& owner,
                   std::vector<std::shared_ptr<act::order_t>>& orders, const unit::unit_t& unit) {
    std::shared_ptr<unit::unit_t> holder = owner.lock();
    auto order = std::make_shared<act::imm_move_t>(unit.id, unit.area.low, unit.dir);
    order->unit = holder ? holder->id : 0;
    orders.push_back(std::move(order));
}

} // namespace quillon::battle::logic
