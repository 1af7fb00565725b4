#include "battle/logic/order_makers.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/act/suborders.h"
#include "battle/act/unit_orders.h"
#include "battle/state/btGlobals.h"
#include "battle/state/battle_state.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/registry.h"
#include "battle/unit/unit_t.h"

#include <set>

namespace quillon::battle::logic {

namespace {

void set_chaining(act::toppable_t& order, bool follow_last, bool fresh_wait) {
    order.chain = follow_last;
    order.wait_actor = fresh_wait;
}

std::shared_ptr<act::log_t> new_log(const text_t& text) {
    auto order = std::make_shared<act::log_t>();
    order->serial = action_serial();
    order->text = text;
    return order;
}

template <int N> void order_makers_push_line(act::action_t& action, text_t text) {
    action.suborders.push_back(std::make_unique<act::show_log_t<N>>(action_serial(), std::move(text)));
}

} // namespace

bool is_reference_unit(const unit::unit_t& u) {
    return u.life() >= 1.0 && (u.data_flag || u.has_passive(134));
}

void apply_subject_rule(act::toppable_t& order, int32_t unit_id, int32_t partner_id) {
    const subjects_t subjects = subjects_t::of(unit_id, partner_id);
    order.unit = subjects.single;
    order.units = subjects.list;
    set_chaining(order, subjects.follow_last != 0, subjects.fresh_wait != 0);
}

int32_t partner_of(const subject_slot_t& subject) {
    return subject ? subject->id : 0;
}

// ---- log orders and lines ----

std::shared_ptr<act::order_t> make_log_order(const unit::unit_t& unit, const subject_slot_t& subject,
                                             const text_t& text) {
    auto order = new_log(text);
    apply_subject_rule(*order, unit.id, partner_of(subject));
    return order;
}

std::shared_ptr<act::order_t> make_free_log(const text_t& text) {
    auto order = new_log(text);
    set_chaining(*order, false, false);
    return order;
}

std::shared_ptr<act::order_t> make_unit_log(const unit::unit_t& unit, const text_t& text) {
    auto order = new_log(text);
    order->unit = unit.id;
    set_chaining(*order, false, false);
    return order;
}

std::shared_ptr<act::order_t> make_plain_log(const text_t& text) {
    auto order = new_log(text);
    set_chaining(*order, false, true);
    return order;
}

void push_show_log8(act::action_t& action, text_t text) {
    order_makers_push_line<8>(action, std::move(text));
}

void push_show_log4(act::action_t& action, text_t text) {
    order_makers_push_line<4>(action, std::move(text));
}

void push_show_log3(act::action_t& action, text_t text) {
    order_makers_push_line<3>(action, std::move(text));
}

void push_discard_object7(act::action_t& action, std::shared_ptr<void> handle) {
    action.suborders.push_back(std::make_unique<act::discard_object_t<7>>(std::move(handle)));
}

// ---- state orders ----

std::shared_ptr<act::order_t> make_footer(const unit::unit_t& unit, int32_t partner_id,
                                          const text_t& footer) {
    auto order = std::make_shared<act::footer_t>();
    apply_subject_rule(*order, unit.id, partner_id);
    order->target = unit.id;
    order->footer = footer;
    return order;
}

std::shared_ptr<act::order_t> make_actor_condition(const unit::unit_t& unit, int32_t partner_id,
                                                   std::vector<int32_t> conditions) {
    auto order = std::make_shared<act::actor_condition_t>();
    apply_subject_rule(*order, unit.id, partner_id);
    order->target = unit.id;
    order->conditions = std::move(conditions);
    for (const unit::modifier_t& m : unit.passive_95_modifiers())
        order->changes.push_back({m.value, m.first, m.second});
    return order;
}

std::shared_ptr<act::order_t> make_scope(const unit::unit_t& unit, int32_t kind,
                                         std::shared_ptr<void> holder) {
    auto order = std::make_shared<act::scope_t>();
    order->unit = unit.id;
    set_chaining(*order, false, false);
    order->kind = kind;
    order->holder = std::move(holder);
    order->visible = true;
    return order;
}

void push_scope(order_list_t& orders, const unit::unit_t& unit, int32_t kind, std::shared_ptr<void> holder,
                bool flag) {
    if (flag) {
        orders.push_back(make_scope(unit, kind, std::move(holder)));
        return;
    }
    auto order = std::make_shared<act::scope_t>();
    order->unit = unit.id;
    set_chaining(*order, false, true);
    order->kind = kind;
    order->holder = std::move(holder);
    order->visible = false;
    orders.push_back(std::move(order));
}

std::shared_ptr<act::order_t> make_discard(const unit::unit_t& unit, std::shared_ptr<void> handle) {
    auto order = std::make_shared<act::discard_t>();
    order->unit = unit.id;
    set_chaining(*order, false, false);
    order->objects.push_back(std::move(handle));
    return order;
}

std::shared_ptr<act::order_t> make_waited_discard(const unit::unit_t& unit, double wait,
                                                  std::shared_ptr<void> handle) {
    auto order = std::make_shared<act::waited_discard_t>();
    order->unit = unit.id;
    set_chaining(*order, false, true);
    order->objects.push_back(std::move(handle));
    order->delay = wait;
    return order;
}

std::shared_ptr<act::order_t> make_change_lv(const subject_slot_t& subject, const unit::unit_t& unit,
                                             int32_t level, double life, double max_life, int32_t in_pinch,
                                             bool flag, const info::level_result_t& result) {
    auto order = std::make_shared<act::change_lv_t>();
    apply_subject_rule(*order, unit.id, partner_of(subject));
    order->target = unit.id;
    order->level = level;
    order->hp = life;
    order->max_hp = max_life;
    order->levels = result.kind;
    order->area = unit.area;
    order->footer_flag = in_pinch;
    order->is_pc = (unit.ally_flags() & 0x01) != 0;
    order->is_valet = (unit.ally_flags() & 0x02) != 0;
    order->pop = flag;
    order->regard = 0;
    return order;
}

std::shared_ptr<act::order_t> make_placed_singly_od(const subject_slot_t& subject, int32_t effect_id,
                                                    int32_t unit_id, const stratum::grid_rect& area) {
    auto order = std::make_shared<act::singly_od>();
    apply_subject_rule(*order, unit_id, partner_of(subject));
    order->singly_id = effect_id;
    order->source_area = area;
    order->target_unit = unit_id;
    order->target_area = area;
    order->delay = 0.0;
    return order;
}

void refresh_all_unit_conditions(battle_state_t& state, order_list_t& orders) {
    unit::reset_append_conditions();
    for (auto& [id, u] : state.units) {
        if (!u)
            continue;
        auto order = std::make_shared<act::actor_condition_t>();
        set_chaining(*order, false, true);
        order->target = u->id;
        order->conditions = u->passive_condition_ids();
        for (const unit::modifier_t& m : u->passive_95_modifiers())
            order->changes.push_back({m.value, m.first, m.second});
        orders.push_back(std::move(order));
    }
}

// ---- pending view changes ----

namespace {

void flush_hides_and_discards(order_list_t& orders, int32_t unit_id, pending_view_t& view, bool inside,
                              bool discard_follows_inside) {
    if (!view.hides.empty()) {
        auto hides = std::make_shared<act::hides_t>();
        hides->unit = unit_id;
        set_chaining(*hides, inside, !inside);
        for (pending_view_t::hide_t& h : view.hides)
            hides->entries.push_back({std::move(h.holder), h.duration, h.unit});
        view.hides.clear();
        orders.push_back(std::move(hides));
    }
    if (!view.discards.empty()) {
        auto discard = std::make_shared<act::discard_t>();
        discard->unit = unit_id;
        if (discard_follows_inside)
            set_chaining(*discard, inside, !inside);
        else
            set_chaining(*discard, true, false);
        discard->objects = std::move(view.discards);
        view.discards.clear();
        orders.push_back(std::move(discard));
    }
}

void flush_markers(order_list_t& orders, int32_t unit_id, pending_view_t& view, bool inside, bool force) {
    note_marker_changes(view, force);
    if (view.dirty) {
        view.dirty = false;
        auto marker = std::make_shared<act::marker_t>();
        marker->unit = unit_id;
        set_chaining(*marker, inside, !inside);
        marker->cells = take_marker_set(view);
        orders.push_back(std::move(marker));
    }
    view.markers.clear();
}

} // namespace

void note_marker_changes(pending_view_t& view, bool force) {
    if (view.markers.empty()) {
        if (view.previous)
            view.previous->clear();
    } else if (force || !view.previous || view.previous->size() != view.markers.size() ||
               !std::equal(view.markers.begin(), view.markers.end(), view.previous->begin(),
                           [](const auto& a, const auto& b) { return a.first == b.first; })) {
        view.dirty = true;
    }
}

std::shared_ptr<std::set<int32_t>> take_marker_set(pending_view_t& view) {
    auto cells = std::make_shared<std::set<int32_t>>();
    for (const auto& [key, value] : view.markers)
        cells->insert(key);
    if (view.previous)
        *view.previous = view.markers;
    return cells;
}

void flush_pending_view(order_list_t& orders, const unit::unit_t& unit, pending_view_t& view, bool inside,
                        int32_t new_mode, bool force) {
    flush_pending_view_of(orders, unit.id, view, inside, new_mode, force);
}

void flush_pending_view_of(order_list_t& orders, int32_t unit_id, pending_view_t& view, bool inside,
                           int32_t new_mode, bool force) {
    flush_hides_and_discards(orders, unit_id, view, inside, false);
    if (view.marker_mode && *view.marker_mode != new_mode) {
        *view.marker_mode = new_mode;
        if (new_mode != 0) {
            auto blind = std::make_shared<act::marker_blind_t>();
            blind->unit = unit_id;
            set_chaining(*blind, inside, !inside);
            blind->blind = new_mode == 1;
            orders.push_back(std::move(blind));
        }
    }
    flush_markers(orders, unit_id, view, inside, force);
}

void flush_pending_view(order_list_t& orders, const unit::unit_t& unit, pending_view_t& view, bool inside) {
    flush_hides_and_discards(orders, unit.id, view, inside, true);
    if (view.marker_mode)
        *view.marker_mode = 0;
    flush_markers(orders, unit.id, view, inside, false);
}

// ---- registry passes ----

void flash_units_in_action(battle_state_t& state, act::action_t& action) {
    unit::for_each_registered_unit(state.object_registry, [&action](unit::unit_t& u) {
        action.suborders.push_back(std::make_unique<act::flash_unit_so>(act::unit_area_t{u.id, u.area}));
        return false;
    });
}

void flash_units_as_orders(battle_state_t& state, order_list_t& orders) {
    unit::for_each_registered_unit(state.object_registry, [&orders](unit::unit_t& u) {
        auto order = std::make_shared<act::flash_unit_t>();
        set_chaining(*order, false, false);
        order->target = u.id;
        orders.push_back(std::move(order));
        return false;
    });
}

bool reference_unit_exists(battle_state_t& state) {
    return unit::for_each_registered_unit(state.object_registry,
                                          [](unit::unit_t& u) { return is_reference_unit(u); });
}

std::vector<std::shared_ptr<unit::npc_unit_t>> reference_units(battle_state_t& state) {
    std::vector<std::shared_ptr<unit::npc_unit_t>> out;
    unit::for_each_registered_unit(state.object_registry, [&out](unit::unit_t& u) {
        if (is_reference_unit(u))
            if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&u))
                out.push_back(npc->shared_npc());
        return false;
    });
    return out;
}

} // namespace quillon::battle::logic
