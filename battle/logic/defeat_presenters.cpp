#include "battle/logic/defeat_presenters.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/logic/defeat.h"
#include "battle/logic/defeat_records.h"
#include "battle/logic/defeat_services.h"
#include "battle/logic/dp_gauge.h"
#include "battle/logic/floor_states.h"
#include "battle/logic/level_presenter.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "battle/state/battle_state.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"

#include <algorithm>
#include <cstring>

namespace quillon::battle::logic {

namespace {

constexpr btText::text_id text_exp = 20;
constexpr btText::text_id text_exp_from = 177;
constexpr btText::text_id text_youriki = 198;
constexpr btText::text_id text_pool = 219;

basic_string_t<char16_t> unit_text(btText::text_id id, const unit::unit_t& unit, int32_t amount) {
    btText::message_t message = btText::expand(id);
    unit::unit_name_with_color(message, unit);
    message.put_num(amount);
    return basic_string_t<char16_t>(message.text.c_str(), int32_t(message.text.size()));
}

basic_string_t<char16_t> race_text(btText::text_id id, int32_t race, int32_t amount) {
    btText::message_t message = btText::expand(id);
    message.put_unit(race);
    message.put_num(amount);
    return basic_string_t<char16_t>(message.text.c_str(), int32_t(message.text.size()));
}

void log_in_action(act::action_t& action, basic_string_t<char16_t> text) {
    action.suborders.push_back(std::make_unique<act::show_log_t<8>>(action_serial(), std::move(text)));
}

// A log order of a unit: single subject, chaining flags (0, 1).
void log_as_order(order_list_t& orders, const unit::unit_t& unit, basic_string_t<char16_t> text) {
    auto order = std::make_shared<act::log_t>();
    order->unit = unit.id;
    order->chain = false;
    order->wait_actor = true;
    order->serial = action_serial();
    order->text = std::move(text);
    orders.push_back(std::move(order));
}

unit::unit_t* acting_unit_of(act::action_t& action, unit::unit_t* killer) {
    if (killer)
        return killer;
    if (!action.state)
        return nullptr;
    auto found = action.state->units.find(action.user.id);
    return found != action.state->units.end() ? found->second.get() : nullptr;
}

int32_t use_id_of(const act::action_t& action) {
    int32_t id = 0;
    std::memcpy(&id, action.skill_row.data(), sizeof id);
    return id;
}

} // namespace

decltype(defeat_callbacks_t::on_item_drop) item_drop_in_action(act::action_t& action) {
    return [&action](const unit::unit_t& defeated, const std::shared_ptr<unit::litem_t>& item,
                     const std::shared_ptr<driver::has_push_t>& command, std::shared_ptr<void>&& token) {
        // The item starts to sink before the handle that keeps its actor is let go.
        if (defeated.state && item)
            present_sinking(*defeated.state, command, *item, 0.1);
        action.suborders.push_back(std::make_unique<act::discard_object_t<7>>(std::move(token)));
    };
}

decltype(defeat_callbacks_t::on_item_drop) item_drop_as_order(order_list_t& orders) {
    return [&orders](const unit::unit_t& defeated, const std::shared_ptr<unit::litem_t>& item,
                     const std::shared_ptr<driver::has_push_t>& command, std::shared_ptr<void>&& token) {
        if (defeated.state && item)
            present_sinking(*defeated.state, command, *item, 0.1);
        auto discard = std::make_shared<act::discard_t>();
        discard->unit = defeated.id;
        discard->chain = false;
        discard->wait_actor = false;
        discard->objects.push_back(std::move(token));
        orders.push_back(std::move(discard));
    };
}

defeat_callbacks_t action_defeat_callbacks(act::action_t& action, const placement_cell_t* cell) {
    defeat_callbacks_t set;
    set.on_exp = [&action](const unit::unit_t& receiver, const unit::unit_t&, int32_t amount) {
        if (amount != 0)
            log_in_action(action, unit_text(text_exp, receiver, amount));
    };
    set.on_youriki = [&action](int32_t race, const unit::unit_t&, int32_t amount) {
        if (amount != 0)
            log_in_action(action, race_text(text_youriki, race, amount));
    };
    set.on_pool = [&action](const unit::unit_t& defeated, int32_t amount) {
        if (amount != 0)
            log_in_action(action, unit_text(text_pool, defeated, amount));
    };
    set.on_dp = [&action](int32_t amount) { show_dp_gain(action, amount); };
    set.on_level = [&action, cell](const unit::unit_t& unit, const unit::unit_t&,
                                   const info::level_result_t& result, int32_t before,
                                   bool first) { present_level(action, unit, result, before, first, cell); };
    set.on_item_drop = item_drop_in_action(action);
    set.on_conditions = [&action](const unit::unit_t&, const unit::unit_t& unit,
                                  const std::vector<const info::conditioninf_t*>& conditions,
                                  const std::vector<int32_t>& result_ids,
                                  const std::vector<int32_t>& current_ids) {
        present_conditions(action, unit, conditions, result_ids, current_ids);
    };
    set.on_dark_end = [&action]() {
        if (action.state)
            show_dark_suborder(*action.state, action);
    };
    return set;
}

defeat_callbacks_t order_defeat_callbacks(order_list_t& orders, battle_state_t& state,
                                          subject_slot_t& subject) {
    defeat_callbacks_t set;
    set.on_exp = [&orders](const unit::unit_t& receiver, const unit::unit_t& defeated, int32_t amount) {
        if (amount != 0)
            log_as_order(orders, defeated, unit_text(text_exp, receiver, amount));
    };
    set.on_youriki = [&orders](int32_t race, const unit::unit_t& defeated, int32_t amount) {
        if (amount != 0)
            log_as_order(orders, defeated, race_text(text_youriki, race, amount));
    };
    set.on_pool = [&orders](const unit::unit_t& defeated, int32_t amount) {
        if (amount != 0)
            log_as_order(orders, defeated, unit_text(text_pool, defeated, amount));
    };
    set.on_dp = [&orders, &state](int32_t amount) {
        std::shared_ptr<unit::player_unit_t> player = state.player();
        if (player)
            change_dp_gain(orders, *player, amount, nullptr);
    };
    set.on_level = [&orders, &subject](const unit::unit_t& unit, const unit::unit_t&,
                                       const info::level_result_t& result, int32_t before, bool first) {
        present_level_orders(orders, unit, result, subject, before, first);
    };
    set.on_item_drop = item_drop_as_order(orders);
    set.on_conditions = [&orders, &subject](const unit::unit_t&, const unit::unit_t& unit,
                                            const std::vector<const info::conditioninf_t*>& conditions,
                                            const std::vector<int32_t>& result_ids,
                                            const std::vector<int32_t>& current_ids) {
        present_condition_orders(orders, subject, unit, conditions, result_ids, current_ids);
    };
    set.on_dark_end = [&orders, &state, &subject]() { show_dark(state, orders, subject, false); };
    return set;
}

reward_callbacks_t short_reward_callbacks(act::action_t& action) {
    reward_callbacks_t set;
    set.on_exp = [&action](const unit::unit_t& receiver, const unit::unit_t& defeated, int32_t amount) {
        // The player's own line names the defeated unit.
        if (receiver.ally_flags() & 0x01)
            log_in_action(action, unit_text(text_exp_from, defeated, amount));
        else
            log_in_action(action, unit_text(text_exp, receiver, amount));
    };
    set.on_level = [&action](const unit::unit_t& unit, const unit::unit_t&,
                             const info::level_result_t& result, int32_t before,
                             bool first) { present_level(action, unit, result, before, first, nullptr); };
    set.on_youriki = [&action](int32_t race, const unit::unit_t&, int32_t amount) {
        log_in_action(action, race_text(text_youriki, race, amount));
    };
    set.on_pool = [&action](const unit::unit_t& defeated, int32_t amount) {
        log_in_action(action, unit_text(text_pool, defeated, amount));
    };
    return set;
}

void present_defeat_in_action(act::action_t& action, unit::unit_t& acting, unit::unit_t& defeated,
                              const uint8_t* record, int32_t defeat_kind, const placement_cell_t* cell) {
    process_defeat(&acting, defeated, record, defeat_kind, action_defeat_callbacks(action, cell));
}

void present_unit_removal(order_list_t& orders, unit::unit_t* cause, unit::unit_t& defeated,
                          int32_t defeat_kind, subject_slot_t& subject, int32_t removal_style,
                          bool keep_on_floor) {
    if (defeated.state)
        process_defeat(cause, defeated, nullptr, defeat_kind,
                       order_defeat_callbacks(orders, *defeated.state, subject));
    orders.push_back(make_dead_to_hide(defeated, keep_on_floor || defeat_kind == 6, removal_style));
}

void present_action_rewards(act::action_t& action, unit::unit_t& acting, unit::unit_t& defeated,
                            int32_t defeat_kind) {
    run_action_rewards(action, &acting, defeated, defeat_kind, short_reward_callbacks(action));
}

void present_enemy_leave(act::action_t& action, unit::unit_t& acting, unit::unit_t& unit,
                         int32_t leave_kind) {
    (void)acting;
    (void)leave_kind;
    reveal_chain_units_in_action(unit, action);
    if (unit.state)
        unit.state->set_awake(unit, false);
}

void present_valet_leave(act::action_t& action, unit::unit_t& acting, unit::unit_t& unit,
                         int32_t leave_kind) {
    (void)acting;
    (void)leave_kind;
    reveal_chain_units_in_action(unit, action);
    release_active_valet(unit);
    if (unit.state) {
        unit.state->set_awake(unit, false);
        if (unit.has_passive(131))
            show_dark_suborder(*unit.state, action);
    }
}

bool defeat_or_alive(act::action_t& action, act::unit_t& subject, int32_t& doa, int32_t& reason,
                     unit::unit_t* killer, unit::unit_t& dead, bool forced,
                     const std::shared_ptr<unit::unit_t>& shared) {
    (void)subject;
    if (doa == 0)
        return false;
    if (doa == doa_unset)
        reason = 6;
    else if (forced || (killer && killer->row && (killer->row[69] & 0x40)) || use_id_of(action) == 0x1000002B)
        reason = 5;
    else if (shared)
        reason = 2;
    else
        reason = 0;
    auto& presented = action.defeats_presented;
    if (std::find(presented.begin(), presented.end(), dead.id) != presented.end())
        return true;
    presented.push_back(dead.id);
    if (dead.ally_flags() & 0x01) {
        record_player_defeat(killer, dead, reason, nullptr);
    } else if (dead.ally_flags() & 0x02) {
        release_active_valet(dead);
    } else if (!dead.ally_flags()) {
        unit::unit_t* acting = acting_unit_of(action, killer);
        if (acting) {
            present_action_rewards(action, *acting, dead, reason);
            present_defeat_in_action(action, *acting, dead, action.skill_row.data(), reason, nullptr);
        } else {
            run_action_rewards(action, nullptr, dead, reason, short_reward_callbacks(action));
            process_defeat(nullptr, dead, action.skill_row.data(), reason,
                           action_defeat_callbacks(action, nullptr));
        }
    }
    return true;
}

} // namespace quillon::battle::logic
