#include "battle/unit/hug_t.h"

#include "battle/state/battle_state.h"
#include "battle/unit/unit_t.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace quillon::battle::unit {

area_t effective_area(unit_t& holder) {
    auto& anchors = holder.anchors;
    while (!anchors.empty()) {
        if (std::shared_ptr<stratum::grid_point> p = anchors.back().lock()) {
            const int32_t w = holder.area.high.x - holder.area.low.x,
                          h = holder.area.high.y - holder.area.low.y;
            return {*p, {p->x + w, p->y + h}};
        }
        anchors.pop_back();
    }
    return holder.area;
}

void clear_hug_fields(unit_t& unit) {
    unit.hug.reset();
    unit.hugging.reset();
}

std::shared_ptr<hug_t> make_hug(unit_t& holder, unit_t& held) {
    clear_hug_fields(holder);
    clear_hug_fields(held);
    auto record = std::make_shared<hug_t>();
    record->held_id = held.id;
    record->held = std::static_pointer_cast<unit_t>(held.shared_object());
    record->holder_id = holder.id;
    record->holder = std::static_pointer_cast<unit_t>(holder.shared_object());
    record->pos_now = record->pos_start = held.area.low;
    const area_t holder_area = effective_area(holder);
    record->holder_start = holder_area.low;
    const stratum::float_point a = stratum::cell_center(holder_area), b = stratum::cell_center(held.area);
    const stratum::float_point v{a.x - b.x, a.y - b.y};
    int32_t dir = 0;
    if (v.x * v.x + v.y * v.y > 0.01f)
        dir = std::max(0, dir8_from_vector(v)); // a NaN angle (no direction) gives 0
    record->dir = dir;
    held.hug = record;
    holder.hugging = record;
    return record;
}

std::pair<std::shared_ptr<hug_t>, int32_t> make_hug_facing(unit_t& holder, unit_t& held) {
    std::shared_ptr<hug_t> record = make_hug(holder, held);
    return {record, (record->dir + 4) % 8};
}

void rehug(unit_t& holder, unit_t& held) {
    if (std::shared_ptr<hug_t> saved = held.hug) {
        const hug_t kept = *saved;
        std::shared_ptr<hug_t> record = make_hug(holder, held);
        record->pos_now = kept.pos_now;
        record->pos_start = kept.pos_start;
        record->holder_start = kept.holder_start;
        record->dir = kept.dir;
    } else {
        make_hug_facing(holder, held);
    }
}

stratum::grid_point hug_return_point(const hug_t& record) {
    if (record.pos_now == record.pos_start)
        return record.holder_start;
    stratum::grid_point offset{0, 0};
    if (record.dir >= 0 && record.dir <= 7)
        offset = stratum::direction_offset(record.dir);
    return {record.pos_now.x + offset.x, record.pos_now.y + offset.y};
}

area_t chained_area(const hug_t& record) {
    const stratum::grid_point p = hug_return_point(record);
    if (std::shared_ptr<unit_t> holder = record.holder.lock()) {
        const int32_t w = holder->area.high.x - holder->area.low.x,
                      h = holder->area.high.y - holder->area.low.y;
        return {p, {p.x + w, p.y + h}};
    }
    return {p, {p.x + 1, p.y + 1}};
}

hug_end_t end_hug(std::shared_ptr<hug_t>& field) {
    if (!field)
        return {};
    const std::shared_ptr<hug_t> record = std::move(field);
    field.reset();
    std::shared_ptr<unit_t> holder = record->holder.lock();
    std::shared_ptr<unit_t> held = record->held.lock();
    const stratum::grid_point p = hug_return_point(*record);
    if (!holder)
        return {};
    holder->hugging.reset();
    return {p, std::move(held), std::move(holder)};
}

std::shared_ptr<hug_t> chained_unit(const unit_t& unit) {
    return unit.hugging.lock();
}

std::shared_ptr<unit_t> chained_object(const unit_t& unit) {
    std::shared_ptr<hug_t> record = unit.hugging.lock();
    return record ? record->held.lock() : nullptr;
}

std::shared_ptr<unit_t> chained_owner(const hug_t* record) {
    return record ? record->holder.lock() : nullptr;
}

std::shared_ptr<unit_t> held_of(const hug_t* record) {
    return record ? record->held.lock() : nullptr;
}

std::shared_ptr<unit_t> holder_of_held(const unit_t& unit) {
    return chained_owner(unit.hug.get());
}

bool in_hug(const unit_t& unit) {
    return unit.hug || !unit.hugging.expired();
}

int32_t hug_state(const unit_t& unit) {
    if (!unit.hugging.expired())
        return 1;
    return unit.hug ? -1 : 0;
}

bool unit_t::relink(const id_map_t& ids) {
    if (!hug || !hugging.expired())
        return false;
    const std::shared_ptr<object_t> keep = shared_object();
    auto mapped = [&ids](int32_t v) {
        auto it = ids.find(v);
        return it == ids.end() ? v : it->second;
    };
    hug->held_id = mapped(hug->held_id);
    hug->holder_id = mapped(hug->holder_id);
    if (hug->held_id == id && state) {
        auto it = state->units.find(hug->holder_id);
        if (it != state->units.end() && it->second) {
            const std::shared_ptr<unit_t> holder = it->second;
            rehug(*holder, *this);
            return true;
        }
    }
    hug.reset();
    return false;
}

free_point_t nearest_free_cell(const may_enter_t& may_enter, const unit_t& unit, stratum::grid_point wanted) {
    if (may_enter(unit, wanted))
        return {wanted, true};
    const stratum::float_point c = stratum::cell_center(unit.area);
    auto coordinate = [](int32_t v) { return v == stratum::unset_coord ? std::nanf("") : float(v); };
    const float dx = coordinate(wanted.x) - c.x, dy = coordinate(wanted.y) - c.y;
    stratum::float_point goal = c;
    if (!(dx == 0.0f && dy == 0.0f)) {
        const float r = std::sqrt(dx * dx + dy * dy);
        const float angle = std::atan2(dy, dx) + 0.017453292f;
        goal = {c.x + (r + 0.1f) * std::cos(angle), c.y + (r + 0.1f) * std::sin(angle)};
    }
    std::vector<std::pair<float, stratum::grid_point>> ring;
    for (int32_t m = 1; m <= 8; ++m) {
        ring.clear();
        const int32_t x0 = unit.area.low.x - m, x1 = unit.area.high.x + m - 1;
        const int32_t y0 = unit.area.low.y - m, y1 = unit.area.high.y + m - 1;
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) {
                if (y != y0 && y != y1 && x != x0 && x != x1)
                    continue;
                const stratum::float_point p = stratum::cell_center({{x, y}, {x + 1, y + 1}});
                const float ex = p.x - goal.x, ey = p.y - goal.y;
                ring.push_back({ex * ex + ey * ey, {x, y}});
            }
        std::stable_sort(ring.begin(), ring.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [distance, cell] : ring) {
            (void)distance;
            if (may_enter(unit, cell))
                return {cell, true};
        }
    }
    return {wanted, false};
}

} // namespace quillon::battle::unit
