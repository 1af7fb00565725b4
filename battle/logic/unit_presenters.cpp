#include "battle/logic/unit_presenters.h"

#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/hit_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/act/unit_orders.h"
#include "battle/logic/actions/forget_actions.h"
#include "battle/logic/ai_candidates.h"
#include "battle/logic/effect_action.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/move_scope.h"
#include "battle/state/battle_state.h"
#include "battle/state/btGlobals.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/ConditionMaps.h"
#include "data/StatusRecords.h"

namespace quillon::battle::logic {

namespace {

constexpr int32_t hug_id = 0x24000007;

template <int N> void push_line(act::action_t& action, const text_t& text) {
    action.suborders.push_back(std::make_unique<act::show_log_t<N>>(action_serial(), text));
}

act::aura_value_t scale_pair(const unit::unit_t& unit, int32_t kind) {
    const auto [scale, size] = unit.passive_119_scale();
    return {kind, scale, size};
}

unit::player_unit_t* as_player(unit::unit_t& unit) {
    return dynamic_cast<unit::player_unit_t*>(&unit);
}

act::appearance_t look_of(int32_t shape, float size_scale, float shrink_scale, bool small, int32_t marker) {
    act::appearance_t look;
    look.race = shape;
    look.scale = size_scale * shrink_scale;
    look.flag = small;
    look.marker_kind = marker;
    return look;
}

} // namespace

void push_timed_log(act::action_t& action, const text_t& text, int32_t timing, int32_t default_timing) {
    if (timing == 0)
        timing = default_timing;
    switch (timing) {
    case -4:
        push_line<0>(action, text);
        break;
    case -3:
        push_line<1>(action, text);
        break;
    case -2:
        push_line<2>(action, text);
        break;
    case -1:
        push_line<3>(action, text);
        break;
    case 1:
        push_line<5>(action, text);
        break;
    case 2:
        push_line<6>(action, text);
        break;
    case 3:
        push_line<7>(action, text);
        break;
    case 4:
        push_line<8>(action, text);
        break;
    case 5:
        break;
    default:
        push_line<4>(action, text);
        break;
    }
}

void state_change_suborders(act::action_t& action, unit::unit_t& unit, int32_t default_timing, int32_t shape,
                            float size_scale, float shrink_scale, bool small, bool instant, int32_t marker,
                            const footer_value_t& value) {
    (void)instant;
    auto hp = std::make_unique<act::show_hp_t>();
    hp->kind = uint8_t(unit.ally_flags() & 0x03);
    hp->unit = unit.id;
    hp->hp = unit.life_clamped();
    hp->max = unit.max_life();
    hp->footer_flag = unit.is_in_pinch() ? 1 : 0;
    action.suborders.push_back(std::move(hp));
    auto look = std::make_unique<act::modify_actor_s>();
    look->unit = unit.id;
    look->look = look_of(shape, size_scale, shrink_scale, small, marker);
    look->footer_text = value.text;
    look->hp = value.life;
    look->max_hp = value.max_life;
    look->footer_flag = value.pinch;
    (void)default_timing;
    action.suborders.push_back(std::move(look));
    auto aura = std::make_unique<act::change_aura_so>();
    aura->unit = unit.id;
    aura->aura = scale_pair(unit, 5);
    aura->on = small;
    action.suborders.push_back(std::move(aura));
    if (unit::player_unit_t* player = as_player(unit)) {
        auto tp = std::make_unique<act::show_tp_t>();
        tp->unit = unit.id;
        tp->tp = data::status().get().tp;
        tp->max_tp = player->tp_limit();
        tp->flag = true;
        action.suborders.push_back(std::move(tp));
    }
}

void state_change_orders(order_list_t& orders, unit::unit_t& unit, const subject_slot_t& subject,
                         int32_t shape, float size_scale, float shrink_scale, bool small, bool instant,
                         int32_t marker, const footer_value_t& value) {
    const int32_t partner = partner_of(subject);
    auto hp = std::make_shared<act::change_hp_t>();
    apply_subject_rule(*hp, unit.id, partner);
    hp->target = unit.id;
    hp->change.from = hp->change.to = unit.life_clamped();
    hp->change.max = unit.max_life();
    hp->change.pinch = unit.is_in_pinch();
    hp->area = unit.area;
    hp->is_pc = (unit.ally_flags() & 0x01) != 0;
    hp->is_valet = (unit.ally_flags() & 0x02) != 0;
    orders.push_back(std::move(hp));
    auto look = std::make_shared<act::modify_actor_t>();
    apply_subject_rule(*look, unit.id, partner);
    look->target = unit.id;
    look->area = unit.area;
    look->always_effects = true;
    look->look = look_of(shape, size_scale, shrink_scale, small, marker);
    look->quiet = instant;
    look->quick = partner == 0;
    look->footer_text = value.text;
    look->hp = value.life;
    look->max_hp = value.max_life;
    look->footer_flag = value.pinch;
    orders.push_back(std::move(look));
    auto aura = std::make_shared<act::change_aura_t>();
    apply_subject_rule(*aura, unit.id, partner);
    aura->target = unit.id;
    aura->aura = scale_pair(unit, 5);
    aura->on = small;
    orders.push_back(std::move(aura));
    if (unit::player_unit_t* player = as_player(unit)) {
        auto tp = std::make_shared<act::change_tp_t>();
        apply_subject_rule(*tp, unit.id, partner);
        tp->target = unit.id;
        tp->tp = data::status().get().tp;
        tp->max_tp = player->tp_limit();
        tp->flag = true;
        orders.push_back(std::move(tp));
    }
}

void hug_end_suborder(act::action_t& action, unit::unit_t& other, bool ended) {
    if (std::shared_ptr<unit::object_t> shared = other.shared_object())
        queue_moved_unit(std::static_pointer_cast<unit::unit_t>(shared));
    if (!ended)
        return;
    auto end = std::make_unique<act::end_hug_so>();
    end->unit = other.id;
    end->cell = other.area.low;
    end->direction = other.dir;
    action.suborders.push_back(std::move(end));
    for (act::subject_t& subject : action.subjects)
        if (subject.id == other.id)
            subject.area_now = other.area;
    if (action.user.id == other.id)
        action.user.area_now = other.area;
}

void hug_end_order(order_list_t& orders, unit::unit_t& unit, const subject_slot_t& subject,
                   unit::unit_t& other, bool ended) {
    // A non-player unit let go of takes in the cell it stands on as if it had just come there.
    if (dynamic_cast<unit::npc_unit_t*>(&other)) {
        const int32_t cell = unit_cell_index(other);
        update_npc_after_move_orders(orders, other, cell, cell, true);
    }
    if (!ended)
        return;
    auto end = std::make_shared<act::end_hug_t>();
    apply_subject_rule(*end, unit.id, partner_of(subject));
    end->target = other.id;
    end->cell = other.area.low;
    end->direction = other.dir;
    orders.push_back(std::move(end));
}

void present_unit_change_in_action(act::action_t& action, unit::unit_t& unit,
                                   const std::vector<int32_t>& before, const std::vector<int32_t>& after,
                                   const std::set<int32_t>& excluded, int32_t default_timing,
                                   uint8_t variant) {
    condition_callbacks_t c;
    c.log = [&](const text_t& text, int32_t timing, bool) {
        push_timed_log(action, text, timing, default_timing);
    };
    c.player_step = [](bool) {};
    c.footer = [&](int32_t shape, float size, float shrink, bool small, bool instant, int32_t marker,
                   const footer_value_t& value) {
        state_change_suborders(action, unit, default_timing, shape, size, shrink, small, instant, marker,
                               value);
    };
    c.touch = [&](bool) {
        if (std::shared_ptr<unit::object_t> shared = unit.shared_object())
            queue_moved_unit(std::static_pointer_cast<unit::unit_t>(shared));
    };
    c.hug_end = [&](unit::unit_t& other, bool ended) { hug_end_suborder(action, other, ended); };
    c.aura = [&](bool on) {
        auto aura = std::make_unique<act::change_aura_so>();
        aura->unit = unit.id;
        aura->aura = scale_pair(unit, 2);
        aura->on = on;
        action.suborders.push_back(std::move(aura));
    };
    c.reaction_query = [] { return false; };
    c.level = [&](const info::level_result_t& result, const text_t& text) {
        auto record = std::make_unique<act::show_levelup_t>();
        record->kind = uint8_t(unit.ally_flags() & 0x03);
        record->unit = unit.id;
        record->pop_area = unit.area;
        record->level = unit.level();
        record->hp = unit.life_clamped();
        record->max_hp = unit.max_life();
        record->footer_flag = unit.is_in_pinch() ? 1 : 0;
        record->levels = result.kind;
        record->pop_flag = true;
        action.suborders.push_back(std::move(record));
        if (!text.empty())
            push_line<8>(action, text);
    };
    c.face = [&](int32_t face) {
        auto so = std::make_unique<act::change_face_so>();
        so->unit = unit.id;
        so->face = face;
        action.suborders.push_back(std::move(so));
    };
    c.passive = [&](int32_t mark, bool on) {
        auto so = std::make_unique<act::set_pasive_so>();
        so->unit = unit.id;
        so->passive = mark;
        so->flag_a = on;
        so->flag_b = false;
        action.suborders.push_back(std::move(so));
    };
    compose_condition_change(unit, before, after, excluded, variant, c);
}

void present_condition_change_marked(act::action_t& action, fighter_t& fighter,
                                     const std::vector<int32_t>& before, const std::vector<int32_t>& after,
                                     const std::set<int32_t>& excluded, int32_t default_timing) {
    fighter.conditions_changed = true;
    if (fighter.unit_ptr)
        present_unit_change_in_action(action, *fighter.unit_ptr, before, after, excluded, default_timing, 0);
}

void present_unit_change_orders(order_list_t& orders, unit::unit_t& unit, const std::vector<int32_t>& before,
                                const std::vector<int32_t>& after, const unit_presenters_t& presenters) {
    const subject_slot_t& subject = presenters.subject;
    const auto place = [&](act::toppable_t& order) {
        apply_subject_rule(order, unit.id, partner_of(subject));
    };
    condition_callbacks_t c;
    c.log = [&](const text_t& text, int32_t, bool paired) {
        if (paired && unit.enemy_flags() != 0 && subject && subject->ally_flags() != 0) {
            auto line = std::make_shared<act::log_t>();
            place(*line);
            line->unit = 0;
            line->units = {unit.id, subject->id};
            line->chain = false;
            line->wait_actor = true;
            line->serial = action_serial();
            line->text = text;
            orders.push_back(std::move(line));
            return;
        }
        orders.push_back(make_log_order(unit, subject, text));
    };
    c.player_step = [](bool) {};
    c.footer = [&](int32_t shape, float size, float shrink, bool small, bool instant, int32_t marker,
                   const footer_value_t& value) {
        state_change_orders(orders, unit, subject, shape, size, shrink, small, instant, marker, value);
    };
    // The player's turn state is taken again where it stands: the condition gates its steps.
    c.touch = [&](bool) {
        if (!as_player(unit))
            return;
        const int32_t cell = unit_cell_index(unit);
        refresh_valet_turns(orders, unit, cell, cell, false, true);
    };
    c.hug_end = [&](unit::unit_t& other, bool ended) { hug_end_order(orders, unit, subject, other, ended); };
    c.aura = [&](bool on) {
        auto aura = std::make_shared<act::change_aura_t>();
        place(*aura);
        aura->target = unit.id;
        aura->aura = scale_pair(unit, 2);
        aura->on = on;
        orders.push_back(std::move(aura));
    };
    // The darkness worn off: a valet answers as the floor-learning effect judges it (it learns the floor
    // and keeps its body when alive and unprotected); an enemy is asked as the item-forgetting effect asks,
    // which only the player can answer, so it shows its body.
    c.reaction_query = [&] {
        if (dynamic_cast<unit::valet_unit_t*>(&unit))
            return learn_floor_answer(unit);
        return false;
    };
    c.level = [&](const info::level_result_t& result, const text_t& text) {
        const int32_t player = unit.state && unit.state->player() ? unit.state->player()->id : 0;
        auto order = make_change_lv(subject, unit, unit.level(), unit.life_clamped(), unit.max_life(),
                                    unit.is_in_pinch() ? 1 : 0, true, result);
        static_cast<act::change_lv_t&>(*order).regard = player;
        orders.push_back(std::move(order));
        orders.push_back(make_log_order(unit, subject, text));
    };
    c.face = [&](int32_t face) {
        auto order = std::make_shared<act::change_face_t>();
        place(*order);
        order->target = unit.id;
        order->face = face;
        orders.push_back(std::move(order));
    };
    c.passive = [&](int32_t mark, bool on) {
        auto order = std::make_shared<act::set_passive_t>();
        place(*order);
        order->target = unit.id;
        order->passive = mark;
        order->flag_a = on;
        order->flag_b = false;
        orders.push_back(std::move(order));
    };
    compose_condition_change(unit, before, after, presenters.excluded, presenters.variant, c);
}

void release_hug_orders(order_list_t& orders, unit::unit_t& unit, const subject_slot_t& subject) {
    const data::condition_change_t change =
        data::remove_conditions_of_source(unit.conditions_mutable(), hug_id);
    if (!change.changed)
        return;
    unit_presenters_t presenters;
    presenters.subject = subject;
    presenters.excluded = {hug_id};
    present_unit_change_orders(orders, unit, change.before, data::condition_ids_sorted(unit.conditions()),
                               presenters);
}

void release_hug_in_action(act::action_t& action, unit::unit_t& unit) {
    const data::condition_change_t change =
        data::remove_conditions_of_source(unit.conditions_mutable(), hug_id);
    if (change.changed)
        present_unit_change_in_action(action, unit, change.before,
                                      data::condition_ids_sorted(unit.conditions()), {hug_id}, 0, 0);
}

std::function<void(bool on)> aura_pulse_callback(act::action_t& action, const unit::unit_t& unit) {
    return [&action, &unit](bool on) {
        auto aura = std::make_unique<act::change_aura_so>();
        aura->unit = unit.id;
        aura->aura = scale_pair(unit, 2);
        aura->on = on;
        action.suborders.push_back(std::move(aura));
    };
}

std::function<void(unit::unit_t& unit, int32_t kind, const std::shared_ptr<void>& holder, bool visible)>
scope_callback(act::action_t& action) {
    return [&action](unit::unit_t&, int32_t kind, const std::shared_ptr<void>& holder, bool visible) {
        auto scope = std::make_unique<act::scope_so>();
        scope->kind = kind;
        scope->holder = holder;
        scope->visible = visible;
        action.suborders.push_back(std::move(scope));
    };
}

std::function<void(const text_t& text)> marker_log_callback(order_list_t& orders, const unit::unit_t& unit,
                                                            std::shared_ptr<const uint8_t> mute) {
    return [&orders, &unit, mute = std::move(mute)](const text_t& text) {
        auto line = std::make_shared<act::log_t>();
        apply_subject_rule(*line, unit.id, 0);
        line->serial = action_serial();
        line->text = text;
        line->mute = mute;
        orders.push_back(std::move(line));
    };
}

} // namespace quillon::battle::logic
