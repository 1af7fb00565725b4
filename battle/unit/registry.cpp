#include "battle/unit/registry.h"

namespace quillon::battle::unit {

void collect_occupied_cells(object_registry_t& registry, int32_t width, int32_t height, bool every_unit,
                            std::deque<int32_t>& cells) {
    for_each_registered_unit(registry, [&](unit_t& unit) {
        if (!every_unit && unit.is_hidden())
            return false;
        const area_t& a = unit.area;
        for (int32_t y = a.low.y; y < a.high.y; ++y)
            for (int32_t x = a.low.x; x < a.high.x; ++x)
                cells.push_back(x >= 0 && y >= 0 && x < width && y < height ? y * width + x : -1);
        return false;
    });
}

void collect_area_origins(object_registry_t& registry, std::vector<std::pair<int32_t, int32_t>>& origins) {
    for_each_registered_unit(registry, [&](unit_t& unit) {
        origins.emplace_back(unit.area.low.x, unit.area.low.y);
        return false;
    });
}

void collect_areas(object_registry_t& registry, std::set<area_t>& areas) {
    for_each_registered_unit(registry, [&](unit_t& unit) {
        areas.insert(unit.area);
        return false;
    });
}

reference_search_t search_reference(object_registry_t& registry, int32_t value) {
    reference_search_t result;
    for_each_registered_unit(registry, [&](unit_t& unit) {
        if (!(unit.life() >= 1.0) || !(unit.data_flag || unit.has_passive(134)))
            return false;
        result.any = true;
        if (unit.reference_value != value)
            return false;
        result.match = true;
        return true;
    });
    return result;
}

unit_t* find_unit_with_condition(object_registry_t& registry, int32_t id) {
    unit_t* found = nullptr;
    for_each_registered_unit(registry, [&](unit_t& unit) {
        if (!unit.has_condition(id))
            return false;
        found = &unit;
        return true;
    });
    return found;
}

unit_t* find_unit_with_either_condition(object_registry_t& registry, int32_t first, int32_t second) {
    unit_t* found = nullptr;
    for_each_registered_unit(registry, [&](unit_t& unit) {
        if (!unit.has_condition(first) && !unit.has_condition(second))
            return false;
        found = &unit;
        return true;
    });
    return found;
}

std::shared_ptr<unit_t> next_member(object_registry_t& registry, const std::function<int(unit_t&)>& pick) {
    std::shared_ptr<unit_t> best;
    uint32_t best_order = 0xFFFFFFFFu;
    walk_registry(registry, [&](std::shared_ptr<object_t>& object) {
        auto unit = std::dynamic_pointer_cast<unit_t>(object);
        if (!unit || !(unit->key.order < best_order))
            return false;
        const int answer = pick(*unit);
        if (answer == 0)
            return true;
        if (answer == 1) {
            best_order = unit->key.order;
            best = std::move(unit);
        }
        return false;
    });
    return best;
}

void tally_living(object_registry_t& registry, const std::function<void(unit_t&, int32_t row_id)>& tally) {
    for_each_registered_unit(registry, [&](unit_t& unit) {
        if (unit.life() >= 1.0)
            tally(unit, unit.row_id());
        return false;
    });
}

double experience_bonus(object_registry_t& registry) {
    double factor = 0.0;
    for_each_registered_unit(registry, [&](unit_t& unit) {
        for (double v : unit.passive_values(15))
            factor += v;
        return false;
    });
    return factor;
}

} // namespace quillon::battle::unit
