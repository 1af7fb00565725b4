// The state's services that need the unit types: the registry, the unit map, the player and the awake units.
#include "battle/state/battle_state.h"

#include "battle/unit/object_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/registry.h"
#include "battle/unit/unit_t.h"

#include <algorithm>

namespace quillon::battle {

namespace {

// The stable order of registration: keys, with equal keys in their given order.
void sort_by_key(std::vector<std::shared_ptr<unit::object_t>>& objects) {
    std::stable_sort(objects.begin(), objects.end(),
                     [](const auto& a, const auto& b) { return a->key < b->key; });
}

// Gives every object a key greater than the one before it, starting after `running`.
void make_increasing(std::vector<std::shared_ptr<unit::object_t>>& objects, unit_key_t running) {
    for (const auto& object : objects) {
        if (!(running < object->key))
            object->key = unit_key_t{running.order + 1, running.flag};
        running = object->key;
    }
}

} // namespace

std::shared_ptr<unit::player_unit_t> battle_state_t::player() const {
    for (const auto& [id, unit] : units) {
        (void)id;
        if (unit && (unit->type & 0x01))
            return std::dynamic_pointer_cast<unit::player_unit_t>(unit);
    }
    return nullptr;
}

void battle_state_t::set_awake(unit::unit_t& unit, bool awake) {
    if (!awake) {
        awake_units.erase(&unit);
        return;
    }
    if (!awake_units.count(&unit))
        awake_units.emplace(&unit, std::static_pointer_cast<unit::unit_t>(unit.shared_object()));
}

// ---- registry ----

void battle_state_t::register_object(const std::shared_ptr<unit::object_t>& object) {
    if (!object)
        return;
    unit::registry_walk_t walk(object_registry);
    auto& entries = object_registry.entries;
    const bool present = std::any_of(entries.begin(), entries.end(),
                                     [&](const auto& entry) { return entry.second.lock() == object; });
    if (!present) {
        if (!entries.emplace(object->key, object).second) {
            const unit_key_t last = entries.rbegin()->first;
            object->key = unit_key_t{last.order + 1, last.flag};
            entries.emplace(object->key, object);
        }
    }
    object_keys[object->id] = object->key;
    by_unit_id[object->id] = object;
    by_row_id[object->row_id()] = object;
}

void battle_state_t::register_and_renumber(const std::shared_ptr<unit::object_t>& object) {
    register_object(object);
    renumber_registry();
}

void battle_state_t::register_all(std::vector<std::shared_ptr<unit::object_t>> objects) {
    std::erase(objects, nullptr);
    sort_by_key(objects);
    unit_key_t running{0, false};
    {
        unit::registry_walk_t walk(object_registry);
        if (!object_registry.entries.empty())
            running = object_registry.entries.rbegin()->first;
    }
    for (const auto& object : objects) {
        if (!(running < object->key))
            object->key = unit_key_t{running.order + 1, running.flag};
        register_object(object);
        running = object->key;
    }
    renumber_registry();
}

void battle_state_t::renumber_registry() {
    unit::registry_walk_t walk(object_registry);
    std::vector<std::shared_ptr<unit::object_t>> live;
    for (const auto& entry : object_registry.entries)
        if (std::shared_ptr<unit::object_t> object = entry.second.lock())
            live.push_back(std::move(object));
    bool ordered = true;
    for (size_t i = 1; i < live.size() && ordered; ++i)
        ordered = !(live[i]->key < live[i - 1]->key);
    if (ordered)
        return;
    sort_by_key(live);
    make_increasing(live, unit_key_t{0, false});
    object_registry.entries.clear();
    object_keys.clear();
    for (const auto& object : live) {
        object_registry.entries.emplace(object->key, object);
        object_keys[object->id] = object->key;
    }
}

// ---- units ----

void battle_state_t::insert_unit(const std::shared_ptr<unit::unit_t>& unit) {
    if (!unit)
        return;
    units[unit->id] = unit;
    if (++units_change == 0)
        units_change = 1;
}

} // namespace quillon::battle
