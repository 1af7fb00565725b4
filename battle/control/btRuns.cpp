// The player's run entries: each resets the per-command state, lets the execution engine compute the player's
// action (the walk through its step, the attack and the requests through its command runs) and the answering
// non-player phase, plays the orders, records the kind of run, closes the frame's input and boosts the scene
// for a moment; and the floor-object log lines and the log context of the after-action step.
#include "battle/control/btRuns.h"

#include "battle/act/state_orders.h"
#include "battle/state/btGlobals.h"
#include "battle/control/btMain.h"
#include "battle/state/btText.h"
#include "battle/interface/interface_t.h"
#include "battle/logic/exec_commands.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/player_commands.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "qlib/HookRegistry.h"

namespace quillon::battle {

namespace {

// The boost that lets an action's presentation play at the boosted rate at least this long.
constexpr double run_boost_seconds = 0.1;

} // namespace

uint64_t advance_action_serial() {
    uint64_t& serial = logic::action_serial();
    const uint32_t low = uint32_t(serial) + 1;
    const uint32_t high = uint32_t(serial >> 32) + (low == 0 ? 1 : 0);
    serial = (uint64_t(high) << 32) | low;
    return serial;
}

uint32_t text_variants(int32_t id) {
    uint32_t n = 0;
    while (btText::text_at(2, id, n))
        ++n;
    return n;
}

// ---- floor-object lines ----

void lower_text_lines_t::add(int32_t id, const std::function<void(btText::message_t&)>& fill,
                             bool first_of_object) {
    const uint32_t count = std::max<uint32_t>(text_variants(id), 1);
    bool first = first_of_object;
    for (uint32_t n = 0; n < count; ++n) {
        btText::message_t message = btText::expand(id, n);
        if (fill)
            fill(message);
        if (message.text.empty())
            continue;
        lines.emplace_back(basic_string_t<char16_t>(message.text.c_str()), first);
        first = false;
    }
}

void lower_text_lines_t::collect(const unit::lower_t& object) {
    const int32_t kind = object.row_kind();
    int32_t id = 0;
    if (kind == 4)
        id = 111;
    else if (kind == 3 || kind == 5 || kind == 12)
        id = 110;
    else if (kind >= 6 && kind <= 11)
        id = 109;
    if (id == 0)
        return;
    add(
        id, [&object](btText::message_t& m) { unit::lower_name_text(m, object); }, true);
}

void lower_text_lines_t::drop_last_object() {
    while (!lines.empty()) {
        const bool first = lines.back().second;
        lines.pop_back();
        if (first)
            return;
    }
}

driver::node_ptr lower_text_lines_t::to_log_commands(Interface::interface_t& iface, uint64_t serial,
                                                     driver::node_ptr after) {
    if (!after)
        after = iface.driver()->join();
    for (auto& [text, first] : lines) {
        (void)first;
        after = after->push(iface.log(serial, text));
    }
    lines.clear();
    return after;
}

void lower_text_lines_t::append_orders(act::order_list_t& orders, uint64_t serial) {
    orders.reserve(orders.size() + lines.size());
    for (auto& [text, first] : lines) {
        (void)first;
        auto order = std::make_shared<act::log_t>();
        order->serial = serial;
        order->text = text;
        orders.push_back(std::move(order));
    }
    lines.clear();
}

log_context_t::log_context_t(system_t& battle)
    : system(&battle), iface(battle.presentation.get()), serial(logic::action_serial()) {}

void pending_wait_t::push(main_t& controller, driver::has_push_t& after) {
    if (!pending || !controller.iface)
        return;
    pending = false;
    driver::node_ptr wait = after.push(controller.iface->wait_time(seconds));
    controller.awaited.push_back(wait);
}

// ---- the run entries ----

namespace {

run_observer_t& run_observer() {
    static run_observer_t observer;
    return observer;
}

void begin_run(main_t& c) {
    c.right_armed = false;
    // Every command of the player starts with the per-command state of the battle reset.
    logic::reset_command_state(c.system);
}

void finish_run(main_t& c, act::order_list_t& orders, main_t::run_kind_t kind, const inputter::state_t* state,
                const run_record_t& run) {
    if (const run_observer_t& observer = run_observer())
        observer(run, orders);
    battle_globals().save_pending = true;
    if (c.iface)
        act::play_orders(*c.iface, orders);
    c.pointer_mode = kind;
    c.turn_step_state = 0;
    if (state)
        c.close_input(*state, false);
    c.system->boost(run_boost_seconds);
}

} // namespace

void set_run_observer_for_testing(run_observer_t observer) {
    run_observer() = std::move(observer);
}
QUILLON_HOOK("battle", "set_run_observer_for_testing", run_observer(), run_observer() = nullptr);

floor_skill_t& floor_skill_fake() {
    static floor_skill_t fake;
    return fake;
}

void set_floor_skill_for_testing(floor_skill_t skill) {
    floor_skill_fake() = std::move(skill);
}
QUILLON_HOOK("battle", "set_floor_skill_for_testing", floor_skill_fake(), floor_skill_fake() = nullptr);

int32_t run_floor_skill_of(unit::ltrap_t& trap, unit::player_unit_t& player, const uint8_t* skill_row,
                           bool fire, act::order_list_t& orders) {
    const int32_t result = floor_skill_fake()
                               ? floor_skill_fake()(orders, player, trap.id, trap.row, skill_row, fire)
                               : logic::run_floor_skill(orders, player, trap.id, trap.row, skill_row, fire);
    if (const run_observer_t& observer = run_observer())
        observer(run_record_t{"trap", trap.id, -1, uint8_t(fire), nullptr, result}, orders);
    return result;
}

void main_t::walk_step(act::order_list_t& orders, unit::unit_t& unit, uint8_t flag,
                       const inputter::state_t& state, int32_t direction) {
    begin_run(*this);
    orders = logic::run_player_walk(unit, flag != 0, direction);
    finish_run(*this, orders, run_walk, &state, {"walk", unit.id, direction, flag});
}

void main_t::act_step(act::order_list_t& orders, unit::unit_t& unit, uint8_t flag,
                      const inputter::state_t& state, logic::exec_request_t& request) {
    begin_run(*this);
    act::order_list_t computed = logic::run_player_command(unit, flag != 0, request);
    for (const logic::exec_request_t::presentation_hook_t& hook : request.presentation_hooks)
        if (hook)
            hook(computed);
    orders = std::move(computed);
    finish_run(*this, orders, run_request_kind, &state,
               {"request", unit.id, request.context_value, flag, &request});
}

void main_t::stand_step(act::order_list_t& orders, unit::unit_t& unit, uint8_t flag,
                        const inputter::state_t& state, int32_t direction, uint8_t still_flag) {
    begin_run(*this);
    orders = logic::run_player_stand(unit, flag != 0, direction, still_flag != 0);
    finish_run(*this, orders, run_stand, &state, {"stand", unit.id, direction, still_flag});
}

void main_t::run_npc_turn(act::order_list_t& orders, unit::unit_t& unit, uint8_t flag,
                          const inputter::state_t* state) {
    begin_run(*this);
    orders = logic::run_others_turn(unit, flag != 0);
    system->turn.further = true;
    finish_run(*this, orders, run_npc, state, {"npc", unit.id, -1, flag});
}

void main_t::run_normal_attack(act::order_list_t& orders, unit::unit_t& unit, uint8_t flag,
                               const inputter::state_t& state, uint8_t attack_flag) {
    (void)attack_flag;
    begin_run(*this);
    orders = logic::run_player_attack(unit, flag != 0);
    finish_run(*this, orders, run_attack, &state, {"attack", unit.id, -1, flag});
}

void main_t::walk_step(unit::unit_t& unit, uint8_t flag, const inputter::state_t& state, int32_t direction) {
    act::order_list_t orders;
    walk_step(orders, unit, flag, state, direction);
}

void main_t::attack_step(unit::unit_t& unit, uint8_t flag, const inputter::state_t& state) {
    act::order_list_t orders;
    run_normal_attack(orders, unit, flag, state, 0);
}

void main_t::run_act_step(unit::unit_t& unit, uint8_t flag, const inputter::state_t& state,
                          logic::exec_request_t& request) {
    act::order_list_t orders;
    act_step(orders, unit, flag, state, request);
}

void main_t::run_npc_turn(unit::unit_t& unit, uint8_t flag) {
    act::order_list_t orders;
    run_npc_turn(orders, unit, flag, nullptr);
}

} // namespace quillon::battle
