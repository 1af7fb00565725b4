#include "battle/logic/actions/valet_placement.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/interface/interface_t.h"
#include "battle/logic/defeat_records.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/floor_states.h"
#include "battle/logic/logic_helpers.h"
#include "battle/logic/members.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/weighted_pick.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/state/battle_state.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/ConditionMaps.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "qlib/HookRegistry.h"

#include <utility>

namespace quillon::battle::logic {

namespace {

constexpr int32_t text_arrived = 88, text_arrived_by = 238, text_sent = 243, text_withdrawn = 233,
                  text_enemy_left = 234;
constexpr int32_t arrival_effect = 35, departure_effect = 31;
constexpr int32_t valet_placement_hug_condition = 0x24000007, lent_condition = 0x2400002B;

valet_maker_t& valet_placement_maker() {
    static valet_maker_t m;
    return m;
}

text_t valet_placement_as_text(const std::u16string& s) {
    return text_t(s.c_str(), int32_t(s.size()));
}

// The panel values of a valet: its row id, stored level, life, maximum life, order key and panel flag.
template <class Panel> void fill_panel(Panel& panel, unit::unit_t& u) {
    panel.key = u.current_row_id();
    panel.hp = u.life();
    panel.max_hp = u.max_life();
    if (auto* valet = dynamic_cast<unit::valet_unit_t*>(&u)) {
        panel.level = valet->stored_record().level;
        panel.order = {int32_t(valet->order_key), valet->panel_flag};
    } else {
        panel.level = u.level();
    }
}

// The battle's own valet: called like the scripts' valets (near the area's corner, or on the cell) and kept
// out of sight while the hide cell lives.
std::shared_ptr<unit::unit_t> battle_valet(battle_state_t& system, const valet_spawn_request_t& request) {
    valet_request_t call;
    // The valet keeps what brought it (a summoning skill's id) as its key.
    call.carried = request.source_id;
    stratum::grid_point origin = stratum::unset_point;
    if (request.position) {
        origin = request.position->low;
        call.origin = &origin;
    }
    if (request.cell)
        call.cell = *request.cell;
    call.hold = request.hide_cell;
    return system.makers().call_valet(request.unit_id, call).unit;
}

} // namespace

void set_valet_maker_for_testing(valet_maker_t m) {
    valet_placement_maker() = std::move(m);
}
QUILLON_HOOK("battle", "set_valet_maker_for_testing",
             valet_placement_maker().can_add || valet_placement_maker().add,
             valet_placement_maker() = valet_maker_t());

spawned_valet_t spawn_valet(int32_t unit_id, int32_t source_id, const stratum::grid_rect* position,
                            const stratum::grid_point* cell, battle_state_t& system, int32_t text_id) {
    const valet_maker_t& installed = valet_placement_maker();
    const bool own = !installed.can_add || !installed.add;
    if (unit_id == 0 || !(own ? can_call_valet(system, unit_id) : installed.can_add(system, unit_id)))
        return {};
    valet_spawn_request_t request;
    request.unit_id = unit_id;
    request.source_id = source_id;
    if (position)
        request.position = *position;
    else if (std::shared_ptr<unit::unit_t> anchor = first_member(system, true))
        request.position = anchor->area;
    if (cell)
        request.cell = *cell;
    request.hide_cell = std::make_shared<int32_t>(0);
    request.plain = text_id == 1;
    std::shared_ptr<unit::unit_t> unit = own ? battle_valet(system, request) : installed.add(system, request);
    if (!unit)
        return {};
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(unit.get()))
        if (std::shared_ptr<ai_t> ai = npc->get_ai()) {
            for (size_t flag = 0; flag < 4; ++flag)
                ai->turn_flags[flag] = true;
            ai->turn_flags[7] = true;
        }
    queue_moved_unit(unit);
    return {request.hide_cell, unit};
}

std::u16string valet_arrival_text(int32_t kind, const unit::unit_t& unit, int32_t text_id) {
    const bool named = (kind == 1 && text_id != 0 && text_id != 1) || kind == 2;
    btText::message_t line = btText::expand(named ? (kind == 2 ? text_sent : text_arrived_by) : text_arrived);
    if (named) {
        line.put_str(btText::name(text_id));
    }
    unit::unit_name_with_color(line, unit);
    return line.text;
}

std::shared_ptr<unit::unit_t>
add_valet_to_action(battle_state_t& system, act::action_t& act, fighters_t& fighters,
                    std::vector<std::unique_ptr<fighter_t>>& made, int32_t unit_id, int32_t source_id,
                    const stratum::grid_rect* position, const stratum::grid_point* cell, int32_t kind,
                    int32_t text_id, fighter_t** out) {
    spawned_valet_t spawned = spawn_valet(unit_id, source_id, position, cell, system, text_id);
    if (!spawned.unit)
        return nullptr;
    made.push_back(std::make_unique<fighter_t>(spawned.unit));
    fighters.push_back(made.back().get());
    if (out)
        *out = made.back().get();
    act.suborders.push_back(std::make_unique<act::discard_object_t<3>>(spawned.hide_cell));
    auto panel = std::make_unique<act::add_valet_cockpit_so>();
    panel->unit = spawned.unit->id;
    fill_panel(*panel, *spawned.unit);
    act.suborders.push_back(std::move(panel));
    const std::u16string line = valet_arrival_text(kind, *spawned.unit, text_id);
    if (!line.empty())
        push_show_log3(act, valet_placement_as_text(line));
    return spawned.unit;
}

std::shared_ptr<unit::unit_t> place_valet(battle_state_t& system, order_list_t& orders, int32_t unit_id,
                                          int32_t source_id, const stratum::grid_point* cell, int32_t text_id,
                                          const act::order_t* preceding) {
    spawned_valet_t spawned = spawn_valet(unit_id, source_id, nullptr, cell, system, text_id);
    if (!spawned.unit)
        return nullptr;
    unit::unit_t& u = *spawned.unit;
    auto effect = std::make_shared<act::singly_od>();
    effect->singly_id = arrival_effect;
    effect->source_area = u.area;
    effect->target_unit = u.id;
    effect->target_area = u.area;
    auto panel = std::make_shared<act::add_valet_cockpit_t>();
    panel->valet = u.id;
    fill_panel(*panel, u);
    const auto* after = dynamic_cast<const act::toppable_t*>(preceding);
    if (!after) {
        auto discard = std::make_shared<act::discard_t>();
        discard->objects.push_back(spawned.hide_cell);
        orders.push_back(std::move(discard));
        orders.push_back(std::move(effect));
        orders.push_back(std::move(panel));
    } else {
        orders.push_back(make_discard(u, spawned.hide_cell));
        // Both wait for the preceding order's unit and start as soon as it lets them.
        for (act::toppable_t* linked :
             {static_cast<act::toppable_t*>(effect.get()), static_cast<act::toppable_t*>(panel.get())}) {
            linked->unit = after->unit;
            linked->chain = true;
            linked->wait_actor = false;
        }
        orders.push_back(std::move(effect));
        orders.push_back(std::move(panel));
    }
    const std::u16string line = valet_arrival_text(2, u, text_id);
    if (!line.empty())
        orders.push_back(make_plain_log(valet_placement_as_text(line)));
    return spawned.unit;
}

std::shared_ptr<unit::unit_t> place_random_valet(battle_state_t& system, order_list_t& orders,
                                                 const valet_change_record_t& change,
                                                 const act::order_t* preceding) {
    const std::vector<data::unit_candidate_t> candidates =
        list_entries_except(change.set_id, change.excluded);
    if (candidates.empty())
        return nullptr;
    weighted_table_t table;
    double total = 0.0;
    for (const data::unit_candidate_t& c : candidates) {
        table.push_back({c.weight, c.row.id()});
        total += c.weight;
    }
    // The draw uses a copy; the stored generator moves one step whatever is drawn.
    Xorshift::xorshift_t<32>& stored = effect_stream(valet_seed);
    Xorshift::xorshift_t<32> copy = stored;
    stored.next();
    const std::optional<int32_t> picked = pick_weighted(copy, table, total);
    if (!picked)
        return nullptr;
    store_unit_progress(*picked, change.growth);
    std::shared_ptr<unit::unit_t> valet =
        place_valet(system, orders, *picked, change.excluded, &change.cell, change.set_id, preceding);
    if (valet)
        if (std::optional<info::conditioninf_t> row = info::condition_row(lent_condition))
            valet->add_condition_passives(row->data(), 0x7fff);
    return valet;
}

void withdraw_valets(battle_state_t& system, act::action_t& act,
                     std::vector<std::shared_ptr<unit::unit_t>>& units, bool quiet) {
    for (std::shared_ptr<unit::unit_t>& unit : units) {
        if (!unit)
            continue;
        act::subject_t* subject = &subject_in(act, *unit);
        if (subject->count_a == 1)
            continue;
        if (subject->count_a == 0)
            subject->count_a = 2;
        if (unit::in_hug(*unit)) {
            const data::condition_change_t change =
                data::remove_conditions_of_source(unit->conditions_mutable(), valet_placement_hug_condition);
            if (change.changed)
                present_condition_change(act, *unit, change.before,
                                         data::condition_ids_sorted(unit->conditions()), {}, 1);
        }
        (void)unit->clear_conditions();
        subject->capture = 3;
        system.units.erase(unit->id);
        drop_passive_134_condition(*unit);
        unit->set_life(0.0, false);
        if (unit->state && unit->state != &system)
            unit->state->units.erase(unit->id);
        if (!quiet) {
            btText::message_t line = btText::expand(text_withdrawn);
            unit::unit_name_with_color(line, *unit);
            if (!line.text.empty())
                push_show_log3(act, valet_placement_as_text(line.text));
        }
        hide_chain_units(act, *unit);
        unit.reset();
    }
}

namespace {

// The steps both departures share: off the unit map with life 0, the hugs let go and the actor shown, the
// line and the departure effect.
void depart(order_list_t& orders, unit::unit_t& unit, subject_slot_t context, int32_t text) {
    unit.set_life(0.0, false);
    if (unit.state)
        unit.state->units.erase(unit.id);
    subject_slot_t subject = context;
    reveal_chain_units(unit, orders, subject);
    btText::message_t line = btText::expand(text);
    unit::unit_name_with_color(line, unit);
    if (!line.text.empty())
        orders.push_back(make_unit_log(unit, valet_placement_as_text(line.text)));
    auto effect = std::make_shared<act::singly_od>();
    effect->singly_id = departure_effect;
    effect->source_area = unit.area;
    effect->target_unit = unit.id;
    effect->target_area = unit.area;
    orders.push_back(std::move(effect));
}

} // namespace

bool valet_departure_orders(order_list_t& orders, unit::unit_t& unit, subject_slot_t context) {
    drop_passive_134_condition(unit);
    depart(orders, unit, context, text_withdrawn);
    subject_slot_t subject = context;
    present_dead_to_hide(orders, unit, subject, 3);
    if (unit.state)
        show_dark(*unit.state, orders, context, false);
    return true;
}

bool enemy_departure_orders(order_list_t& orders, unit::unit_t& unit, subject_slot_t context) {
    depart(orders, unit, context, text_enemy_left);
    subject_slot_t subject = context;
    present_unit_removal(orders, nullptr, unit, 3, subject, 3, true);
    if (unit.state)
        show_dark(*unit.state, orders, context, false);
    return true;
}

void valets_depart(order_list_t& orders, const std::vector<std::shared_ptr<unit::unit_t>>& valets,
                   subject_slot_t context) {
    for (const std::shared_ptr<unit::unit_t>& valet : valets) {
        if (!valet)
            continue;
        if (unit::in_hug(*valet)) {
            const data::condition_change_t change =
                data::remove_conditions_of_source(valet->conditions_mutable(), valet_placement_hug_condition);
            if (change.changed)
                bind_unit_presenters(orders, *valet, change.before,
                                     data::condition_ids_sorted(valet->conditions()), nullptr);
        }
        valet_departure_orders(orders, *valet, context);
    }
}

void drop_passive_134_condition(unit::unit_t& unit) {
    if (!unit.has_passive(134))
        return;
    data::condition_map_t& list = unit.conditions_mutable();
    for (auto it = list.begin(); it != list.end();)
        it = it->second.source == lent_condition || it->first == lent_condition ? list.erase(it)
                                                                                : std::next(it);
}

} // namespace quillon::battle::logic
