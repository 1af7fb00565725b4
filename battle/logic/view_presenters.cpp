#include "battle/logic/view_presenters.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/act/unit_orders.h"
#include "battle/interface/interface_t.h"
#include "battle/logic/presence_orders.h"
#include "battle/state/btText.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/unit_t.h"

#include <set>

namespace quillon::battle::logic {

namespace {

constexpr btText::text_id text_removed = 21;

std::vector<act::aura_value_t> modifier_list(const unit::unit_t& unit) {
    std::vector<act::aura_value_t> changes;
    for (const unit::modifier_t& m : unit.passive_95_modifiers())
        changes.push_back({m.value, m.first, m.second});
    return changes;
}

} // namespace

void flush_pending_view_in_action(act::action_t& action, pending_view_t& view, uint8_t hide_flag,
                                  int32_t new_mode, bool force) {
    if (!view.hides.empty()) {
        auto hides = std::make_unique<act::hides_so<5>>();
        for (pending_view_t::hide_t& h : view.hides)
            hides->entries.emplace_back(h.unit, h.duration,
                                        std::weak_ptr<void>(std::const_pointer_cast<void>(h.holder.lock())));
        hides->first = hide_flag != 0;
        hides->second = false;
        hides->style = -1;
        view.hides.clear();
        action.suborders.push_back(std::move(hides));
    }
    if (!view.discards.empty()) {
        action.suborders.push_back(std::make_unique<act::discard_objects_t<4>>(std::move(view.discards)));
        view.discards.clear();
    }
    if (view.marker_mode && *view.marker_mode != new_mode) {
        *view.marker_mode = new_mode;
        if (new_mode != 0) {
            auto blind = std::make_unique<act::marker_blind_so>();
            blind->blind = new_mode == 1;
            action.suborders.push_back(std::move(blind));
        }
    }
    note_marker_changes(view, force);
    if (view.dirty) {
        view.dirty = false;
        auto marker = std::make_unique<act::marker_so>();
        marker->record = take_marker_set(view);
        marker->early = view.flag != 0;
        action.suborders.push_back(std::move(marker));
    }
    view.markers.clear();
}

void present_object_removals(order_list_t& orders, const unit::unit_t& unit,
                             const std::vector<std::shared_ptr<unit::lower_t>>& objects,
                             const subject_slot_t& subject) {
    for (const std::shared_ptr<unit::lower_t>& object : objects) {
        if (!object)
            continue;
        auto removal = std::make_shared<act::del_unit_actor_t>();
        apply_subject_rule(*removal, unit.id, partner_of(subject));
        removal->target = object->id;
        orders.push_back(std::move(removal));
        btText::message_t line = btText::expand(text_removed);
        unit::lower_name_text(line, *object);
        orders.push_back(make_log_order(unit, subject, text_t(line.text.c_str(), int32_t(line.text.size()))));
    }
}

void push_actor_condition_order(order_list_t& orders, const unit::unit_t& unit,
                                const subject_slot_t& subject) {
    orders.push_back(make_actor_condition(unit, partner_of(subject), unit.passive_condition_ids()));
}

void push_actor_condition_in_action(act::action_t& action, const unit::unit_t& unit, int32_t value) {
    auto icons = std::make_unique<act::actor_condition_so>();
    icons->unit = unit.id;
    icons->conditions = unit.passive_condition_ids();
    icons->changes = modifier_list(unit);
    icons->final = value == 2;
    icons->middle = false;
    action.suborders.push_back(std::move(icons));
}

void presence_act_orders_t::hide(const unit::hide_order_t& order) {
    auto hide = std::make_shared<act::hide_t>();
    hide->unit = order.chain_unit_id;
    hide->target = order.unit_id;
    hide->holder = order.cell;
    hide->duration = order.level;
    hide->value = order.value;
    hide->option_a = order.flag;
    hide->wait_actor = order.keeps_second_flag;
    orders.push_back(std::move(hide));
}

void presence_act_orders_t::show(int32_t unit_id, std::shared_ptr<int32_t> token) {
    auto show = std::make_shared<act::show_t>();
    show->unit = unit_id;
    show->target = unit_id;
    show->holder = std::move(token);
    orders.push_back(std::move(show));
    shown = unit_id;
}

void presence_act_orders_t::waited_discard(std::shared_ptr<int32_t> token, double seconds) {
    auto discard = std::make_shared<act::waited_discard_t>();
    discard->unit = shown;
    discard->objects.push_back(std::move(token));
    discard->delay = seconds;
    orders.push_back(std::move(discard));
}

void presence_act_orders_t::discard(std::shared_ptr<int32_t> cell, int32_t chain_unit_id) {
    auto discard = std::make_shared<act::discard_t>();
    discard->unit = chain_unit_id;
    discard->objects.push_back(std::move(cell));
    orders.push_back(std::move(discard));
}

bool presence_act_context_t::has_active_modifier(int32_t unit_id) const {
    return iface && iface->has_active_modifier(unit_id);
}

void update_registered_presence(order_list_t& orders, bool force, const unit::presence_context_t* context) {
    presence_act_orders_t sink(orders);
    update_watched_presence(sink, force, context);
}

} // namespace quillon::battle::logic
