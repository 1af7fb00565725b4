// The registry of battle objects (the party): weak pointers ordered by registry key with a walk depth, and
// the walk every pass over it uses. Expired entries are erased only by the outermost walk, after its iterator
// has moved past them, so a visitor may start another walk or destroy units.
#pragma once

#include "battle/state/battle_state.h"
#include "battle/state/object_registry.h"
#include "battle/state/unit_key_t.h"
#include "battle/unit/unit_t.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace quillon::battle::unit {

// Raises the walk depth for its lifetime; `outermost` tells whether no other walk was under way.
class registry_walk_t {
  public:
    explicit registry_walk_t(object_registry_t& registry) : registry_(registry), outer_(registry.depth) {
        ++registry_.depth;
    }
    ~registry_walk_t() { registry_.depth = outer_; }
    registry_walk_t(const registry_walk_t&) = delete;
    registry_walk_t& operator=(const registry_walk_t&) = delete;
    bool outermost() const { return outer_ == 0; }

  private:
    object_registry_t& registry_;
    int32_t outer_;
};

// Visits every live object of the registry in key order; `visit` (std::shared_ptr<object_t>&) answers true
// to stop. Returns true when a visit stopped the walk.
template <class Visit> bool walk_registry(object_registry_t& registry, Visit&& visit) {
    registry_walk_t walk(registry);
    auto& entries = registry.entries;
    for (auto it = entries.begin(); it != entries.end();) {
        std::shared_ptr<object_t> object = it->second.lock();
        if (object) {
            if (visit(object))
                return true;
            ++it;
        } else if (walk.outermost()) {
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
    return false;
}

// Visits every live unit of the registry in key order; `visit` (unit_t&) answers true to stop the walk,
// which then answers true. Objects that are not units are passed over.
template <class Visit> bool for_each_registered_unit(object_registry_t& registry, Visit&& visit) {
    return walk_registry(registry, [&visit](std::shared_ptr<object_t>& object) {
        unit_t* unit = dynamic_cast<unit_t*>(object.get());
        return unit && visit(*unit);
    });
}

// ---- the passes over the registry ----

// Occupied cells: y * width + x of every cell of each unit's area (-1 outside the grid); units that fail
// their visibility test are left out unless `every_unit`.
void collect_occupied_cells(object_registry_t& registry, int32_t width, int32_t height, bool every_unit,
                            std::deque<int32_t>& cells);
// The area origin (x0, y0) of every unit.
void collect_area_origins(object_registry_t& registry, std::vector<std::pair<int32_t, int32_t>>& origins);
// The area of every unit.
void collect_areas(object_registry_t& registry, std::set<area_t>& areas);
// The reference search: `any` when a living unit (life 1.0 or more) carries the data flag or passive 134;
// `match` (and the walk stops) when such a unit's reference value is `value`.
struct reference_search_t {
    bool any = false;
    bool match = false;
};
reference_search_t search_reference(object_registry_t& registry, int32_t value);
// The first live unit holding condition `id` (0x24000028 for the floor-event check), else null.
unit_t* find_unit_with_condition(object_registry_t& registry, int32_t id);
// The first live unit holding condition `first` or, failing that, `second`.
unit_t* find_unit_with_either_condition(object_registry_t& registry, int32_t first, int32_t second);

// The next non-player member: among units whose key order is below the best found so far, `pick` answers 0
// (stop the walk), 1 (a candidate, which becomes the best) or anything else (skip). Null when none.
std::shared_ptr<unit_t> next_member(object_registry_t& registry, const std::function<int(unit_t&)>& pick);

// Runs `tally` with the row id of every living unit (the youriki award).
void tally_living(object_registry_t& registry, const std::function<void(unit_t&, int32_t row_id)>& tally);
// The sum of the values of every unit's passives of kind 15 (the experience factor), living or not.
double experience_bonus(object_registry_t& registry);

} // namespace quillon::battle::unit

namespace quillon::battle {

// Visits every live unit of the battle's registry in key order (see unit::for_each_registered_unit).
template <class Visit> bool for_each_registered_unit(battle_state_t& battle, Visit&& visit) {
    return unit::for_each_registered_unit(battle.object_registry, std::forward<Visit>(visit));
}

} // namespace quillon::battle
