#include "battle/unit/npc_unit_t.h"

#include "battle/state/battle_state.h"
#include "battle/unit/controllers.h"
#include "data/MasterTables.h"
#include "qlib/btConfig.h"

#include <unordered_map>

namespace quillon::battle::unit {

std::shared_ptr<logic::ai_t> npc_unit_t::get_ai() {
    if (!ai)
        ai = std::make_shared<logic::ai_t>(*this);
    return ai;
}

logic::log_t& npc_unit_t::get_log() {
    return *get_ai();
}

std::vector<int32_t> npc_unit_t::remembered_cells() const {
    if (!ai)
        return {};
    return std::vector<int32_t>(ai->remembered_cells.begin(), ai->remembered_cells.end());
}

bool npc_unit_t::is_hidden() const {
    return tracked && ai && ai->hidden;
}

speed_t npc_unit_t::speed() {
    if (has_passive(29))
        return {0, 1};
    if (speed_cache == 0)
        speed_cache = btConfig::get_int_or(96, 2);
    return {speed_cache, 0};
}

// ---- presence ----

std::vector<std::weak_ptr<npc_unit_t>>& presence_watch_list() {
    static std::vector<std::weak_ptr<npc_unit_t>> list;
    return list;
}

void npc_unit_t::start_presence() {
    tracked = has_passive(91);
    hide_level = 1.0;
    watch_state = tracked ? -1 : 1;
}

void npc_unit_t::watch_presence() {
    if (watch_state >= 0)
        return;
    watch_state = 1;
    presence_watch_list().push_back(shared_npc());
}

int32_t npc_unit_t::decide_presence(bool force, const std::function<bool()>& contact) {
    if (!tracked)
        return 0;
    const uint32_t turn = state ? state->turn_number() : 0;
    if (turn > 1 || (state && state->player_ready())) {
        if (state)
            state->set_awake(*this, false);
        if (contact()) {
            get_ai()->last_contact_turn = turn;
            return 1;
        }
    } else if (state) {
        state->set_awake(*this, true);
    }
    if (force || get_ai()->last_contact_turn + 1 < turn)
        return 2;
    return 0;
}

void npc_unit_t::update_presence(presence_orders_t& orders, bool force, const presence_context_t* context) {
    if (!tracked)
        return;
    watch_presence();
    const int32_t decision = presence_decision(force);
    if (decision == 1)
        emit_hide(orders, context);
    else if (decision == 2)
        emit_show(orders, false, context);
}

void npc_unit_t::update_presence_in_action(presence_builder_t& builder) {
    if (!tracked)
        return;
    watch_presence();
    const int32_t decision = presence_decision(true);
    if (decision == 1)
        emit_hide_in_action(builder);
    else if (decision == 2)
        emit_show_in_action(builder, false);
}

bool npc_unit_t::take_hide_level(double& level) {
    level = passive_91_value();
    if (!presence_cell)
        presence_cell = std::make_shared<int32_t>(0);
    else if (hide_level == level)
        return false;
    hide_level = level;
    return true;
}

void npc_unit_t::emit_hide(presence_orders_t& orders, const presence_context_t* context) {
    get_ai()->hidden = true;
    orders.tell_actions(true);
    double level = 0.0;
    if (!take_hide_level(level))
        return;
    hide_order_t order;
    order.unit_id = id;
    order.cell = presence_cell;
    order.level = level;
    if (context) {
        order.chain_unit_id = context->unit_id();
        order.flag = context->has_active_modifier(id);
        order.keeps_second_flag = order.flag;
    } else {
        order.chain_unit_id = id;
    }
    orders.hide(order);
}

void npc_unit_t::emit_show(presence_orders_t& orders, bool force, const presence_context_t* context) {
    if (presence_cell) {
        if (force) {
            auto token = std::make_shared<int32_t>(0);
            orders.show(id, token);
            orders.waited_discard(token, 0.1);
            orders.discard(presence_cell, id);
        } else {
            orders.discard(presence_cell, context ? context->unit_id() : id);
        }
        hide_level = 1.0;
        presence_cell.reset();
    }
    get_ai()->hidden = false;
    orders.tell_actions(false);
}

void npc_unit_t::emit_hide_in_action(presence_builder_t& builder) {
    get_ai()->hidden = true;
    double level = 0.0;
    if (!take_hide_level(level))
        return;
    builder.hides(id, level, presence_cell);
}

void npc_unit_t::emit_show_in_action(presence_builder_t& builder, bool force) {
    if (presence_cell) {
        if (force) {
            auto token = std::make_shared<int32_t>(0);
            builder.show(id, token);
            builder.timed_discard(token);
        }
        builder.discard(presence_cell);
        hide_level = 1.0;
        presence_cell.reset();
    }
    get_ai()->hidden = false;
}

// ---- resist sets ----

namespace {

bool in_resist_family(int32_t id) {
    return (id >= 110 && id <= 199) || (id >= 310 && id <= 399);
}

std::unordered_map<int32_t, std::weak_ptr<complete_resist_passives_t>>& resist_sets() {
    static std::unordered_map<int32_t, std::weak_ptr<complete_resist_passives_t>> sets = [] {
        std::unordered_map<int32_t, std::weak_ptr<complete_resist_passives_t>> made(8);
        made.max_load_factor(1.0f);
        return made;
    }();
    return sets;
}

} // namespace

const complete_resist_passives_t::slot_t* complete_resist_passives_t::get(int32_t row_id) {
    if (!in_resist_family(row_id) || (row_id % 100) / 10 != k)
        return nullptr;
    entry_t& entry = slots_[size_t(row_id % 10 + (row_id < 200 ? 10 : 0))];
    if (!entry.made) {
        entry.made = true;
        auto slot = std::make_unique<slot_t>();
        bool any = false;
        auto [first, last] = info::passive_table().equal_range(row_id);
        for (auto it = first; it != last; ++it) {
            const info::passiveinf_t row = *it;
            std::array<row_set_t, 3>* group = row.kind() == 3   ? &slot->first
                                              : row.kind() == 5 ? &slot->second
                                                                : nullptr;
            if (!group)
                continue;
            const float values[3] = {row.add_value(), row.multiply_value(), row.f32(40)};
            for (size_t i = 0; i < 3; ++i)
                if (values[i] >= 1.0f) {
                    (*group)[i].insert(row.data());
                    any = true;
                }
        }
        if (any)
            entry.slot = std::move(slot);
    }
    return entry.slot.get();
}

std::shared_ptr<complete_resist_passives_t> npc_unit_t::complete_resist_passives() {
    const int32_t row_id = current_row_id();
    if (!in_resist_family(row_id))
        return nullptr;
    const int32_t k = (row_id % 100) / 10;
    if (resist_ && resist_k_ == k)
        return resist_;
    std::weak_ptr<complete_resist_passives_t>& shared = resist_sets()[k];
    resist_ = shared.lock();
    if (!resist_) {
        resist_ = std::make_shared<complete_resist_passives_t>(k);
        shared = resist_;
    }
    resist_k_ = k;
    return resist_;
}

} // namespace quillon::battle::unit
