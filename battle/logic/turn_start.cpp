#include "battle/logic/turn_start.h"

#include "app/SoundCache.h"
#include "battle/act/state_orders.h"
#include "battle/act/unit_orders.h"
#include "battle/act/unit_presentation.h"
#include "battle/logic/actions/condition_actions.h"
#include "battle/logic/amounts.h"
#include "battle/logic/condition_advance.h"
#include "battle/unit/controllers.h"
#include "battle/logic/defeat_records.h"
#include "battle/logic/dp_gauge.h"
#include "battle/logic/floor_states.h"
#include "battle/logic/npc_decision.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/unit_division.h"
#include "battle/logic/unit_presenters.h"
#include "battle/logic/view_presenters.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btRowFields.h"
#include "battle/state/btText.h"
#include "battle/stratum/field_set.h"
#include "battle/stratum/grid.h"
#include "battle/logic/btFloor.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/registry.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "qlib/btConfig.h"
#include "qlib/HookRegistry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace quillon::battle::logic {

namespace {

constexpr int32_t condition_dozing = 0x24000019;
constexpr int32_t forever = 2147483647;
constexpr int32_t sacrifice_variable = 25;

turn_floor_rules_query_t& rules_hook() {
    static turn_floor_rules_query_t hook;
    return hook;
}
doze_blocked_t& doze_hook() {
    static doze_blocked_t hook;
    return hook;
}

// A double brought into 32 bits, saturating at the limits (NaN counts as 0).
int32_t saturate(double v) {
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return int32_t(v);
}

bool last_result_set() {
    return data::last_result().code != -1;
}

void turn_start_attach(act::toppable_t& order, const unit::unit_t& unit, subject_slot_t subject) {
    apply_subject_rule(order, unit.id, partner_of(subject));
}

std::shared_ptr<act::speak_t> speech(unit::unit_t& unit, int32_t kind, subject_slot_t subject) {
    auto order = std::make_shared<act::speak_t>();
    turn_start_attach(*order, unit, subject);
    order->speaker = unit.id;
    auto lines = std::make_shared<std::vector<sound::voice_t>>();
    for (const unit::action_entry_t& entry : unit.available_actions(kind, 1))
        lines->push_back(act::voice_of(entry.id, entry.kind));
    order->lines = std::move(lines);
    return order;
}

void turn_start_append_log(order_list_t& orders, const unit::unit_t& unit, subject_slot_t subject,
                           int32_t text_id, double time) {
    btText::message_t m = btText::expand(text_id);
    unit::unit_name_with_color(m, unit);
    if (m.text.empty())
        return;
    std::shared_ptr<act::order_t> order =
        make_log_order(unit, subject, text_t(m.text.c_str(), int32_t(m.text.size())));
    if (auto* log = dynamic_cast<act::log_t*>(order.get()))
        log->delay = time;
    orders.push_back(std::move(order));
}

bool turn_start_row_bit(const unit::unit_t& unit, size_t byte, uint8_t bit) {
    return unit.row && (unit.row[byte] & bit);
}

// Applies the accumulator's whole points to the record (the limit of floor bit 0x10 included).
void take_accumulated(unit::unit_t& unit, turn_life_change_t& record, bool popup) {
    int32_t n = life_accumulator_take(unit.get_log().life_store);
    if (n == 0)
        return;
    if (unit.state && (turn_floor_rules(*unit.state).bits & 0x10) && n < -1)
        n = -1;
    record.delta = int32_t(std::clamp<int64_t>(int64_t(record.delta) + n, INT32_MIN, INT32_MAX));
    if (n < 0) {
        if (record.dead_kind == -1)
            record.dead_kind = 4;
        if (popup)
            record.popups.push_back(n);
    }
}

void reset_turn(battle_state_t& state) {
    for (const auto& [id, unit] : state.units)
        if (unit)
            unit->get_log().reset_turn_flags();
}

// Every turn start of a non-player unit drops the moves it had waiting.
void clear_pending_moves(ai_t& ai) {
    ai.pending_moves.clear();
    ai.pending_move_count = 0;
}

// A non-player unit's presence at its turn start: hidden or shown again as its presence rule decides, its
// hide or show going into the turn start's orders so that the screen follows.
void update_turn_presence(unit::unit_t& unit, order_list_t& orders) {
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit)) {
        presence_act_orders_t presence(orders);
        npc->update_presence(presence, false, nullptr);
    }
}

// The party's valets in the order of the valet registry (the party's own order, not the unit ids');
// `visit` answers true to stop the walk, which then answers true.
template <class Visit> bool for_each_registered_valet(battle_state_t& state, Visit&& visit) {
    return for_each_registered_unit(
        state, [&visit](unit::unit_t& unit) { return (unit.ally_flags() & 0x02) && visit(unit); });
}

} // namespace

turn_floor_rules_t turn_floor_rules(const battle_state_t& state) {
    if (const turn_floor_rules_query_t& hook = rules_hook())
        return hook(state);
    turn_floor_rules_t rules;
    if (const std::optional<info::floorinf_t> row = state.floor_row(); row && row->data()) {
        rules.bits = row->flags();
        rules.hunger = (floor_terrain(*row)[1] & 0x10) != 0;
    }
    return rules;
}

void set_turn_floor_rules_for_testing(turn_floor_rules_query_t query) {
    rules_hook() = std::move(query);
}
QUILLON_HOOK("battle", "set_turn_floor_rules_for_testing", rules_hook(), rules_hook() = nullptr);

void set_doze_blocked_for_testing(doze_blocked_t query) {
    doze_hook() = std::move(query);
}
QUILLON_HOOK("battle", "set_doze_blocked_for_testing", doze_hook(), doze_hook() = nullptr);

void life_accumulator_add(int32_t& store, int64_t v) {
    if ((v < 0 && store > 0) || (v > 0 && store < 0))
        store = 0;
    store = int32_t(std::clamp<int64_t>(int64_t(store) + v, INT32_MIN, INT32_MAX));
}

int32_t life_accumulator_take(int32_t& store) {
    int32_t unit = btConfig::held_int_or(115, 10000);
    if (unit <= 0)
        unit = 10000;
    if (store > -unit && store < unit)
        return 0;
    const int32_t n = store / unit;
    store = store % unit;
    return n;
}

void add_starvation(unit::unit_t& unit, double max_life, int32_t factor) {
    const double r = btConfig::held_double_or(107, 0.05);
    life_accumulator_add(unit.get_log().life_store, saturate(r * max_life * -1000.0 * double(factor)));
}

void add_regeneration(unit::unit_t& unit, double max_life) {
    const int32_t base = btConfig::held_int_or(112, 200);
    const double a = btConfig::held_double_or(113, 1.0), b = btConfig::held_double_or(114, 0.5);
    double m = 1.0;
    for (const auto& [passive, count] : unit.collect_passives(92)) {
        const float v = row_real(passive.row, 32);
        if (v > 0)
            m += double(v);
    }
    const double per_level = std::max(0.0, (double(base) - double(unit.level()) * a) * b);
    life_accumulator_add(unit.get_log().life_store, saturate(per_level * max_life * m));
}

bool apply_turn_life_change(order_list_t& orders, unit::unit_t& unit, turn_life_change_t& record,
                            subject_slot_t subject) {
    const double max_life = record.fill_max_life(unit);
    const double cur = unit.life_clamped();
    double now = cur + double(record.delta);
    const bool keeps_one =
        unit.state && (turn_floor_rules(*unit.state).bits & 0x04) && unit.ally_flags() != 0;
    if (keeps_one && now < 1.0) {
        record.delta = saturate(1.0 - cur);
        now = 1.0;
    }
    if (record.delta != 0) {
        unit.set_life_capped(now, true, max_life);
        auto hp = std::make_shared<act::change_hp_t>();
        turn_start_attach(*hp, unit, subject);
        hp->target = unit.id;
        hp->change.from = cur;
        hp->change.to = unit.life_clamped();
        hp->change.max = max_life;
        hp->change.delta = double(record.delta);
        hp->change.pinch = unit.is_in_pinch();
        hp->area = unit.area;
        hp->is_pc = (unit.ally_flags() & 0x01) != 0;
        hp->is_valet = (unit.ally_flags() & 0x02) != 0;
        orders.push_back(std::move(hp));
    }
    if (!record.popups.empty()) {
        double t = record.popup_time + record.log_time;
        for (int32_t v : record.popups) {
            auto pop = std::make_shared<act::pop_hp_t>();
            turn_start_attach(*pop, unit, subject);
            pop->target = unit.id;
            pop->change.delta = double(v);
            pop->change.max = max_life;
            pop->area = unit.area;
            pop->flag = v < 1;
            pop->delay = t;
            orders.push_back(std::move(pop));
            t += 0.25;
        }
    }
    if (unit.life() >= 1.0)
        return false;
    // The unit stays alive through `keep` while it leaves the unit map.
    const std::shared_ptr<unit::object_t> keep = unit.shared_object();
    if (unit.state)
        unit.state->units.erase(unit.id);
    if (!turn_start_row_bit(unit, 69, 0x40)) {
        const int32_t text = unit.ally_flags() != 0 ? 105 : turn_start_row_bit(unit, 70, 0x02) ? 141 : 106;
        turn_start_append_log(orders, unit, subject, text, record.log_time);
    }
    if (turn_start_row_bit(unit, 70, 0x20))
        orders.push_back(speech(unit, 16, subject));
    auto pose = std::make_shared<act::dead_anime_t>();
    turn_start_attach(*pose, unit, subject);
    pose->target = unit.id;
    pose->delay = record.log_time;
    orders.push_back(std::move(pose));
    if (unit.enemy_flags() & 0x02)
        dead_to_hide(orders, unit, record.log_time, subject);
    return true;
}

void drain_tp(unit::unit_t& player, order_list_t& orders, subject_slot_t subject) {
    if (!player.state)
        return;
    battle_state_t& state = *player.state;
    int32_t n = btConfig::held_int_or(108, 20);
    auto apply_kind_10 = [&n](const unit::unit_t& unit) {
        for (const auto& [passive, count] : unit.collect_passives(10)) {
            const int64_t grown = int64_t(n) + int64_t(row_int(passive.row, 20)) * int64_t(count);
            n = std::max(row_int(passive.row, 16), int32_t(std::clamp<int64_t>(grown, INT32_MIN, INT32_MAX)));
        }
    };
    // A row's floor (its first value) makes the result depend on the order the valets come in.
    bool valets = false;
    for_each_registered_valet(state, [&](unit::unit_t& valet) {
        valets = true;
        apply_kind_10(valet);
        return false;
    });
    if (valets)
        n += btConfig::held_int_or(109, 10);
    apply_kind_10(player);
    const turn_floor_rules_t rules = turn_floor_rules(state);
    if (rules.hunger)
        n = std::max(rules.min_tp_step, saturate((btConfig::held_double_or(110, 0.0) + 1.0) * double(n)));
    if (rules.tp_factor != 0.0f)
        n = std::max(rules.min_tp_step, saturate((double(rules.tp_factor) + 1.0) * double(n)));
    int32_t& hunger = state.general.accumulator;
    hunger = int32_t(std::clamp<int64_t>(int64_t(hunger) + n, INT32_MIN, INT32_MAX));
    if (hunger < btConfig::held_int_or(111, 200))
        return;
    hunger = 0;
    auto* pc = dynamic_cast<unit::player_unit_t*>(&player);
    const int32_t limit = pc ? pc->tp_limit() : 0;
    data::status_t& status = data::status().edit();
    const int32_t old = std::clamp(status.tp, 0, std::max(0, limit));
    status.tp = old - 1;
    const int32_t now = std::clamp(status.tp, 0, std::max(0, limit));
    auto tp = std::make_shared<act::change_tp_t>();
    turn_start_attach(*tp, player, subject);
    tp->target = player.id;
    tp->tp = status.tp;
    tp->max_tp = limit;
    tp->flag = false;
    orders.push_back(std::move(tp));
    int32_t kind = 0;
    if (now <= 0 && 0 < old)
        kind = 0x22;
    else if ((0 < now && now <= 10 && 10 < old) || (10 < now && now <= 20 && 20 < old))
        kind = 0x21;
    if (kind != 0)
        orders.push_back(speech(player, kind, subject));
}

void process_player_turn_start(unit::unit_t& player, order_list_t& orders, subject_slot_t subject) {
    if (last_result_set() || !player.state)
        return;
    battle_state_t& state = *player.state;
    log_t& log = player.get_log();
    const bool started = log.keep_flag;
    log.keep_flag = true;
    advance_and_present_conditions(player, orders, subject, false);
    tick_stopped_time(player, orders, subject);
    tick_loss(player, orders, subject);
    spawn_periodic_traps(player, orders, subject);
    const bool gauge_drained = drain_devil_gauge(player, orders, subject);
    turn_life_change_t record;
    apply_turn_condition_effects(player, orders, record, subject, turn_effect_all, false);
    if (started && !gauge_drained && any_valet_alive(state))
        if (auto* pc = dynamic_cast<unit::player_unit_t*>(&player))
            change_dp_gain(orders, *pc, base_amount(state), subject);

    int32_t& sacrifice = state.condition_record.trailing[0];
    if (sacrifice < 0) {
        sacrifice = 1;
        data::set_ivalue(sacrifice_variable, 1);
        state.general.accumulator = 0;
    } else if (started && !player.has_passive(24) && player.life() >= 1.0) {
        const double max_life = record.fill_max_life(player);
        data::dung2_t& second = data::dung2();
        const int32_t limit = data::status().get().capped_limit();
        const bool raised = second.bound < limit;
        second.bound = limit;
        const turn_floor_rules_t rules = turn_floor_rules(state);
        const bool overstay = rules.limit_reached && rules.mode != 2;
        int32_t k = overstay ? 2 : 0;
        auto* pc = dynamic_cast<unit::player_unit_t*>(&player);
        const int32_t tp = std::clamp(data::status().get().tp, 0, std::max(0, pc ? pc->tp_limit() : 0));
        if (tp <= 0) {
            if (!raised) {
                ++k;
                state.general.accumulator = 0;
            }
            if (k > 0)
                add_starvation(player, max_life, k);
        } else {
            if (raised)
                state.general.accumulator = 0;
            else if (!(rules.bits & 0x20))
                drain_tp(player, orders, subject);
            if (!overstay)
                add_regeneration(player, max_life);
            if (k > 0)
                add_starvation(player, max_life, k);
        }
        take_accumulated(player, record, true);
    }
    if (record.delta != 0 || !record.popups.empty()) {
        if (sacrifice != 0 || player.has_passive(82))
            record.delta = std::min(record.delta, 0);
        if (record.delta != 0 || !record.popups.empty()) {
            if (apply_turn_life_change(orders, player, record, subject)) {
                subject_slot_t slot = subject;
                reveal_chain_units(player, orders, slot);
                record_player_defeat(nullptr, player, record.dead_kind, nullptr);
            }
        }
    }
}

order_list_t begin_player_turn_full(battle_state_t& state) {
    order_list_t orders;
    ++action_serial();
    reset_turn(state);
    if (std::shared_ptr<unit::player_unit_t> player = state.player()) {
        log_t& log = player->get_log();
        if (log.state_word == 0)
            process_player_turn_start(*player, orders, nullptr);
        else if (player->passive_27_28() != 0)
            log.state_word = 0;
    }
    state.turn.element[2] = state.turn.element[3] = 1;
    return orders;
}

void process_valet_turn_start(unit::unit_t& valet, order_list_t& orders, subject_slot_t subject, bool full) {
    if (last_result_set())
        return;
    turn_life_change_t record;
    if (full) {
        log_t& log = valet.get_log();
        auto* ai = dynamic_cast<ai_t*>(&log);
        if (ai)
            clear_pending_moves(*ai);
        const bool started = log.keep_flag;
        log.keep_flag = true;
        if (ai) {
            ai->streams[0].next();
            ai->streams[1].next();
        }
        update_turn_presence(valet, orders);
        advance_and_present_conditions(valet, orders, subject, false);
        apply_turn_condition_effects(valet, orders, record, subject, turn_effect_all, false);
        if (started && !valet.has_passive(24) && valet.life() >= 1.0) {
            const double max_life = record.fill_max_life(valet);
            if (data::status().get().tp > 0)
                add_regeneration(valet, max_life);
            take_accumulated(valet, record, false);
        }
    } else {
        apply_turn_condition_effects(valet, orders, record, subject, turn_effect_all, false);
    }
    apply_valet_turn_change(valet, orders, subject, record);
}

void process_enemy_turn_start(unit::unit_t& enemy, order_list_t& orders, subject_slot_t subject) {
    auto mark = std::make_shared<act::on_enemy_t>();
    mark->unit = subject ? subject->id : 0;
    orders.push_back(std::move(mark));
    if (last_result_set())
        return;
    log_t& log = enemy.get_log();
    log.keep_flag = true;
    auto* ai = dynamic_cast<ai_t*>(&log);
    if (ai) {
        ai->streams[0].next();
        ai->streams[1].next();
        clear_pending_moves(*ai);
    }
    const bool stopped = enemy.state && enemy.state->condition_record.stw;
    if (!stopped) {
        if (enemy.has_passive(84) && try_doze(enemy, orders, subject))
            return;
        if (ai && ai->countdown > 0)
            --ai->countdown;
        update_turn_presence(enemy, orders);
    }
    advance_and_present_conditions(enemy, orders, subject, stopped);
    turn_life_change_t record;
    apply_turn_condition_effects(enemy, orders, record, subject, turn_effect_all, stopped);
    apply_enemy_turn_change(enemy, orders, subject, record);
}

void apply_valet_turn_change(unit::unit_t& valet, order_list_t& orders, subject_slot_t subject,
                             turn_life_change_t& record) {
    if (record.delta == 0 && record.popups.empty())
        return;
    if (apply_turn_life_change(orders, valet, record, subject)) {
        subject_slot_t slot = subject;
        reveal_chain_units(valet, orders, slot);
        present_dead_to_hide(orders, valet, slot, 0);
    }
}

void apply_enemy_turn_change(unit::unit_t& enemy, order_list_t& orders, subject_slot_t subject,
                             turn_life_change_t& record) {
    if (record.delta == 0 && record.popups.empty())
        return;
    if (apply_turn_life_change(orders, enemy, record, subject)) {
        subject_slot_t slot = subject;
        reveal_chain_units(enemy, orders, slot);
        present_unit_removal(orders, nullptr, enemy, std::max(0, record.dead_kind), slot, 0, false);
    }
}

bool drain_devil_gauge(unit::unit_t& player, order_list_t& orders, subject_slot_t subject) {
    auto* pc = dynamic_cast<unit::player_unit_t*>(&player);
    if (!pc || !player.state)
        return false;
    const auto [sent_away, ran] = decay_dp(*player.state);
    if (!ran)
        return false;
    make_change_dp(player, nullptr, int32_t(std::max(0.0f, pc->stored_dp())), orders);
    for (const std::shared_ptr<unit::npc_unit_t>& unit : sent_away)
        if (unit)
            release_hug_orders(orders, *unit, subject);
    return true;
}

bool any_valet_alive(battle_state_t& state) {
    return for_each_registered_valet(state, [](unit::unit_t& valet) { return valet.life() >= 1.0; });
}

bool place_keeps_awake(unit::unit_t& enemy) {
    const stratum::grid_point at = enemy.area.low;
    const int32_t room = stratum::cell_link_at(at);
    if (room < 0 || !enemy.state)
        return true;
    battle_state_t& state = *enemy.state;
    if (const auto player = state.player(); player && player.get() != &enemy && perceives(enemy, *player))
        return true;
    if (for_each_registered_valet(
            state, [&enemy](unit::unit_t& valet) { return &valet != &enemy && perceives(enemy, valet); }))
        return true;
    const auto [first, last] = state.lowers.cell_range(stratum::cell_index(at));
    if (first != last)
        return true;
    for (const stratum::grid_no exit : stratum::room_at(room)) {
        const stratum::grid_point p = stratum::cell_point(exit);
        if (std::abs(p.x - at.x) <= 1 && std::abs(p.y - at.y) <= 1)
            return true;
    }
    return false;
}

bool wake_dozing_enemy(unit::unit_t& enemy, order_list_t& orders) {
    if (!enemy.has_condition(condition_dozing))
        return false;
    std::vector<int32_t> before;
    enemy.copy_conditions(before);
    data::condition_map_t& list = enemy.conditions_mutable();
    for (auto it = list.begin(); it != list.end();)
        it = it->second.source == condition_dozing ? list.erase(it) : std::next(it);
    std::vector<int32_t> now;
    enemy.copy_conditions(now);
    bind_unit_presenters(orders, enemy, before, now, nullptr);
    return true;
}

bool try_doze(unit::unit_t& enemy, order_list_t& orders, subject_slot_t subject) {
    (void)subject;
    battle_state_t* state = enemy.state;
    auto adjacent = [&enemy](const unit::unit_t& other) {
        const auto a = enemy.area.low, b = other.area.low;
        return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1;
    };
    if (enemy.has_condition(condition_dozing)) {
        if (!state)
            return true;
        if (auto player = state->player(); player && adjacent(*player) && wake_dozing_enemy(enemy, orders))
            return false;
        return !for_each_registered_valet(*state, [&](unit::unit_t& valet) {
            return adjacent(valet) && wake_dozing_enemy(enemy, orders);
        });
    }
    const doze_blocked_t& blocked = doze_hook();
    if (blocked ? blocked(enemy) : place_keeps_awake(enemy))
        return false;
    bool awake = false;
    for (const auto& [kind, entry] : enemy.conditions())
        if (entry.condition_row && (entry.condition_row[51] & 0x04))
            awake = true;
    if (awake)
        return false;
    double chance = 0.0;
    enemy.any_passive_if(84, [&chance](const uint8_t* row) {
        chance = std::max(chance, double(row_real(row, 36)));
        return false;
    });
    auto* ai = dynamic_cast<ai_t*>(&enemy.get_log());
    if (!ai || !(chance > 0) || !Xorshift::bernoulli(ai->streams[0], chance))
        return false;
    const std::optional<info::conditioninf_t> row = info::condition_row(condition_dozing);
    if (!row)
        return false;
    const condition_added_t added = add_condition_to_unit(enemy, row->data(), 0, forever, 0, nullptr);
    if (!added.changed)
        return false;
    std::vector<int32_t> now;
    enemy.copy_conditions(now);
    bind_unit_presenters(orders, enemy, added.before, now, nullptr);
    return true;
}

} // namespace quillon::battle::logic
