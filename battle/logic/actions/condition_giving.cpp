// The giving step the condition actions share: the receiving test, the resistance roll, the duration and the
// side effects of a new condition, its message and reaction, the start of a hold, and the marks the act
// record shows.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/state_commands.h"
#include "battle/logic/Presenters.h"
#include "battle/logic/actions/attack_passives.h"
#include "battle/logic/actions/attack_t.h"
#include "battle/logic/actions/condition_actions.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/battle_state.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/ConditionMaps.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "data/MasterRows.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "qlib/Xorshift.h"
#include "qlib/btConfig.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

namespace quillon::battle::logic {

using namespace attack_detail;

namespace {

constexpr int32_t blunt = 0x24000014; // lowers the player's weapon instead of joining the list
constexpr int32_t hold = 0x24000007;
constexpr int32_t confusion = 0x24000006;

int32_t row_id(const uint8_t* row) {
    return fld_detail::le_i32(row);
}

int32_t condition_giving_saturated_add(int32_t a, int32_t b) {
    const int64_t s = int64_t(a) + int64_t(b);
    return int32_t(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
}

bool condition_giving_row_flag(const unit::unit_t& unit, size_t at, uint8_t bit) {
    return unit.current_row() && (unit.current_row()[at] & bit);
}

bool condition_giving_is_player(const unit::unit_t& unit) {
    return dynamic_cast<const unit::player_unit_t*>(&unit) != nullptr;
}

bool condition_giving_is_valet(const unit::unit_t& unit) {
    return (unit.ally_flags() & 0x02) != 0;
}

Xorshift::xorshift_t<32>& condition_stream(const unit::unit_t& target) {
    return effect_stream(condition_seed, target.enemy_flags() != 0);
}

// Removes the entries of one condition id; true when one went.
bool erase_condition(unit::unit_t& unit, int32_t id) {
    data::condition_map_t& list = unit.conditions_mutable();
    bool removed = false;
    for (auto it = list.begin(); it != list.end();)
        if (it->second.source == id) {
            it = list.erase(it);
            removed = true;
        } else {
            ++it;
        }
    return removed;
}

// The player's equipped weapons (kind 7) above the bonus floor.
template <class Visit> void for_each_blunt_item(const unit::unit_t& player, Visit&& visit) {
    const int32_t floor = -int32_t(btConfig::get_double_or(10, 99.0));
    data::item_list_t& items = data::item_section(data::item_list_id_t::items).edit();
    for (data::item_t& item : items.items)
        if (item.type() == 7 && item.is_unique() && item.owner() == player.row_id() && item.level() > floor)
            if (visit(item))
                return;
}

// The kind-100 strengthening of a condition: the distinct rows naming it (or any) with a factor.
template <class Visit> void for_strengthening(const unit::unit_t* actor, int32_t id, Visit&& visit) {
    if (!actor || !actor->has_passive(100))
        return;
    for (const auto& [passive, count] : actor->collect_passives(100)) {
        const prow_t r{passive.row};
        if ((r.value() == unset || r.value() == id) && r.a() != 0.0)
            visit(r.a());
    }
}

const std::pair<int32_t, std::pair<int32_t, int32_t>> message_table[] = {
    {0x24000001, {22, 18}}, {0x24000002, {25, 19}}, {0x24000003, {28, 20}}, {0x24000004, {31, 21}},
    {0x24000005, {34, 0}},  {0x24000006, {37, 23}}, {0x24000007, {152, 0}}, {0x24000008, {40, 25}},
    {0x24000009, {43, 0}},  {0x2400000A, {48, 0}},  {0x2400000B, {57, 0}},  {0x2400000C, {51, 0}},
    {0x2400000D, {59, 0}},  {0x2400000E, {54, 0}},  {0x2400000F, {61, 0}},  {0x24000010, {63, 0}},
    {0x24000011, {74, 0}},  {0x24000015, {45, 0}},  {0x24000017, {57, 0}},  {0x24000018, {61, 0}},
    {0x2400001A, {169, 0}}, {0x2400001B, {66, 0}},  {0x2400001F, {187, 0}}, {0x24000021, {190, 0}},
    {0x24000022, {77, 0}},  {0x24000023, {225, 0}}, {0x24000032, {267, 0}}, {0x24000035, {273, 0}},
    {0x24000036, {276, 0}},
};

} // namespace

int32_t condition_side_class(const unit::unit_t& unit, const uint8_t* row) {
    int32_t s = side_class(unit);
    if (s == 1 && row && (row[51] & 0x02) && unit.state && unit.state->stage_record &&
        (((*unit.state->stage_record)[0] >> 16) & 0xFF) == 3)
        s = 2;
    return s;
}

bool base_add_condition_t::can_receive(fighter_t& target, const uint8_t* row) {
    return can_receive_condition(target, row, actor);
}

bool can_receive_condition(const fighter_t& target, const uint8_t* row, const fighter_t* actor) {
    if (!row || !target.unit_ptr || target.unit_ptr->life() < 1.0)
        return false;
    const unit::unit_t& u = *target.unit_ptr;
    if (row_id(row) == blunt) {
        if (!(u.ally_flags() & 0x01) || !condition_giving_is_player(u))
            return false;
        bool found = false;
        for_each_blunt_item(u, [&](data::item_t&) { return found = true; });
        return found;
    }
    if (condition_giving_row_flag(u, 70, 0x02))
        return false;
    if ((row[50] & 0x04) && condition_giving_is_valet(u))
        return false;
    if ((row[52] & 0x02) && u.has_passive(38))
        return false;
    if (row_id(row) == hold &&
        (unit::in_hug(u) || (actor && actor->unit_ptr && unit::in_hug(*actor->unit_ptr))))
        return false;
    return true;
}

bool base_add_condition_t::passes_resistance(fighter_t& target, const uint8_t* row) {
    unit::unit_t& u = *target.unit_ptr;
    const int32_t id = row_id(row);
    const int32_t s = side_class(u);
    double R = 0.0;
    bool immune = false;
    u.any_passive_if(3, [&](const uint8_t* p) {
        const prow_t r{p};
        if (r.value() != id && !(r.value() == unset && (row[50] & 0x80)))
            return false;
        const double v = r.side(s);
        if (std::isnan(v))
            return false;
        R += v;
        if (v >= 1.0)
            immune = true;
        return immune;
    });
    if (immune)
        return false;
    if (condition_giving_is_player(u) && ((row[51] & 0x01) || (row[50] & 0x88)) && id != blunt &&
        u.has_condition(id) && Xorshift::bernoulli32(condition_stream(u), btConfig::get_double_or(40, 0.0)))
        return false;
    if (const int32_t r = chance(target, row); r != 0)
        return r > 0;
    if (R > 0.0) {
        const double R0 = R;
        for_strengthening(actor ? actor->unit_ptr : nullptr, id, [&](double a) { R -= (a - 1.0) * R0 / a; });
    }
    return !Xorshift::bernoulli32(condition_stream(u), R);
}

base_add_condition_t::given_t base_add_condition_t::give_condition(act::unit_t* subject, fighter_t& target,
                                                                   const uint8_t* row, int32_t level,
                                                                   int32_t turns, int32_t bonus,
                                                                   bool reaction, const std::u16string& line,
                                                                   const std::u16string& second) {
    given_t result;
    unit::unit_t& u = *target.unit_ptr;
    const int32_t id = row_id(row);
    if (id == blunt) {
        if (condition_giving_is_player(u))
            for_each_blunt_item(u, [&](data::item_t& item) {
                btText::message_t text = btText::expand(80);
                item.count_suffix(text.text);
                if (act)
                    push_log4(*act, text.text);
                item.level() -= 1;
                u.invalidate_caches();
                result.changed = true;
                return false;
            });
    } else {
        unit::unit_t* giver = actor ? actor->unit_ptr : nullptr;
        const condition_added_t r = add_condition_to_unit(u, row, level, turns, bonus, giver);
        if (r.changed) {
            if (id == hold && actor)
                actor->gave_hold = true;
            if (row[51] & 0x10) {
                if (target.first_bad_condition == 0 || target.first_bad_condition > id)
                    target.first_bad_condition = id;
                ++target.bad_count;
            }
            if (row[52] & 0x02)
                target.mark_38 = true;
        }
        if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&u)) {
            const bool had = std::binary_search(r.before.begin(), r.before.end(), id);
            if (!had && u.has_condition(id)) {
                if (id == 0x24000008)
                    npc->get_ai()->state_word = 0;
                auto kind_of = [](const unit::unit_t* x) {
                    return !x                               ? -1
                           : condition_giving_is_player(*x) ? 0
                           : condition_giving_is_valet(*x)  ? 1
                                                            : 2;
                };
                if (id == 0x24000009 && kind_of(giver) == kind_of(&u))
                    npc->get_ai()->turn_flags[6] = true;
            }
        }
        if (act && !line.empty())
            push_log4(*act, line);
        if (act && !second.empty() && r.changed)
            push_log4(*act, second);
        if (r.hold_facing != -1 && giver && act) {
            giver->dir = r.hold_facing;
            act::subject_t* held = nullptr;
            for (act::subject_t& s : act->subjects)
                if (s.id == u.id)
                    held = &s;
            if (held)
                move_holder_in_act(act, held, u);
            else
                act->origin_area = giver->area;
            if (act->user.direction != giver->dir) {
                act->user.direction = giver->dir;
                act->user_turned = true;
            }
            auto so = std::make_unique<act::begin_hug_so>();
            so->unit = giver->id;
            so->partner = u.id;
            act->suborders.push_back(std::move(so));
        }
        present_condition_added(act, subject, target, row, r.before, reaction);
        result.changed = r.changed;
    }
    if (result.changed)
        target.condition_given = true;
    return result;
}

bool base_add_condition_t::give_condition_plain(act::unit_t* subject, fighter_t& target, const uint8_t* row,
                                                int32_t turns, int32_t bonus, bool reaction) {
    return give_condition(subject, target, row, 0, turns, bonus, reaction, {}, {}).given;
}

condition_added_t add_condition_to_unit(unit::unit_t& U, const uint8_t* row, int32_t level, int32_t turns,
                                        int32_t bonus, unit::unit_t* A) {
    condition_added_t out;
    const int32_t id = row_id(row);
    if (turns == unset) {
        const int32_t s = condition_side_class(U, row);
        const size_t L = size_t(std::clamp(level, 0, 1));
        auto bound = [&](size_t at) {
            const int32_t v = fld_detail::le_i16(row + at);
            return v >= 0x7FFF ? INT32_MAX : v;
        };
        const int32_t lo = bound(24 + 12 * L + 4 * size_t(s)), hi = bound(26 + 12 * L + 4 * size_t(s));
        turns = lo == hi ? lo
                         : Xorshift::uniform_int32(effect_stream(duration_seed), std::min(lo, hi),
                                                   std::max(lo, hi));
    }
    if (!(row[50] & 0x20) && turns > 0) {
        if (bonus != 0)
            turns = std::max(1, condition_giving_saturated_add(turns, bonus));
        const bool same = !A                               ? U.enemy_flags() != 0
                          : condition_giving_is_player(*A) ? condition_giving_is_player(U)
                          : condition_giving_is_valet(*A)  ? condition_giving_is_valet(U)
                                                           : U.enemy_flags() != 0;
        turns = condition_giving_saturated_add(turns, int32_t(int8_t(row[same ? 48 : 49])));
        if (id == 0x24000008 && !condition_giving_is_player(U) && turns != INT32_MAX)
            turns = turns >= 0x3FFFFFFF ? 0x7FFFFFFE : turns * 2;
    }
    if (turns > 0 && condition_giving_is_valet(U) && U.ai && U.ai->turn_flags[3])
        turns -= 1;
    const bool had_confusion = U.has_condition(confusion);
    const bool had_hold = U.has_condition(hold);
    const unit::condition_add_t added = U.add_condition_passives(row, turns);
    out.changed = added.changed;
    out.before = added.changed ? added.before : data::condition_ids_sorted(U.conditions());
    if (added.changed) {
        if (condition_giving_is_player(U) && (id == 0x24000001 || id == hold) && A) {
            data::dungeon_t& record = data::dungeon().edit();
            const size_t k = id == hold ? 2 : 0;
            record.after_seed17[k] = A->origin_row_id();
            record.after_seed17[k + 1] = int32_t(A->type);
        }
        for (size_t w = 1; w <= 3; ++w)
            if (const int32_t other = fld_detail::le_i32(row + 4 * w); other != 0)
                erase_condition(U, other);
        if ((row[50] & 0x10) && U.has_passive(38)) {
            data::condition_map_t& list = U.conditions_mutable();
            for (auto it = list.begin(); it != list.end();)
                it = it->second.passive_row ? std::next(it) : list.erase(it);
        }
        if (row[51] & 0x04)
            erase_condition(U, 0x24000019);
    }
    if (U.has_condition(confusion) != had_confusion)
        queue_moved_unit(std::static_pointer_cast<unit::unit_t>(U.shared_from_this()));
    if (id == hold && !had_hold && U.has_condition(hold) && A)
        out.hold_facing = unit::make_hug_facing(*A, U).second;
    return out;
}

std::pair<int32_t, int32_t> condition_message(const uint8_t* row, bool now, bool before, bool reaction) {
    if (!now || !row)
        return {0, 0};
    const int32_t id = row_id(row);
    for (const auto& [key, entry] : message_table)
        if (key == id) {
            const int32_t text = before ? entry.first : entry.first + 1;
            const int32_t code = (!before || reaction) ? entry.second : 0;
            return {text, code};
        }
    return {0, 0};
}

void present_condition_added(act::action_t* act, act::unit_t* subject, fighter_t& T, const uint8_t* row,
                             const std::vector<int32_t>& before, bool reaction) {
    unit::unit_t& u = *T.unit_ptr;
    const int32_t id = row_id(row);
    const std::vector<int32_t> after = data::condition_ids_sorted(u.conditions());
    const bool now = std::binary_search(after.begin(), after.end(), id);
    const bool had = std::binary_search(before.begin(), before.end(), id);
    if (id == confusion && now && !had) {
        int32_t d = Xorshift::uniform_int32(effect_stream(facing_seed), 0, 6);
        if (d == u.dir)
            d = 7;
        u.dir = d;
        if (auto* s = dynamic_cast<act::subject_t*>(subject))
            s->facing = d;
    }
    std::vector<int32_t> changed;
    if (now) {
        const auto [text, code] = condition_message(row, now, had, reaction);
        if (text != 0) {
            if (act)
                push_log4(*act, unit_log_text(text, u));
            std::set<int32_t> ids{id};
            for (size_t w = 1; w <= 3; ++w)
                if (const int32_t other = fld_detail::le_i32(row + 4 * w); other != 0)
                    ids.insert(other);
            changed.assign(ids.begin(), ids.end());
        }
        if (code != 0 && subject && condition_giving_row_flag(u, 70, 0x20))
            subject->values.push_back(code);
    }
    T.conditions_changed = true;
    if (act)
        present_condition_change(*act, u, before, after, changed, 0);
}

void present_actor_marks(act::action_t& act, fighter_t& F) {
    F.conditions_changed = false;
    const unit::unit_t& u = *F.unit_ptr;
    auto so = std::make_unique<act::actor_condition_so>();
    so->unit = u.id;
    so->conditions = u.passive_condition_ids();
    for (const unit::modifier_t& m : u.passive_95_modifiers())
        so->changes.push_back({m.value, m.first, m.second});
    act.suborders.push_back(std::move(so));
}

} // namespace quillon::battle::logic
