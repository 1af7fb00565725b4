#include "battle/logic/unit_division.h"

#include "battle/act/act_services.h"
#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/act/hit_suborders.h"
#include "battle/act/suborders.h"
#include "battle/act/unit_orders.h"
#include "battle/logic/btEnemySpawn.h"
#include "battle/logic/defeat.h"
#include "battle/logic/defeat_presenters.h"
#include "battle/logic/defeat_records.h"
#include "battle/logic/effect_action.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/logic_helpers.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/spiral.h"
#include "battle/logic/unit_placement.h"
#include "battle/state/btText.h"
#include "battle/stratum/grid_distance.h"
#include "battle/state/battle_state.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/MasterRows.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "qlib/HookRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

namespace quillon::battle::logic {

namespace {

constexpr int32_t unset_fate = int32_t(0x80000000u);
constexpr int32_t text_divided = 108;
constexpr int32_t text_split = 158;
constexpr int32_t text_transformed = 165;
constexpr int32_t trap_type = 4;

unit_spawner_t& testing_spawner() {
    static unit_spawner_t spawner;
    return spawner;
}

divided_presenter_t& installed_divided_presenter() {
    static divided_presenter_t presenter;
    return presenter;
}

const char16_t* unit_division_side_colour(const unit::unit_t& unit) {
    return unit.ally_flags() != 0 ? btText::colour_friend : btText::colour_foe;
}

text_t coloured_line(int32_t text_id, const unit::unit_t& unit) {
    btText::message_t line = btText::expand(text_id);
    line.put_unit_coloured(unit.current_row_id(), unit_division_side_colour(unit));
    return text_t(line.text.c_str(), int32_t(line.text.size()));
}

int32_t size_word(const uint8_t* row) {
    return row ? info::unitinf_t(row).i32(16) : 1;
}

// The victim's area while new units are placed: (0, 0, size, size), so that its own cells do not block the
// search. It is put back on every exit.
class area_lift_t {
  public:
    explicit area_lift_t(unit::unit_t& unit) : unit_(unit), saved_(unit.area) {
        unit.area = {{0, 0}, {unit.size, unit.size}};
    }
    ~area_lift_t() { restore(); }
    area_lift_t(const area_lift_t&) = delete;
    area_lift_t& operator=(const area_lift_t&) = delete;
    void restore() { unit_.area = saved_; }
    const stratum::grid_rect& saved() const { return saved_; }

  private:
    unit::unit_t& unit_;
    stratum::grid_rect saved_;
};

// One follow-up: its victim, subject, action, search direction and hold token.
struct follow_up_t {
    act::action_t& action;
    act::unit_t& subject;
    unit::unit_t& victim;
    battle_state_t& state;
    int32_t direction;
    std::shared_ptr<int32_t> hold = std::make_shared<int32_t>(0);
    bool made_any = false;

    std::optional<stratum::grid_point> search(const info::unitinf_t& row, stratum::grid_point start) const {
        entry_test_t test;
        test.row_id = row.id();
        test.size = row.i32(16);
        test.mode = row.type();
        const free_cell_t found = best_spiral_cell(state, start, direction, test, 0, nullptr);
        if (!found.found)
            return std::nullopt;
        return stratum::grid_point{found.x, found.y};
    }

    std::shared_ptr<unit::unit_t> create(const info::unitinf_t& row, stratum::grid_point start) {
        const std::optional<stratum::grid_point> cell = search(row, start);
        if (!cell)
            return nullptr;
        spawn_request_t request;
        request.row = row.data();
        request.cell = *cell;
        request.facing = victim.dir;
        request.level = victim.level();
        request.special = (victim.enemy_flags() & 0x02) != 0;
        request.bit_4 = (victim.enemy_flags() & 0x04) != 0;
        request.hold = hold;
        std::shared_ptr<unit::unit_t> made = spawn_unit(state, request);
        if (!made)
            return nullptr;
        if (&made->conditions() != &victim.conditions())
            made->copy_conditions_from(victim);
        const auto* hit_source = dynamic_cast<const act::subject_t*>(&subject);
        const int32_t hit = hit_source ? hit_source->count_a : 0;
        subject_in(action, *made).count_a = hit;
        if (!made->conditions().empty()) {
            const std::vector<int32_t> ids = data::condition_ids_sorted(made->conditions());
            present_condition_change(action, *made, {}, ids, ids, 0);
        }
        queue_moved_unit(made);
        made_any = true;
        return made;
    }

    // The victim leaves through the engine's dead-or-alive step.
    void finish() const {
        if (made_any)
            subject.fate = unset_fate;
    }

    void erase_victim(bool with_dust_rounds) {
        auto erase = std::make_unique<act::erase_actors_t>();
        erase->units.push_back(victim.id);
        erase->held = hold;
        erase->late = true;
        erase->dust_rounds = with_dust_rounds ? size_word(victim.current_row()) : 0;
        action.suborders.push_back(std::move(erase));
    }

    void shake(int32_t size) {
        const double amplitude = std::clamp(double(size) - 2.0, 0.0, 1.0) * 0.5 + 0.5;
        action.suborders.push_back(std::make_unique<act::shake_so>(amplitude, amplitude, true, 0.0));
    }
};

follow_up_t begin(act::action_t& action, act::unit_t& subject, fighter_t& victim) {
    return follow_up_t{action, subject, *victim.unit_ptr, *victim.unit_ptr->state,
                       (victim.unit_ptr->dir + 4) % 8};
}

bool has_state(const fighter_t& victim) {
    return victim.unit_ptr && victim.unit_ptr->state;
}

double maximum_for(const unit::unit_t& unit) {
    const uint8_t* row = unit.current_row();
    return row && (row[69] & 0x40) ? 1.0 : unit.max_life();
}

void show_hp(act::action_t& action, const unit::unit_t& unit) {
    auto hp = std::make_unique<act::show_hp_t>();
    hp->kind = uint8_t((unit.ally_flags() & 0x01) ? 1 : (unit.ally_flags() & 0x02) ? 2 : 0);
    hp->unit = unit.id;
    hp->hp = unit.life_clamped();
    hp->max = unit.max_life();
    hp->footer_flag = unit.in_pinch_flag();
    hp->immediate = true;
    action.suborders.push_back(std::move(hp));
}

// ---- reservations ----

// Releases the reservations (of the owners, or all): floor objects of a kind-2 booking go, a kind-3 booking
// puts its unit back; the entries are removed.
void release_in_action(battle_state_t& state, act::action_t& action, const std::set<int32_t>* owners) {
    auto& reservations = data::dung2().reservations;
    for (auto it = reservations.begin(); it != reservations.end();) {
        data::reserve_t<0>* record = it->second.get();
        if (record && owners && !owners->count(record->a)) {
            ++it;
            continue;
        }
        if (record && record->kind == 2) {
            const removed_objects_t removed =
                remove_floor_objects_of_row(state, static_cast<data::reserve_t<2>*>(record)->d);
            if (removed.removed) {
                auto erase = std::make_unique<act::erase_actors_t>();
                erase->units.assign(removed.ids.begin(), removed.ids.end());
                action.suborders.push_back(std::move(erase));
            }
        } else if (record && record->kind == 3) {
            reenter_actor(state, *static_cast<data::reserve_t<3>*>(record), action);
        }
        it = reservations.erase(it);
    }
}

void release_as_orders(battle_state_t& state, order_list_t& orders, const unit::unit_t* owner) {
    auto& reservations = data::dung2().reservations;
    std::weak_ptr<unit::unit_t> by;
    if (owner)
        by = std::dynamic_pointer_cast<unit::unit_t>(const_cast<unit::unit_t*>(owner)->shared_object());
    for (auto it = reservations.begin(); it != reservations.end();) {
        data::reserve_t<0>* record = it->second.get();
        if (record && owner && record->a != owner->id) {
            ++it;
            continue;
        }
        if (record)
            carry_out_reservation(state, orders, *record, by);
        it = reservations.erase(it);
    }
}

std::vector<std::shared_ptr<unit::unit_t>> hostile_units(battle_state_t& state) {
    std::vector<std::shared_ptr<unit::unit_t>> out;
    for (const auto& [id, unit] : state.units) {
        (void)id;
        if (unit && unit->enemy_flags() != 0)
            out.push_back(unit);
    }
    return out;
}

} // namespace

void set_unit_spawner_for_testing(unit_spawner_t spawner) {
    testing_spawner() = std::move(spawner);
}
QUILLON_HOOK("battle", "set_unit_spawner_for_testing", testing_spawner(), testing_spawner() = nullptr);

std::shared_ptr<unit::unit_t> spawn_unit(battle_state_t& state, const spawn_request_t& request) {
    if (!request.row)
        return nullptr;
    if (const unit_spawner_t& spawner = testing_spawner())
        return spawner(state, request);
    enemy_request_t enemy;
    enemy.level_rule = request.level_rule;
    enemy.level = request.level;
    enemy.variant_a = request.special;
    enemy.no_actor = request.no_actor;
    enemy.hold = request.hold;
    enemy.show = request.hide_at_once;
    const made_unit_t made =
        add_enemy(state, info::unitinf_t(request.row), request.cell, request.facing, enemy);
    if (made.unit && request.bit_4)
        made.unit->type |= 0x400u;
    return made.unit;
}

void set_divided_presenter(divided_presenter_t presenter) {
    installed_divided_presenter() = std::move(presenter);
}
QUILLON_HOOK("battle", "set_divided_presenter", installed_divided_presenter(),
             installed_divided_presenter() = nullptr);

void transform_victim(act::action_t& action, act::unit_t& subject, fighter_t& victim) {
    if (!has_state(victim) || victim.transform_to == 0)
        return;
    const std::optional<info::unitinf_t> row = info::unit_row(victim.transform_to);
    if (!row)
        return;
    follow_up_t f = begin(action, subject, victim);
    const double v = std::max(f.victim.life_clamped(), 1.0);
    std::shared_ptr<unit::unit_t> made;
    {
        area_lift_t lift(f.victim);
        made = f.create(*row, lift.saved().low);
        if (made) {
            made->set_life(v, maximum_for(*made) <= v);
            show_hp(action, *made);
        }
    }
    if (!made)
        return;
    f.finish();
    f.erase_victim(true);
    push_show_log4(action, coloured_line(text_transformed, *made));
}

void split_victim(act::action_t& action, act::unit_t& subject, fighter_t& victim) {
    if (!has_state(victim) || !victim.call)
        return;
    follow_up_t f = begin(action, subject, victim);
    const double v = std::max(std::floor((std::max(f.victim.life_clamped(), 1.0) + 1.0) / 2.0), 1.0);
    int32_t largest = 0;
    {
        area_lift_t lift(f.victim);
        for (const int32_t id : victim.call->rows) {
            const std::optional<info::unitinf_t> row = info::unit_row(id);
            if (!row)
                continue;
            std::shared_ptr<unit::unit_t> made = f.create(*row, lift.saved().low);
            if (!made)
                continue;
            largest = std::max(largest, row->i32(16));
            made->set_life(v, maximum_for(*made) <= v);
            show_hp(action, *made);
        }
    }
    if (!f.made_any)
        return;
    f.finish();
    f.erase_victim(false);
    push_show_log4(action, coloured_line(text_split, f.victim));
    if (largest > 1) {
        f.shake(largest);
        action.suborders.push_back(std::make_unique<act::sound_so>("sc165", 1.0f, true));
    }
}

void divide_victim(act::action_t& action, act::unit_t& subject, fighter_t& victim) {
    if (!has_state(victim) || !victim.split)
        return;
    const fighter_t::spawn_record_t& plan = *victim.split;
    follow_up_t f = begin(action, subject, victim);
    const int32_t z = size_word(f.victim.current_row());
    {
        area_lift_t lift(f.victim);
        const stratum::grid_rect former = lift.saved();
        stratum::grid_point anchor = former.low;
        std::optional<info::unitinf_t> first;
        if (!plan.rows.empty())
            first = info::unit_row(plan.rows.front());
        if (first && first->i32(16) < z) {
            const int32_t s = first->i32(16);
            const stratum::grid_rect& acting = action.user.area;
            std::optional<std::tuple<int32_t, int32_t, int32_t>> best;
            for (int32_t y = former.low.y; y <= former.low.y + z - s; ++y)
                for (int32_t x = former.low.x; x <= former.low.x + z - s; ++x) {
                    const std::optional<stratum::grid_point> found = f.search(*first, {x, y});
                    if (!found)
                        continue;
                    const auto key = std::make_tuple(stratum::chebyshev_to_rect(found->x, found->y, former),
                                                     stratum::chebyshev_to_rect(found->x, found->y, acting),
                                                     stratum::manhattan_to_rect(found->x, found->y, acting));
                    if (!best || key < *best) {
                        best = key;
                        anchor = {x, y};
                    }
                }
        }
        bool shifted = false;
        for (const int32_t id : plan.rows) {
            const std::optional<info::unitinf_t> row = info::unit_row(id);
            if (!row)
                continue;
            std::shared_ptr<unit::unit_t> made = f.create(*row, anchor);
            if (!made)
                continue;
            if (plan.ratio < 1.0) {
                const double top = made->max_life();
                double life = std::max(1.0, top * plan.ratio);
                if (life >= 99999.0)
                    life = top;
                made->set_life(life, false);
            }
            const int32_t k = row->i32(16);
            if (!shifted && k > 1) {
                const stratum::grid_point step = stratum::direction_offset(f.direction);
                anchor = {anchor.x + step.x * (k - 1), anchor.y + step.y * (k - 1)};
            }
            shifted = true;
        }
    }
    if (!f.made_any)
        return;
    f.finish();
    if (const divided_presenter_t& presenter = installed_divided_presenter())
        presenter(action, f.victim, f.hold);
    f.erase_victim(false);
    push_show_log4(action, coloured_line(text_divided, f.victim));
    if (z > 1)
        f.shake(z);
    const int32_t sound = plan.passive ? info::passiveinf_t(plan.passive).i32(20) : 0;
    if (sound != 0) {
        char name[16];
        std::snprintf(name, sizeof name, "sc%03d", sound);
        const float volume = float(std::clamp((double(z) - 1.0) * 0.5, 0.0, 1.0) * 0.25 + 0.75);
        action.suborders.push_back(std::make_unique<act::sound_so>(name, volume, true));
    }
}

void carry_out_reservation(battle_state_t& state, order_list_t& orders, data::reserve_t<0>& reservation,
                           const std::weak_ptr<unit::unit_t>& by) {
    if (reservation.kind == 2) {
        remove_floor_objects_with_actors(static_cast<data::reserve_t<2>&>(reservation).d, orders, state, by);
    } else if (reservation.kind == 3) {
        const auto& booking = static_cast<data::reserve_t<3>&>(reservation);
        reenter_unit_with_move(state, orders, {booking.a, {booking.d, booking.e}}, nullptr, by);
    }
}

bool living_hostile_bit1_exists(battle_state_t& state) {
    for (const auto& [id, unit] : state.units) {
        (void)id;
        if (unit && (unit->enemy_flags() & 0x02) && unit->life() >= 1.0)
            return true;
    }
    return false;
}

std::vector<int32_t> remove_floor_traps(battle_state_t& state) {
    std::vector<int32_t> ids;
    auto& entries = state.lowers.entries;
    const auto kept = std::stable_partition(entries.begin(), entries.end(), [&](const lowers_t::entry_t& e) {
        const bool trap =
            e.second && e.second->origin_row && info::unitinf_t(e.second->origin_row).type() == trap_type;
        return !trap;
    });
    for (auto it = kept; it != entries.end(); ++it)
        ids.push_back(it->second->id);
    entries.erase(kept, entries.end());
    if (!ids.empty())
        state.lowers.bump_revision();
    return ids;
}

void remove_floor_traps_orders(order_list_t& orders, battle_state_t& state) {
    for (const int32_t id : remove_floor_traps(state)) {
        std::shared_ptr<act::del_unit_actor_t> order = act::make_del_unit_actor(id);
        order->chain = false;
        order->wait_actor = true;
        order->delay = 0.0;
        orders.push_back(std::move(order));
    }
}

void departure_step(act::action_t& action, unit::unit_t& acting, const std::set<int32_t>& departed,
                    const departure_death_t& on_death) {
    if (!acting.state)
        return;
    battle_state_t& state = *acting.state;
    if (living_hostile_bit1_exists(state)) {
        release_in_action(state, action, &departed);
        return;
    }
    release_in_action(state, action, nullptr);
    const std::vector<int32_t> traps = remove_floor_traps(state);
    if (!traps.empty()) {
        auto erase = std::make_unique<act::erase_actors_t>();
        erase->units.assign(traps.begin(), traps.end());
        action.suborders.push_back(std::move(erase));
    }
    for (const std::shared_ptr<unit::unit_t>& enemy : hostile_units(state)) {
        act::subject_t& subject = subject_in(action, *enemy);
        subject.fate = unset_fate;
        action.suborders.push_back(
            std::make_unique<act::dead_to_hide_like_so>(enemy->id, enemy->current_row_id(), true));
        if (on_death)
            on_death(action, subject_in(action, *enemy), &acting, *enemy);
        // The callback settles a unit that leaves without dying with no rewards, so what the enemy still
        // holds is left on the floor here.
        drop_held_items(*enemy, item_drop_in_action(action));
    }
}

void dead_to_hide(order_list_t& orders, unit::unit_t& dead, double time, const unit::unit_t* subject) {
    if (!dead.state)
        return;
    battle_state_t& state = *dead.state;
    if (living_hostile_bit1_exists(state)) {
        release_as_orders(state, orders, &dead);
        return;
    }
    release_as_orders(state, orders, nullptr);
    remove_floor_traps_orders(orders, state);
    for (const std::shared_ptr<unit::unit_t>& enemy : hostile_units(state)) {
        state.units.erase(enemy->id);
        auto order = std::make_shared<act::dead_to_hide_like_t>();
        order->target = enemy->id;
        order->row_id = enemy->current_row_id();
        order->unread = true;
        order->delay = time;
        if (subject) {
            order->unit = 0;
            order->units = {enemy->id, subject->id};
        } else {
            order->unit = enemy->id;
        }
        orders.push_back(std::move(order));
        drop_held_items(*enemy, item_drop_as_order(orders));
    }
}

void massacre_enemies(order_list_t& out, battle_state_t& state) {
    order_list_t orders;
    remove_floor_traps_orders(orders, state);
    std::shared_ptr<unit::unit_t> player = state.player();
    for (const bool special : {false, true}) {
        for (;;) {
            std::shared_ptr<unit::unit_t> enemy;
            for (const auto& [id, unit] : state.units) {
                (void)id;
                if (dynamic_cast<unit::enemy_unit_t*>(unit.get()) &&
                    ((unit->enemy_flags() & 0x02) != 0) == special) {
                    enemy = unit;
                    break;
                }
            }
            if (!enemy)
                break;
            state.units.erase(enemy->id);
            auto anime = std::make_shared<act::dead_anime_t>();
            anime->target = enemy->id;
            anime->chain = false;
            anime->wait_actor = true;
            anime->delay = 0.0;
            orders.push_back(std::move(anime));
            subject_slot_t slot = nullptr;
            reveal_chain_units(*enemy, orders, slot);
            present_unit_removal(orders, player.get(), *enemy, special ? 0 : 6, slot, 0, false);
        }
    }
    out = std::move(orders);
}

void run_reservations_of(battle_state_t& state, const std::set<int32_t>& owners, act::action_t& action) {
    release_in_action(state, action, &owners);
}

void run_all_reservations(battle_state_t& state, act::action_t& action) {
    release_in_action(state, action, nullptr);
}

void run_reservations_for_unit(unit::unit_t& unit, act::action_t& action) {
    const std::set<int32_t> owner{unit.id};
    if (unit.state)
        release_in_action(*unit.state, action, &owner);
}

} // namespace quillon::battle::logic
