#include "battle/logic/markers.h"

#include "app/Settings.h"
#include "battle/act/state_orders.h"
#include "battle/state/battle_state.h"
#include "battle/state/btText.h"
#include "battle/logic/actions/floor_detection.h"
#include "battle/state/dungeon_roles.h"
#include "battle/logic/range_cells.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/unit_t.h"
#include "qlib/qdlFLD.h"
#include "qlib/HookRegistry.h"

namespace quillon::battle::logic {

namespace {

constexpr btText::text_id markers_text_detected = 289;

detection_names_t& detection_names_slot() {
    static detection_names_t names;
    return names;
}

// The reveal flags' low byte is the marker flag byte.
uint8_t marker_flag_byte() {
    return uint8_t(reveal_flags() & 0xFF);
}

// An enemy the exclamation upkeep and the marker rule look at: a unit with enemy-side flags whose row does
// not exempt it (byte 70 bit 1).
const unit::unit_t* watched_enemy(const unit::object_t& object) {
    const auto* u = dynamic_cast<const unit::unit_t*>(&object);
    if (!u || u->enemy_flags() == 0)
        return nullptr;
    const uint8_t* row = u->current_row();
    return row && (row[70] & 0x02) ? nullptr : u;
}

stratum::grid_point markers_cell_of(const unit::object_t& object) {
    if (const auto* u = dynamic_cast<const unit::unit_t*>(&object))
        return u->area.low;
    return {object.cell_x, object.cell_y};
}

int32_t room_at(stratum::grid_point p) {
    if (p.x < 0 || p.y < 0 || uint32_t(p.x) >= stratum::grid_width || uint32_t(p.y) >= stratum::grid_height)
        return -1;
    return stratum::room_of_cell(stratum::cell_index(p));
}

bool seen_from(const unit::unit_t& unit, const unit::object_t& object, int32_t margin) {
    if (const auto* other = dynamic_cast<const unit::unit_t*>(&object))
        return in_chained_reach(unit, *other, margin, true);
    return overlaps_with_margin(unit, object, margin);
}

void mark_seen(pending_view_t& view, const unit::unit_t& unit, int32_t margin, unit::object_t& object,
               bool with_rule, int32_t mode) {
    if (seen_from(unit, object, margin) || (with_rule && marker_rule(object, mode)))
        set_object_marker(view, object, true, object.markable);
    else
        set_object_marker(view, object, false, false);
}

} // namespace

int32_t enemy_reveal_mode() {
    return (marker_flag_byte() & 0x02) ? 2 : 1;
}

bool& exclamation_upkeep() {
    static bool on = g_settings.btlExclamation != 0;
    return on;
}

void set_object_marker(pending_view_t& view, unit::object_t& object, bool revealed, bool marked) {
    if (marked)
        view.markers.emplace(object.id, 1);
    view.dirty = true;
    battle_state_t* system = object.state;
    const unit::unit_t* enemy = exclamation_upkeep() && system ? watched_enemy(object) : nullptr;
    if (revealed) {
        if (!object.view_token)
            return;
        view.discards.push_back(std::move(object.view_token));
        object.view_token.reset();
        if (!enemy)
            return;
        if (enemy->has_condition(0x24000019) || enemy->is_hidden()) {
            system->hidden_enemies.erase(object.id);
            return;
        }
        if (system->hidden_enemies.erase(object.id) == 0) {
            system->noticed.insert(object.id);
            std::shared_ptr<void> token = system->exclamation_token.lock();
            if (!token) {
                token = std::make_shared<int32_t>(0);
                system->exclamation_token = token;
            }
            view.discards.push_back(std::move(token));
        }
        return;
    }
    if (object.view_token)
        return;
    object.view_token = std::make_shared<int32_t>(0);
    double delay = 0.0;
    if (const auto* npc = dynamic_cast<const unit::npc_unit_t*>(&object))
        delay = npc->passive_91_value();
    view.hides.push_back({object.id, delay, object.view_token});
    if (enemy) {
        system->hidden_enemies.insert(object.id);
        system->noticed.erase(object.id);
    }
}

bool marker_rule(const unit::object_t& object, int32_t mode) {
    if (mode == 1)
        return false;
    const auto* u = dynamic_cast<const unit::unit_t*>(&object);
    const bool enemy = u && u->enemy_flags() != 0 && !u->has_passive(85);
    if (mode == 2)
        return enemy;
    const uint8_t* row = object.row;
    return enemy && row && fld_detail::le_i32(row + 12) == 1 && (marker_flag_byte() & 0x02);
}

void update_markers_in_range(pending_view_t& view, battle_state_t& system, const unit::unit_t& unit,
                             int32_t margin, std::unique_ptr<std::set<int32_t>>& previous, int32_t room) {
    const bool revealed = room != -1;
    const int32_t mode = enemy_reveal_mode();
    const auto marked_of = [&](unit::object_t& object, bool with_rule) {
        if (room == -1 || !object.markable)
            return false;
        if (previous && previous->count(object.id))
            return true;
        if (room_at(markers_cell_of(object)) == room)
            return true;
        if (overlaps_with_margin(unit, object, margin))
            return true;
        return with_rule && marker_rule(object, mode);
    };
    system.lowers.refresh_index();
    for (const auto& [cell, object] : system.lowers.entries) {
        (void)cell;
        if (!object || (object->flag_byte & 0x01))
            continue;
        set_object_marker(view, *object, revealed, marked_of(*object, true));
    }
    for (const auto& [id, u] : system.units) {
        (void)id;
        if (u)
            set_object_marker(view, *u, revealed, marked_of(*u, false));
    }
    previous.reset();
}

void update_marker_of(pending_view_t& view, const unit::unit_t& unit, int32_t margin, unit::object_t& object,
                      int32_t mode) {
    mark_seen(view, unit, margin, object, true, mode);
}

void update_all_markers(pending_view_t& view, battle_state_t& system, const unit::unit_t& unit,
                        int32_t margin) {
    const int32_t mode = enemy_reveal_mode();
    system.lowers.refresh_index();
    for (const auto& [cell, object] : system.lowers.entries) {
        (void)cell;
        if (object && !(object->flag_byte & 0x01))
            mark_seen(view, unit, margin, *object, true, mode);
    }
    for (const auto& [id, u] : system.units) {
        (void)id;
        if (u)
            mark_seen(view, unit, margin, *u, false, mode);
    }
}

void set_detection_names_for_testing(detection_names_t names) {
    detection_names_slot() = std::move(names);
}
QUILLON_HOOK("battle", "set_detection_names_for_testing", detection_names_slot(),
             detection_names_slot() = nullptr);

void present_detection_change(order_list_t& orders, const unit::unit_t& unit, uint32_t new_bits,
                              uint32_t old_bits, int32_t marker_value, const subject_slot_t& subject) {
    const uint32_t gained = new_bits & ~old_bits;
    const detection_names_t& names = detection_names_slot();
    text_t kinds;
    if (gained && names) {
        kinds = names(gained);
    } else if (gained) {
        const std::u16string listed = detection_names(int32_t(gained));
        kinds = text_t(listed.c_str(), int32_t(listed.size()));
    }
    if (!kinds.empty()) {
        btText::message_t line = btText::expand(markers_text_detected);
        line.put_str(kinds);
        if (!line.text.empty())
            orders.push_back(
                make_log_order(unit, subject, text_t(line.text.c_str(), int32_t(line.text.size()))));
    }
    auto order = std::make_shared<act::upd_marker_t>();
    apply_subject_rule(*order, unit.id, partner_of(subject));
    order->all = true;
    order->marker_mode = marker_value;
    (void)(marker_flag_byte() & 0x01);
    orders.push_back(std::move(order));
}

} // namespace quillon::battle::logic
