#include "battle/logic/moved_tracker.h"

#include "app/SoundCache.h"
#include "battle/act/state_orders.h"
#include "battle/act/unit_orders.h"
#include "battle/logic/effect_action.h"
#include "battle/logic/targets.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "battle/state/battle_state.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/unit_t.h"
#include "qlib/HookRegistry.h"

namespace quillon::battle::logic {

namespace {

constexpr int32_t text_picked_up = 9;
constexpr int32_t text_left_lying = 109;

floor_pickup_service_t& installed_pickup() {
    static floor_pickup_service_t service;
    return service;
}

std::shared_ptr<act::log_t> pickup_log(const unit::unit_t& unit, int32_t text_id,
                                       const unit::lower_t& object) {
    btText::message_t line = btText::expand(text_id);
    unit::lower_name_text(line, object);
    auto order = std::make_shared<act::log_t>();
    order->unit = unit.id;
    order->serial = action_serial();
    order->text = basic_string_t<char16_t>(line.text.c_str(), int32_t(line.text.size()));
    order->delay = 0.0;
    return order;
}

} // namespace

unit_cell_tracker_t::unit_cell_tracker_t(battle_state_t& battle) : system(&battle) {
    snapshot_unit_cells(*this, battle);
}

int32_t tracked_cell_of(const unit::unit_t& unit) {
    const stratum::grid_point o = unit.area.low;
    if (o.x < 0 || o.y < 0 || uint32_t(o.x) >= stratum::grid_width || uint32_t(o.y) >= stratum::grid_height)
        return -1;
    return stratum::cell_index(o);
}

void snapshot_unit_cells(unit_cell_tracker_t& tracker, battle_state_t& system) {
    moved_units().clear();
    tracker.system = &system;
    if (tracker.taken && tracker.stamp == system.units_change)
        return;
    tracker.taken = true;
    tracker.stamp = system.units_change;
    tracker.entries.clear();
    tracker.entries.reserve(system.units.size());
    for (const auto& [id, unit] : system.units) {
        (void)id;
        if (unit)
            tracker.entries.push_back({unit, tracked_cell_of(*unit)});
    }
}

moved_units_t collect_moved_units(unit_cell_tracker_t& tracker) {
    moved_units_t result;
    for (unit_cell_tracker_t::entry_t& entry : tracker.entries) {
        std::shared_ptr<unit::unit_t> unit = entry.unit.lock();
        if (!unit)
            continue;
        const int32_t now = tracked_cell_of(*unit);
        if (now != entry.cell) {
            result.cells[unit] = entry.cell;
            entry.cell = now;
        }
    }
    for (const std::weak_ptr<unit::unit_t>& weak : moved_units()) {
        std::shared_ptr<unit::unit_t> unit = weak.lock();
        if (!unit)
            continue;
        result.cells.try_emplace(unit, tracked_cell_of(*unit));
        result.extra = true;
    }
    moved_units().clear();
    return result;
}

facing_choice_t choose_facing_target(unit::unit_t& actor, const unit::unit_t& other,
                                     const std::shared_ptr<unit::unit_t>& target, bool forced) {
    const int32_t facing = actor.dir;
    facing_choice_t none{nullptr, facing};
    if (!actor.is_alive() || !other.is_alive() || !target)
        return none;
    if (!forced && (actor.row_flag_2_unless_40() || !can_target_unit(actor, *target, 2)))
        return none;
    const uint8_t* attack = actor.normal_attack().skill_row;
    if (((target->ally_flags() & 0x10) && &actor == &other) ||
        can_attack_in_dir(actor, *target, attack, facing))
        return {target, facing};
    if (actor.speed().flag != 0)
        return none;
    for (int32_t k = 1; k <= 3; ++k)
        for (const int32_t turn : {k, -k}) {
            const int32_t direction = ((facing + turn) % 8 + 8) % 8;
            if (can_attack_in_dir(actor, *target, attack, direction))
                return {target, direction};
        }
    return none;
}

void set_floor_pickup_service(floor_pickup_service_t service) {
    installed_pickup() = std::move(service);
}
QUILLON_HOOK("battle", "set_floor_pickup_service", installed_pickup(), installed_pickup() = nullptr);

bool pick_up_floor_items(order_list_t& orders, unit::unit_t& unit) {
    const floor_pickup_service_t& service = installed_pickup();
    if (!service)
        return false;
    const floor_pickup_t outcome = service(unit);
    for (const std::shared_ptr<unit::lower_t>& object : outcome.picked) {
        if (!object)
            continue;
        auto pop = std::make_shared<act::pop_item_t>();
        const data::item_t* item = object->held_item();
        pop->item = item ? item->id : 0;
        pop->cell = unit.area.low;
        pop->burnt = false; // the plain pop-up
        orders.push_back(std::move(pop));
        auto remove = std::make_shared<act::del_unit_actor_t>();
        remove->unit = unit.id;
        remove->target = object->id;
        remove->delay = 0.0;
        orders.push_back(std::move(remove));
        auto sound = std::make_shared<act::se_speak_t>();
        sound->unit = unit.id;
        sound->target = unit.id;
        sound->sound = "sb050";
        orders.push_back(std::move(sound));
        orders.push_back(pickup_log(unit, text_picked_up, *object));
    }
    for (const std::shared_ptr<unit::lower_t>& object : outcome.left)
        if (object)
            orders.push_back(pickup_log(unit, text_left_lying, *object));
    return outcome.flag;
}

} // namespace quillon::battle::logic
