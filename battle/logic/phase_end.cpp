#include "battle/logic/phase_end.h"

#include "battle/act/state_orders.h"
#include "battle/act/unit_orders.h"
#include "battle/logic/btEnemySpawn.h"
#include "battle/logic/move_scope.h"
#include "battle/logic/npc_phase.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/turn_hooks.h"
#include "battle/logic/unit_division.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/stratum/grid.h"
#include "battle/state/battle_state.h"
#include "battle/unit/controllers.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/StatusRecords.h"
#include "qlib/HookRegistry.h"

#include <algorithm>
#include <climits>

namespace quillon::battle::logic {

namespace {

constexpr int32_t text_alert_ends = 144;
constexpr int32_t text_silence_ends = 259;

add_enemies_t& maker_hook() {
    static add_enemies_t hook;
    return hook;
}

std::shared_ptr<unit::unit_t> alive(const std::weak_ptr<unit::unit_t>& actor) {
    std::shared_ptr<unit::unit_t> unit = actor.lock();
    return unit && unit->life() >= 1.0 ? unit : nullptr;
}

template <class Overlay>
bool tick_state(const std::weak_ptr<unit::unit_t>& current_actor, order_list_t& orders,
                std::unique_ptr<condition_record_t::timed_t>& state, int32_t text_id) {
    if (!state)
        return false;
    if (--state->a > 0)
        return false;
    state.reset();
    const std::shared_ptr<unit::unit_t> actor = current_actor.lock();
    auto overlay = std::make_shared<Overlay>();
    overlay->unit = actor ? actor->id : 0;
    overlay->on = false;
    orders.push_back(std::move(overlay));
    const btText::message_t line = btText::expand(text_id);
    if (!line.text.empty()) {
        const text_t text(line.text.c_str(), int32_t(line.text.size()));
        if (const std::shared_ptr<unit::unit_t> living = alive(current_actor))
            orders.push_back(make_log_order(*living, nullptr, text));
        else
            orders.push_back(make_free_log(text));
    }
    return true;
}

bool hostile_and_living(const unit::unit_t& unit) {
    return unit.enemy_flags() != 0 && !(unit.row && (unit.row[70] & 0x02)) && unit.life() >= 1.0;
}

std::vector<std::shared_ptr<unit::unit_t>> default_reinforcement(battle_state_t& battle) {
    return spawn_enemies(battle, stratum::unset_point, 4, 1, false, 0.0f);
}

} // namespace

void set_reinforcement_maker_for_testing(add_enemies_t maker) {
    maker_hook() = std::move(maker);
}
QUILLON_HOOK("battle", "set_reinforcement_maker_for_testing", maker_hook(), maker_hook() = nullptr);

bool tick_alert(const std::weak_ptr<unit::unit_t>& current_actor, order_list_t& orders,
                condition_record_t& record) {
    return tick_state<act::show_alert_t>(current_actor, orders, record.alert, text_alert_ends);
}

bool tick_anacoustic(const std::weak_ptr<unit::unit_t>& current_actor, order_list_t& orders,
                     condition_record_t& record) {
    return tick_state<act::show_anacoustic_t>(current_actor, orders, record.anacoustic, text_silence_ends);
}

reinforcement_check_t reinforcement_check(battle_state_t& battle) {
    reinforcement_check_t check;
    if (!battle.reinforcements_on)
        return check;
    const std::optional<info::floorinf_t> row = battle.floor_row();
    if (!row || !row->data() || row->reinforce_interval() <= 0)
        return check;
    const condition_record_t& record = battle.condition_record;
    double factor = 1.0;
    if (record.alert)
        factor += double(record.alert->b);
    if (record.anacoustic)
        factor += double(record.anacoustic->b);
    const double scaled = double(row->reinforce_interval()) * factor;
    int32_t n = scaled >= 2147483647.0 ? INT32_MAX : scaled <= 0.0 ? 0 : int32_t(scaled);
    n = std::max(n, 1);
    uint32_t t = battle.turn_number();
    if (const auto player = battle.player(); player && extra_action_mode(*player) != 0) {
        t >>= 1;
        // A halved interval of 1 would leave nothing to divide by: the check then falls on every turn.
        n = std::max(n / 2, 1);
    }
    check.interval = n;
    if (t % uint32_t(n) != 0)
        return check;
    check.due = true;
    const int8_t low = row->reinforce_min(), high = row->reinforce_max();
    check.cap = low;
    if (low < high)
        check.cap = Xorshift::uniform_int32(effect_stream(spawn_seed), low, high);
    return check;
}

std::vector<std::shared_ptr<unit::unit_t>> reinforce(battle_state_t& battle, order_list_t& orders,
                                                     const std::weak_ptr<unit::unit_t>& current_actor) {
    const reinforcement_check_t check = reinforcement_check(battle);
    if (!check.due || check.cap < 0)
        return {};
    const condition_record_t& record = battle.condition_record;
    int64_t cap = check.cap;
    if (record.alert)
        cap += record.alert->c;
    if (record.anacoustic)
        cap += record.anacoustic->c;
    cap = std::max<int64_t>(cap, 0);
    int64_t live = 0;
    for (const auto& [id, unit] : battle.units)
        if (unit && hostile_and_living(*unit))
            ++live;
    if (live > cap)
        return {};
    const add_enemies_t& hook = maker_hook();
    std::vector<std::shared_ptr<unit::unit_t>> made = hook ? hook(battle) : default_reinforcement(battle);
    const std::shared_ptr<unit::unit_t> actor = alive(current_actor);
    for (const auto& unit : made) {
        if (!unit)
            continue;
        auto order = std::make_shared<act::add_unit_actor_t>();
        order->unit = actor ? actor->id : 0;
        order->placement.unit = unit->shared_object();
        order->placement.cell = unit->area.low;
        order->placement.facing = unit->dir;
        order->kind = 1;
        orders.push_back(std::move(order));
    }
    return made;
}

void advance_reservations(battle_state_t& battle, order_list_t& orders,
                          const std::weak_ptr<unit::unit_t>& current_actor) {
    count_down_reservations(
        battle, [&](data::reserve_t<0>& due) { carry_out_reservation(battle, orders, due, current_actor); });
}

namespace {

int32_t cell_index_or_none(stratum::grid_point p) {
    if (p.x < 0 || p.y < 0 || uint32_t(p.x) >= stratum::grid_width || uint32_t(p.y) >= stratum::grid_height)
        return -1;
    return stratum::cell_index(p);
}

} // namespace

void refresh_phase_view(npc_phase_t& phase, bool after_new_units) {
    std::shared_ptr<unit::player_unit_t> player = phase.battle.player();
    if (!player)
        return;
    const int32_t cell = cell_index_or_none(player->area.low);
    const sight_t sight = sight_of(*player);
    if (!after_new_units) {
        if (phase.act_action)
            with_scope_suborders(*phase.act_action, *player, cell, sight, false, true);
        else
            with_scope(phase.orders, *player, cell, sight, false, true);
        return;
    }
    std::vector<int32_t> ids;
    if (const std::shared_ptr<unit::unit_t> actor = phase.current_actor.lock())
        ids.push_back(actor->id);
    order_list_t& orders = phase.orders;
    update_scope_and_markers(
        *player, cell, sight, false, true,
        [&orders](unit::unit_t& u, int32_t range, const std::shared_ptr<uint32_t>& scope, bool) {
            push_scope_order(orders, u, range, scope);
        },
        [&](scoped_t&& scoped) {
            flush_scoped(std::move(scoped), orders, ids, false, sight.blind ? 1 : 2, true);
        });
}

void run_end_of_phase(npc_phase_t& phase, bool full) {
    battle_state_t& battle = phase.battle;
    if (phase.view_marker == -1 && battle.player()) {
        refresh_phase_view(phase, false);
        phase.view_marker = 0;
    }
    if (!full)
        return;
    if (!reinforce(battle, phase.orders, phase.current_actor).empty())
        phase.view_marker = -1;
    if (tick_alert(phase.current_actor, phase.orders, battle.condition_record)) {
        for (const auto& [id, unit] : battle.units)
            if (unit && unit->enemy_flags() != 0)
                unit->get_log().recent.clear();
    }
    if (tick_anacoustic(phase.current_actor, phase.orders, battle.condition_record))
        refresh_all_unit_conditions(battle, phase.orders);
    advance_reservations(battle, phase.orders, phase.current_actor);
    if (phase.view_marker == -1 && battle.player()) {
        refresh_phase_view(phase, true);
        phase.view_marker = 0;
    }
}

} // namespace quillon::battle::logic
