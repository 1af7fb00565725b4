#include "battle/unit/registry.h"

namespace quillon::battle::unit {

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

} // namespace quillon::battle::unit
