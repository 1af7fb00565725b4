#include "battle/logic/defeat_records.h"

#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/act/unit_orders.h"
#include "battle/logic/floor_states.h"
#include "battle/logic/presence_orders.h"
#include "battle/logic/unit_presenters.h"
#include "battle/logic/view_presenters.h"
#include "battle/state/battle_state.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/GameState.h"
#include "data/Valets.h"

#include <array>
#include <memory>

namespace quillon::battle::logic {

namespace {

uint8_t cause_bits(uint8_t ally, uint8_t enemy) {
    uint8_t bits = 0;
    bits |= (ally & 0x01) ? 0x01 : 0;
    bits |= (ally & 0x02) ? 0x02 : 0;
    bits |= (enemy & 0x01) ? 0x04 : 0;
    bits |= (enemy & 0x04) ? 0x08 : 0;
    bits |= (enemy & 0x02) ? 0x10 : 0;
    return bits;
}

} // namespace

std::shared_ptr<act::order_t> make_dead_to_hide(const unit::unit_t& unit, bool keep, int32_t removal_style) {
    auto order = std::make_shared<act::dead_to_hide_t>();
    order->unit = keep ? unit.id : 0;
    order->target = unit.id;
    order->row_id = unit.row_id();
    order->area = unit.area;
    // A party member's fall asks the scripts nothing; an enemy's tells them whether it was a special one.
    order->no_event = unit.ally_flags() != 0;
    order->result = (unit.enemy_flags() & 0x04) != 0;
    order->no_anim = false;
    order->outcome = removal_style;
    return order;
}

void reveal_chain_units(unit::unit_t& unit, order_list_t& orders, subject_slot_t& subject) {
    if (std::shared_ptr<unit::unit_t> held = unit::chained_object(unit))
        release_hug_orders(orders, *held, subject);
    release_hug_orders(orders, unit, subject);
    // A unit the presence rule hid shows again at once; others only lose the mark.
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit); npc && npc->tracked) {
        presence_act_orders_t list(orders);
        npc->emit_show(list, true, nullptr);
    }
}

void reveal_chain_units_in_action(unit::unit_t& unit, act::action_t& action) {
    if (std::shared_ptr<unit::unit_t> held = unit::chained_object(unit))
        release_hug_in_action(action, *held);
    release_hug_in_action(action, unit);
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit); npc && npc->tracked) {
        presence_suborders_t builder(action);
        npc->emit_show_in_action(builder, true);
    }
}

namespace {

void hide_one(act::action_t& action, unit::unit_t& unit) {
    auto hide = std::make_unique<act::hide_actor_t>();
    hide->unit = unit.id;
    hide->first = true;
    hide->make_handle = true;
    action.suborders.push_back(std::move(hide));
    // The actor stays hidden by its own handle; the presence rule's hide and mark go, or a later show of the
    // rule would bring the actor back.
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit); npc && npc->tracked) {
        presence_suborders_t builder(action);
        npc->emit_show_in_action(builder, false);
    }
}

// A holder that falls lets go: the unit it held loses the hold and stands free where it is.
void let_go_of(act::action_t& action, unit::unit_t& held) {
    release_hug_in_action(action, held);
    unit::end_hug(held.hug);
}

} // namespace

void hide_chain_units(act::action_t& action, unit::unit_t& unit) {
    const std::shared_ptr<unit::unit_t> held = unit::chained_object(unit);
    hide_one(action, unit);
    if (held && held.get() != &unit)
        hide_one(action, *held);
}

void present_death_in_action(act::action_t& action, unit::unit_t*, unit::unit_t& dead, int32_t, bool first) {
    if (!first)
        return;
    // Hiding the fallen unit itself would take its actor off the stage at the hit, before the death motion
    // of the action's results.
    if (const std::shared_ptr<unit::unit_t> held = unit::chained_object(dead); held && held.get() != &dead) {
        hide_one(action, *held);
        let_go_of(action, *held);
    }
    // The fallen valet has already left the battle's units, so the darkness test no longer counts it.
    if ((dead.ally_flags() & 0x02) && dead.state && dead.has_passive(131))
        show_dark_suborder(*dead.state, action);
}

void record_player_defeat(unit::unit_t* cause, unit::unit_t& player, int32_t defeat_kind,
                          const cause_record_t* cause_record) {
    player.refresh_view();
    if (data::last_result().code != -1)
        return;
    data::last_result_t& result = data::sections().result.edit();
    bool special_alive = false;
    uint8_t extra = 0;
    if (battle_state_t* state = player.state) {
        for (const auto& [id, unit] : state->units)
            if (unit && (unit->enemy_flags() & 0x02) && unit->life() >= 1.0)
                special_alive = true;
        if (state->condition_record.trailing[0] != 0)
            extra |= 0x02;
    }
    uint8_t flags = 0;
    int32_t cause_id = 0;
    if (cause) {
        flags = cause_bits(cause->ally_flags(), cause->enemy_flags());
        if (cause == &player)
            flags |= 0x40;
        cause_id = cause->row_id();
    } else if (cause_record) {
        flags = cause_bits(cause_record->ally, cause_record->enemy);
        if (cause_record->data_id == player.row_id())
            flags |= 0x40;
        cause_id = cause_record->data_id;
    } else {
        flags |= 0x40;
    }
    if (cause_id == 10 || cause_id == 20 || cause_id == 30) {
        cause_id = 0;
        flags |= 0x40;
    }
    switch (defeat_kind) {
    case 1:
        flags = uint8_t((flags & ~0x40) | 0x20);
        break;
    case 3:
        flags |= 0x40;
        break;
    case 4:
        flags = uint8_t((flags & ~0x40) | 0x80);
        break;
    case 5:
        flags = uint8_t(flags & ~0x40);
        extra |= 0x01;
        break;
    default:
        break;
    }
    result.code = 3;
    result.value = cause_id;
    result.flags = uint32_t(flags) | (uint32_t(extra) << 8);
    result.boss_alive = special_alive;
}

void record_lost_valet(unit::unit_t& valet) {
    if (valet.has_passive(134)) {
        data::level_t stored(1, 1, 0);
        if (auto* v = dynamic_cast<unit::valet_unit_t*>(&valet))
            stored = v->stored_record();
        auto record = std::make_unique<std::array<int32_t, 8>>(
            std::array<int32_t, 8>{valet.area.low.x, valet.area.low.y, valet.dir, stored.level, stored.best,
                                   stored.experience, valet.row_id(), valet.reference_value});
        data::dungeon().edit().block = std::move(record);
    }
    valet.refresh_view();
}

void present_dead_to_hide(order_list_t& orders, unit::unit_t& valet, subject_slot_t& subject,
                          int32_t removal_style) {
    const bool dark = valet.has_passive(131);
    record_lost_valet(valet);
    orders.push_back(make_dead_to_hide(valet, true, removal_style));
    if (dark && valet.state)
        show_dark(*valet.state, orders, subject, true);
}

void release_active_valet(unit::unit_t& valet) {
    if (auto* v = dynamic_cast<unit::valet_unit_t*>(&valet))
        data::avalet_lookup(v->valet_id, false);
}

} // namespace quillon::battle::logic
