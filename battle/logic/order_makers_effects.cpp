#include "battle/logic/order_makers_effects.h"

#include "app/SoundCache.h"
#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/hit_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/act/suborders.h"
#include "battle/act/unit_orders.h"
#include "battle/logic/logic_helpers.h"
#include "battle/state/btGlobals.h"
#include "battle/state/battle_state.h"
#include "battle/unit/unit_t.h"

#include <algorithm>

namespace quillon::battle::logic {

namespace {

int32_t partner_id(const unit::unit_t* partner) {
    return partner ? partner->id : 0;
}

template <int N> void order_makers_effects_push_line(act::action_t& action, text_t text) {
    action.suborders.push_back(std::make_unique<act::show_log_t<N>>(action_serial(), std::move(text)));
}

std::vector<act::aura_value_t> modifiers_of(const unit::unit_t& unit) {
    std::vector<act::aura_value_t> out;
    for (const unit::modifier_t& m : unit.passive_95_modifiers())
        out.push_back({m.value, m.first, m.second});
    return out;
}

} // namespace

// ---- state-changing orders ----

std::shared_ptr<act::order_t> make_log(const unit::unit_t& unit, const unit::unit_t* partner,
                                       const text_t& text, double delay) {
    auto order = std::make_shared<act::log_t>();
    apply_subject_rule(*order, unit.id, partner_id(partner));
    order->serial = action_serial();
    order->text = text;
    order->delay = delay;
    return order;
}

std::shared_ptr<act::order_t> make_log_for_units(std::vector<int32_t> units, const text_t& text) {
    auto order = std::make_shared<act::log_t>();
    order->units = std::move(units);
    order->chain = false;
    order->wait_actor = false;
    order->serial = action_serial();
    order->text = text;
    return order;
}

std::shared_ptr<act::order_t> make_singly_od(const unit::unit_t& unit, int32_t effect_id, int32_t unit_id,
                                             const stratum::grid_rect& area, double delay) {
    auto order = std::make_shared<act::singly_od>();
    apply_subject_rule(*order, unit.id, 0);
    order->singly_id = effect_id;
    order->source_area = area;
    order->target_unit = unit_id;
    order->target_area = area;
    order->delay = delay;
    return order;
}

std::shared_ptr<act::order_t> make_change_hp(const unit::unit_t& unit, const unit::unit_t* partner,
                                             const Interface::gauge_change_t& change, bool pop,
                                             double delay) {
    auto order = std::make_shared<act::change_hp_t>();
    apply_subject_rule(*order, unit.id, partner_id(partner));
    order->target = unit.id;
    order->change = change;
    order->footer_flag = change.pinch ? 1 : 0;
    order->area = unit.area;
    order->is_pc = (unit.ally_flags() & 0x01) != 0;
    order->is_valet = (unit.ally_flags() & 0x02) != 0;
    order->pop = pop;
    order->delay = delay;
    return order;
}

std::shared_ptr<act::order_t> make_pop_hp(const unit::unit_t& unit, const unit::unit_t* partner,
                                          const Interface::gauge_change_t& change, bool flag, double delay) {
    auto order = std::make_shared<act::pop_hp_t>();
    apply_subject_rule(*order, unit.id, partner_id(partner));
    order->target = unit.id;
    order->change = change;
    order->area = unit.area;
    order->flag = flag;
    order->delay = delay;
    return order;
}

std::shared_ptr<act::order_t> make_se_speak(const unit::unit_t& unit, const unit::unit_t* partner,
                                            const std::string& sound, std::vector<sound::voice_t> voices) {
    auto order = std::make_shared<act::se_speak_t>();
    apply_subject_rule(*order, unit.id, partner_id(partner));
    order->target = unit.id;
    order->sound = basic_string_t<char>(sound.c_str());
    order->voices = std::move(voices);
    return order;
}

std::shared_ptr<act::pileup_t> make_pileup(const unit::unit_t& unit, const stratum::grid_rect& before,
                                           const stratum::grid_rect& after, int32_t facing) {
    auto pileup = std::make_shared<act::pileup_t>();
    fill_pre_unit(static_cast<act::detail::pre_unit_t&>(*pileup), unit);
    pileup->area = before;
    pileup->area_now = after;
    pileup->facing = facing;
    pileup->contact_ratio = 1.0;
    return pileup;
}

// ---- suborders appended to the act action ----

void push_suborder(act::action_t& action, std::unique_ptr<act::suborder_t> suborder) {
    if (suborder)
        action.suborders.push_back(std::move(suborder));
}

void push_front_suborder(act::action_t& action, std::unique_ptr<act::suborder_t> suborder) {
    if (suborder)
        action.suborders.insert(action.suborders.begin(), std::move(suborder));
}

void push_show_log0(act::action_t& action, text_t text) {
    order_makers_effects_push_line<0>(action, std::move(text));
}

void push_show_log5(act::action_t& action, text_t text) {
    order_makers_effects_push_line<5>(action, std::move(text));
}

void push_show_log6(act::action_t& action, text_t text) {
    order_makers_effects_push_line<6>(action, std::move(text));
}

void push_show_log7(act::action_t& action, text_t text) {
    order_makers_effects_push_line<7>(action, std::move(text));
}

void push_show_hp(act::action_t& action, const unit::unit_t& unit, double life, double max_life, bool pinch,
                  bool immediate) {
    auto hp = std::make_unique<act::show_hp_t>();
    hp->kind = uint8_t(unit.ally_flags() & 0x03);
    hp->unit = unit.id;
    hp->hp = std::min(life, max_life);
    hp->max = max_life;
    hp->footer_flag = pinch ? 1 : 0;
    hp->immediate = immediate;
    action.suborders.push_back(std::move(hp));
}

void push_touch_ladar(act::action_t& action, std::vector<int32_t> cells) {
    auto touch = std::make_unique<act::touch_ladar_so>();
    touch->cells = std::move(cells);
    action.suborders.push_back(std::move(touch));
}

void push_erase_actors(act::action_t& action, std::vector<int32_t> units) {
    auto erase = std::make_unique<act::erase_actors_t>();
    erase->units = std::move(units);
    action.suborders.push_back(std::move(erase));
}

void push_erase_actor(act::action_t& action, int32_t unit_id, std::shared_ptr<void> held, bool late,
                      int32_t dust_rounds) {
    auto erase = std::make_unique<act::erase_actors_t>();
    erase->units = {unit_id};
    erase->held = std::move(held);
    erase->late = late;
    erase->dust_rounds = dust_rounds;
    action.suborders.push_back(std::move(erase));
}

void push_shake(act::action_t& action, double amplitude, double duration, bool late, double lead) {
    action.suborders.push_back(std::make_unique<act::shake_so>(amplitude, duration, late, lead));
}

void push_update_marker(act::action_t& action, uint32_t markers, bool all_first) {
    auto update = std::make_unique<act::update_marker_t>();
    update->markers = markers;
    update->all_first = all_first;
    action.suborders.push_back(std::move(update));
}

void push_actor_condition(act::action_t& action, int32_t unit_id, std::vector<int32_t> conditions,
                          std::vector<act::aura_value_t> changes, bool final) {
    auto icons = std::make_unique<act::actor_condition_so>();
    icons->unit = unit_id;
    icons->conditions = std::move(conditions);
    icons->changes = std::move(changes);
    icons->final = final;
    icons->middle = false;
    action.suborders.push_back(std::move(icons));
}

void push_discard_object4(act::action_t& action, std::shared_ptr<void> object) {
    action.suborders.push_back(std::make_unique<act::discard_object_t<4>>(std::move(object)));
}

void make_show_hide_so(act::action_t& action, std::vector<std::pair<int32_t, std::weak_ptr<void>>> units,
                       bool first, bool second, int32_t style) {
    auto shows = std::make_unique<act::shows_so<3>>();
    shows->entries = std::move(units);
    shows->first = first;
    shows->second = second;
    shows->style = style;
    action.suborders.push_back(std::move(shows));
}

// ---- plain suborders ----

std::unique_ptr<act::suborder_t> make_discard_object2(std::shared_ptr<void> object) {
    return std::make_unique<act::discard_object_t<2>>(std::move(object));
}

std::unique_ptr<act::suborder_t> make_discard_object3(std::shared_ptr<void> object) {
    return std::make_unique<act::discard_object_t<3>>(std::move(object));
}

std::unique_ptr<act::suborder_t> make_show_consumed(int32_t unit_id) {
    auto consumed = std::make_unique<act::show_consumed_t>();
    consumed->unit = unit_id;
    return consumed;
}

std::unique_ptr<act::suborder_t> make_hide_marker(int32_t unit_id, const std::shared_ptr<void>& handle) {
    auto hide = std::make_unique<act::hide_marker_t>();
    hide->unit = unit_id;
    hide->handle = handle;
    return hide;
}

std::unique_ptr<act::suborder_t> make_scope_so(int32_t kind, const std::shared_ptr<void>& holder,
                                               bool visible) {
    auto scope = std::make_unique<act::scope_so>();
    scope->kind = kind;
    scope->holder = holder;
    scope->visible = visible;
    return scope;
}

std::unique_ptr<act::suborder_t> make_flash_unit(const unit::unit_t& unit) {
    return std::make_unique<act::flash_unit_so>(act::unit_area_t{unit.id, unit.area});
}

std::unique_ptr<act::combine_t> make_combine(int32_t unit_a, int32_t argument_a, int32_t facing1,
                                             int32_t facing2, int32_t unit_b, int32_t argument_b,
                                             std::shared_ptr<void> held) {
    auto combine = std::make_unique<act::combine_t>();
    combine->unit_a = unit_a;
    combine->argument_a = argument_a;
    combine->facing1 = facing1;
    combine->facing2 = facing2;
    combine->unit_b = unit_b;
    combine->argument_b = argument_b;
    combine->held = std::move(held);
    return combine;
}

std::unique_ptr<act::add_actor_t> make_add_actor(const unit::unit_t& unit, double life, double max_life,
                                                 std::vector<int32_t> conditions,
                                                 std::vector<act::aura_value_t> changes, int32_t kind,
                                                 bool flag, std::shared_ptr<void> handle) {
    auto add = std::make_unique<act::add_actor_t>();
    std::shared_ptr<unit::object_t> owner = const_cast<unit::unit_t&>(unit).shared_object();
    add->placement.unit = owner;
    add->placement.cell = unit.area.low;
    add->placement.facing = unit.dir;
    add->unit = unit.id;
    add->hp = life;
    add->max_hp = max_life;
    add->conditions = std::move(conditions);
    add->changes = std::move(changes);
    add->kind = kind;
    add->flag = flag;
    add->battle_unit = std::move(owner);
    if (handle)
        add->release.push_back(std::move(handle));
    return add;
}

// ---- condition refresh and scope flush ----

void present_condition_changes(battle_state_t& state, act::action_t& action) {
    unit::reset_append_conditions();
    for (auto& [id, u] : state.units) {
        if (!u)
            continue;
        u->invalidate_caches();
        push_actor_condition(action, u->id, u->passive_condition_ids(), modifiers_of(*u), false);
    }
}

void flush_scoped_view(pending_view_t&& scoped, order_list_t& orders, const std::vector<int32_t>& units,
                       bool inside, int32_t new_mode, bool force) {
    // The unit flush places every order on its unit; a scope's orders carry the scope's units instead.
    const size_t first = orders.size();
    flush_pending_view_of(orders, 0, scoped, inside, new_mode, force);
    for (size_t i = first; i < orders.size(); ++i)
        if (auto* order = dynamic_cast<act::toppable_t*>(orders[i].get())) {
            order->unit = 0;
            order->units = units;
        }
}

} // namespace quillon::battle::logic
