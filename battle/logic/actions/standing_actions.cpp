#include "battle/logic/actions/standing_actions.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/hit_suborders.h"
#include "battle/logic/Presenters.h"
#include "battle/logic/actions/attack_t.h"
#include "battle/state/battle_state.h"
#include "battle/state/dungeon_roles.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/hit_tests.h"
#include "battle/state/btText.h"
#include "battle/unit/unit_t.h"
#include "data/ConditionMaps.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "data/MasterRows.h"
#include "qlib/Xorshift.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quillon::battle::logic {

namespace {

bool standing_actions_is_the_player(const unit::unit_t& u) {
    return (u.ally_flags() & 0x01) != 0;
}

bool transferable(const uint8_t* row, const unit::unit_t& actor) {
    return row && (row[0x32] & 0x40) && (!(actor.ally_flags() & 0x02) || !(row[0x32] & 0x04));
}

// The hit cache's rule shared by oust and level: the first answer for a unit is a hit.
bool cached_hit(std::map<int32_t, int32_t>& cache, const unit::unit_t& u) {
    auto [it, fresh] = cache.emplace(u.id, 0);
    (void)fresh;
    return it->second == 0;
}

data::item_list_t& items_for_change() {
    return data::item_section(data::item_list_id_t::items).edit();
}

std::u16string item_line(int32_t text, const data::item_t& item) {
    btText::message_t line = btText::expand(text);
    item.count_suffix(line.text);
    return line.text;
}

} // namespace

// ---- oust ----

bool can_oust(const unit::unit_t& actor, const unit::unit_t& target) {
    if (target.row_flag_2())
        return false;
    for (const auto& [kind, e] : target.conditions())
        if (transferable(e.condition_row, actor))
            return true;
    return false;
}

int32_t oust_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                        int32_t flag) {
    (void)effect, (void)flag;
    return can_oust(actor, candidate) ? 0 : 2;
}

bool oust_t::is_hit(fighter_t& target) {
    if (!actor || !actor->unit_ptr || !target.unit_ptr || !can_oust(*actor->unit_ptr, *target.unit_ptr))
        return false;
    return cached_hit(hit_cache, *target.unit_ptr);
}

bool oust_t::apply(act::subject_t& subject, fighter_t& target) {
    if (!target.unit_ptr || target.unit_ptr->life() < 1.0)
        return false;
    if (subject.count_a < 2 || !is_hit(target)) {
        if (subject.count_a == 0)
            subject.count_a = 1;
        return false;
    }
    unit::unit_t& au = *actor->unit_ptr;
    unit::unit_t& tu = *target.unit_ptr;
    if (&au == &tu)
        return true;
    // Move the transferable entries, in the target's order, into the actor's list.
    data::condition_map_t& from = tu.conditions_mutable();
    data::condition_map_t& to = au.conditions_mutable();
    std::vector<int32_t> actor_before, target_before;
    bool moved = false;
    for (auto it = from.begin(); it != from.end();) {
        if (!transferable(it->second.condition_row, au)) {
            ++it;
            continue;
        }
        if (!moved) {
            actor_before = data::condition_ids_sorted(to);
            target_before = data::condition_ids_sorted(from);
            moved = true;
        }
        to.insert(*it);
        it = from.erase(it);
    }
    if (!moved)
        return true;
    const std::vector<int32_t> actor_after = data::condition_ids_sorted(to);
    const std::vector<int32_t> target_after = data::condition_ids_sorted(from);
    std::set<int32_t> named;
    for (int32_t id : actor_after) {
        if (std::binary_search(actor_before.begin(), actor_before.end(), id) || named.count(id))
            continue;
        const basic_string_t<char16_t>& name = btText::name(id);
        if (name.empty())
            continue;
        btText::message_t line = btText::expand(au.ally_flags() == 0 ? 136 : 137);
        line.put_unit_coloured(tu.current_row_id(),
                               tu.ally_flags() ? btText::colour_friend : btText::colour_foe);
        line.put_str(name);
        if (act)
            push_log4(*act, line.text);
        named.insert(id);
    }
    actor->conditions_changed = true;
    target.conditions_changed = true;
    if (act) {
        const std::vector<int32_t> ids(named.begin(), named.end());
        present_condition_change(*act, au, actor_before, actor_after, ids, 0);
        present_condition_change(*act, tu, target_before, target_after, ids, 0);
    }
    return true;
}

// ---- level ----

int32_t level_t::step_for(const unit::unit_t& unit) const {
    const uint8_t enemy = unit.enemy_flags();
    const int32_t s = enemy == 0 ? 0 : (enemy & 0x02) ? 2 : 1;
    return fld_detail::le_i32(params() + 4 * size_t(s));
}

bool level_t::is_hit(fighter_t& target) {
    const unit::unit_t* u = target.unit_ptr;
    if (!u || u->row_flag_2() || standing_actions_is_the_player(*u))
        return false;
    const int32_t step = step_for(*u);
    if (step == 0 || (step > 0 && u->level() >= u->level_cap()) || (step < 0 && u->level() <= 1))
        return false;
    return cached_hit(hit_cache, *u);
}

level_change_t change_level(unit::unit_t& unit, int32_t step) {
    level_change_t out;
    const double m0 = unit.computed_max_life(), l0 = unit.life_clamped();
    const int64_t wanted = std::max<int64_t>(1, int64_t(unit.level()) + step);
    const info::level_result_t r = unit.set_level(int32_t(std::min<int64_t>(wanted, INT32_MAX)));
    out.kind = r.kind;
    if (r.kind == 0)
        return out;
    const double d = std::floor(unit.computed_max_life()) - std::floor(m0);
    if (d >= 1.0)
        unit.set_life(l0 + d, false);
    btText::message_t line = btText::expand(r.kind > 0 ? 3 : 4);
    line.put_unit_coloured(unit.current_row_id(),
                           unit.ally_flags() ? btText::colour_friend : btText::colour_foe);
    out.text = line.text;
    out.changed = true;
    return out;
}

bool level_t::apply(act::subject_t& subject, fighter_t& target) {
    unit::unit_t* u = target.unit_ptr;
    if (subject.count_a < 2 || !u || u->life() < 1.0 || u->row_flag_2() || standing_actions_is_the_player(*u))
        return false;
    const level_change_t c = change_level(*u, step_for(*u));
    if (c.changed && act) {
        auto so = std::make_unique<act::show_levelup_t>();
        so->kind = uint8_t(u->type);
        so->unit = u->id;
        so->pop_area = u->area;
        so->level = u->level();
        so->hp = u->life_clamped();
        so->max_hp = u->max_life();
        so->footer_flag = u->in_pinch_flag();
        so->levels = -1;
        so->pop_flag = true;
        act->suborders.push_back(std::move(so));
        if (!c.text.empty())
            act->suborders.push_back(std::make_unique<act::show_log_t<8>>(
                act->action_serial, basic_string_t<char16_t>(c.text.c_str(), int32_t(c.text.size()))));
    }
    return true;
}

// ---- curses ----

bool curse_t::is_hit(fighter_t& target) {
    return curse_hit(hit_cache, target, *this) == 0;
}

bool curse_t::apply(act::subject_t& subject, fighter_t& target) {
    const uint8_t* p = params();
    const float rate = fld_detail::le_f32(p + 20);
    const int32_t c = fld_detail::le_i32(p);
    const bool by_item = request && request->item;
    unit::unit_t* tu = target.unit_ptr;
    if (std::isnan(rate)) {
        if (subject.count_a < 2 || !tu || !is_hit(target))
            return false;
        for (data::item_t& item : items_for_change().items)
            if (item.is_equipped() && item.owner() == tu->row_id()) {
                if (c != 0)
                    item.flags |= data::item_flag::lock;
                else
                    item.flags &= ~data::item_flag::lock;
            }
        if (act) {
            btText::message_t line = btText::expand(c != 0 ? 82 : 84);
            line.put_unit_coloured(tu->current_row_id(),
                                   tu->ally_flags() ? btText::colour_friend : btText::colour_foe);
            push_log4(*act, line.text);
        }
        if (by_item)
            subject.values.push_back(13);
        return true;
    }
    data::item_list_t& items = items_for_change();
    const int32_t owner = actor && actor->unit_ptr ? actor->unit_ptr->row_id() : 0;
    std::vector<data::item_t*> candidates;
    for (data::item_t& item : items.items)
        if (item.is_locked() && item.owner() == owner)
            candidates.push_back(&item);
    if (candidates.empty())
        for (data::item_t& item : items.items)
            if (item.is_locked() && item.owner() != 0)
                candidates.push_back(&item);
    if (candidates.empty()) {
        if (act)
            push_log4(*act, btText::expand(145).text);
        return false;
    }
    data::item_t& drawn =
        *candidates[size_t(Xorshift::uniform_below32(effect_stream(curse_seed), int32_t(candidates.size())))];
    if (subject.count_a < 2 || !is_hit(target)) {
        if (act)
            push_log4(*act, item_line(146, drawn));
        return false;
    }
    drawn.flags &= ~data::item_flag::lock;
    if (act)
        push_log4(*act, item_line(83, drawn));
    if (by_item)
        subject.values.push_back(13);
    return true;
}

bool reset_hunger_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    battle_state_t* battle = act && act->state ? act->state : nullptr;
    if (!battle && actor && actor->unit_ptr)
        battle = actor->unit_ptr->state;
    if (battle)
        battle->general.accumulator = 0;
    return true;
}

bool decurse_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    const int32_t kind = fld_detail::le_i32(params());
    const int32_t owner = actor && actor->unit_ptr ? actor->unit_ptr->row_id() : 0;
    data::item_list_t& items = items_for_change();
    if (kind == INT32_MIN) {
        for (data::item_t& item : items.items)
            if (item.is_equipped() && item.owner() == owner)
                item.flags &= ~data::item_flag::lock;
        if (act && actor && actor->unit_ptr) {
            btText::message_t line = btText::expand(84);
            const unit::unit_t& u = *actor->unit_ptr;
            line.put_unit_coloured(u.current_row_id(),
                                   u.ally_flags() ? btText::colour_friend : btText::colour_foe);
            push_log4(*act, line.text);
        }
        return true;
    }
    for (data::item_t& item : items.items)
        if (item.is_locked() && item.type() == kind && item.owner() == owner) {
            item.flags &= ~data::item_flag::lock;
            if (act)
                push_log4(*act, item_line(83, item));
        }
    return true;
}

int32_t curse_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                         int32_t flag) {
    (void)actor, (void)flag;
    if (standing_actions_is_the_player(candidate)) {
        if (fld_detail::le_i32(effect + 32) == 0)
            return 0;
        for (const data::item_t& item : data::item_section(data::item_list_id_t::items).get().items)
            if (item.is_equipped() && item.owner() == candidate.row_id() && !item.is_locked())
                return 0;
        return 2;
    }
    return (candidate.ally_flags() & 0x02) ? 2 : 0;
}

} // namespace quillon::battle::logic
