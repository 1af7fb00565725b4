#include "battle/logic/actions/combine_t.h"

#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/logic/Presenters.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/order_makers_effects.h"
#include "battle/logic/spiral.h"
#include "battle/logic/unit_division.h"
#include "battle/state/btRowFields.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/state/battle_state.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/npc_unit_t.h"
#include "data/ConditionMaps.h"
#include "data/MasterTables.h"
#include "qlib/qdlFLD.h"

#include <algorithm>
#include <cmath>

namespace quillon::battle::logic {

namespace {

constexpr int32_t chain_condition = 0x24000007;
constexpr int32_t text_combined = 138, text_merged = 139, text_gathered = 167;

bool protected_row(const unit::unit_t& u) {
    const uint8_t* row = u.current_row();
    return row && (row[70] & 0x02);
}

std::shared_ptr<ai_t> combine_t_controller_of(const unit::unit_t& u) {
    auto* npc = dynamic_cast<unit::npc_unit_t*>(const_cast<unit::unit_t*>(&u));
    return npc ? npc->get_ai() : nullptr;
}

stratum::float_point combine_t_centre_of(const unit::unit_t& u) {
    return stratum::cell_center(u.area);
}

int32_t combine_t_direction_between(const unit::unit_t& from, const unit::unit_t& to) {
    const stratum::float_point a = combine_t_centre_of(from), b = combine_t_centre_of(to);
    return dir8_from_vector({b.x - a.x, b.y - a.y});
}

text_t combine_t_as_text(const std::u16string& s) {
    return text_t(s.c_str(), int32_t(s.size()));
}

// The record's chance for a count, in single precision and unclamped.
float remap(const uint8_t* effect, float x) {
    const float in_lo = row_real(effect, 52), in_hi = row_real(effect, 56);
    const float out_lo = row_real(effect, 60), out_hi = row_real(effect, 64);
    const float t = in_lo == in_hi ? 1.0f : (x - in_lo) / (in_hi - in_lo);
    return out_lo == out_hi ? out_lo : out_lo + (out_hi - out_lo) * t;
}

} // namespace

combine_t::partners_t combine_t::find_partner(const unit::unit_t& struck, const uint8_t* effect) {
    partners_t out;
    battle_state_t* state = struck.state;
    if (!state)
        return out;
    const int32_t kind = row_int(effect, 36);
    for (const auto& [id, u] : state->units) {
        (void)id;
        if (!u || u->current_row_id() != kind || u->enemy_flags() == 0 || u->life() < 1.0)
            continue;
        if (dynamic_cast<unit::npc_unit_t*>(u.get()))
            out.units.push_back(u);
        break;
    }
    out.found = out.units.size() == 1;
    return out;
}

void combine_t::unchain(const std::vector<unit::unit_t*>& units) {
    for (unit::unit_t* u : units) {
        if (!u || !u->has_condition(chain_condition))
            continue;
        const data::condition_change_t change =
            data::remove_conditions_of_source(u->conditions_mutable(), chain_condition);
        if (change.changed && act)
            present_condition_change(*act, *u, change.before, data::condition_ids_sorted(u->conditions()), {},
                                     1);
    }
}

bool combine_t::apply(act::subject_t& subject, fighter_t& target) {
    unit::unit_t* x = target.unit_ptr;
    if (subject.count_a < 2 || !x || x->life() < 1.0 || protected_row(*x) || x->enemy_flags() == 0 || !act ||
        !state)
        return false;
    const std::optional<info::unitinf_t> merged_row = info::unit_row(row_int(effect, 40));
    if (!merged_row)
        return false;
    const partners_t partners = find_partner(*x, effect);
    if (partners.units.empty())
        return false;

    std::vector<unit::unit_t*> all{x};
    for (const std::shared_ptr<unit::unit_t>& p : partners.units)
        all.push_back(p.get());
    const std::shared_ptr<int32_t> token = std::make_shared<int32_t>(0);
    const bool gathering = row_int(effect, 32) == 0;

    std::shared_ptr<act::combine_t::placement_t> placement;
    std::shared_ptr<unit::unit_t> made;
    if (gathering) {
        placement = std::make_shared<act::combine_t::placement_t>();
        placement->cell_a = {INT32_MIN, INT32_MIN};
        placement->facing_a = -1;
        placement->cell_b = x->area.low;
        placement->facing_b = x->dir;
        for (unit::unit_t* v : all) {
            if (v == x)
                continue;
            const int32_t d = combine_t_direction_between(*x, *v);
            const stratum::grid_rect old = v->area;
            // Off the grid while its new cell is searched, so that its own cells count as free.
            v->area = {{INT32_MIN, INT32_MIN}, {INT32_MIN + v->size, INT32_MIN + v->size}};
            const stratum::grid_point step = stratum::direction_offset(d);
            const stratum::grid_point start{x->area.low.x + 2 * step.x, x->area.low.y + 2 * step.y};
            const free_cell_t found = best_spiral_cell(*state, start, d, entry_test_of(*v), 0, nullptr);
            if (found.found) {
                placement->cell_a = {found.x, found.y};
                placement->facing_a = d;
                v->area = {{found.x, found.y}, {found.x + v->size, found.y + v->size}};
                v->dir = d;
                if (std::shared_ptr<unit::object_t> object = v->shared_object())
                    queue_moved_unit(std::static_pointer_cast<unit::unit_t>(object));
            } else {
                v->area = old;
            }
        }
    } else {
        spawn_request_t request;
        request.row = merged_row->data();
        request.cell = x->area.low;
        request.facing = x->dir;
        request.level = x->level();
        request.special = (x->enemy_flags() & 0x02) != 0;
        request.bit_4 = (x->enemy_flags() & 0x04) != 0;
        request.hold = token;
        made = spawn_unit(*state, request);
        if (!made)
            return false;
        unchain(all);
        double total = 0.0;
        for (const unit::unit_t* u : all)
            total += std::floor(u->life_clamped());
        made->set_life(std::max(1.0, total), false);
        push_show_hp(*act, *made, made->life_clamped(), made->max_life(), made->is_in_pinch(), true);
        const std::vector<int32_t> before = data::condition_ids_sorted(made->conditions());
        for (const unit::unit_t* u : all)
            for (const auto& [key, entry] : u->conditions()) {
                (void)key;
                if (entry.condition_row && entry.source != chain_condition)
                    unit::add_condition_entry(made->conditions_mutable(), entry.condition_row,
                                              entry.passive_row, entry.value);
            }
        if (data::condition_ids_sorted(made->conditions()) != before) {
            std::vector<act::aura_value_t> auras;
            for (const unit::modifier_t& m : made->passive_95_modifiers())
                auras.push_back({m.value, m.first, m.second});
            push_actor_condition(*act, made->id, made->passive_condition_ids(), std::move(auras), false);
        }
    }

    for (size_t i = 0; i < partners.units.size(); ++i) {
        const unit::unit_t& p = *partners.units[i];
        std::unique_ptr<act::combine_t> order =
            make_combine(p.id, p.current_row_id(), combine_t_direction_between(p, *x), x->dir, x->id,
                         row_int(effect, 44 + 4 * i), i == 0 ? token : nullptr);
        order->unread = x->current_row_id();
        if (i == 0)
            order->placement = placement;
        push_suborder(*act, std::move(order));
    }
    push_update_marker(*act, 0, false);

    if (actor && actor->unit)
        if (std::shared_ptr<ai_t> ai = combine_t_controller_of(*actor->unit))
            ai->combine_count() = -1;

    if (!gathering) {
        for (const std::shared_ptr<unit::unit_t>& p : partners.units) {
            btText::message_t line = btText::expand(text_combined);
            if (actor && actor->unit)
                unit::unit_name_with_color(line, *actor->unit);
            line.put_str(btText::name(p->current_row_id()));
            push_show_log0(*act, combine_t_as_text(line.text));
        }
        btText::message_t line = btText::expand(text_merged);
        unit::unit_name_with_color(line, *made);
        push_show_log6(*act, combine_t_as_text(line.text));
        for (const unit::unit_t* u : all)
            state->units.erase(u->id);
    } else {
        std::vector<unit::unit_t*> sorted = all;
        std::stable_sort(sorted.begin(), sorted.end(), [](const unit::unit_t* a, const unit::unit_t* b) {
            return a->current_row_id() < b->current_row_id();
        });
        btText::message_t line = btText::expand(text_combined);
        unit::unit_name_with_color(line, *sorted[1]);
        line.put_str(btText::name(sorted[0]->current_row_id()));
        push_show_log0(*act, combine_t_as_text(line.text));
        push_show_log6(*act, combine_t_as_text(btText::expand(text_gathered).text));
    }
    return true;
}

bool combine_roll(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                  int32_t value) {
    if (candidate.enemy_flags() == 0 || !info::unit_row(row_int(effect, 40)))
        return false;
    float p = 0.0f;
    if (row_int(effect, 32) == 0) {
        if (value != 0)
            return value == 1;
        const std::shared_ptr<ai_t> ai = combine_t_controller_of(actor);
        if (!ai || ai->combine_count() < 0)
            return false;
        const uint32_t turn = actor.state ? actor.state->turn_number() : 0;
        if (ai->combine_turn() != turn) {
            ai->combine_turn() = turn;
            if (ai->combine_count() < INT32_MAX)
                ++ai->combine_count();
        }
        p = remap(effect, float(ai->combine_count()));
    } else {
        const combine_t::partners_t partners = combine_t::find_partner(candidate, effect);
        if (partners.units.empty())
            return false;
        const std::shared_ptr<ai_t> own = combine_t_controller_of(candidate);
        if (!own)
            return true;
        int64_t damage = own->damage_count();
        for (const std::shared_ptr<unit::unit_t>& partner : partners.units)
            if (std::shared_ptr<ai_t> ai = combine_t_controller_of(*partner))
                damage += ai->damage_count();
        p = remap(effect, float(damage));
    }
    return Xorshift::bernoulli32b(effect_stream(combine_seed), double(p));
}

int32_t test_combine_use(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                         int32_t value) {
    return combine_roll(actor, candidate, effect, value) ? 0 : 2;
}

} // namespace quillon::battle::logic
