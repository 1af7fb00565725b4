#include "battle/logic/actions/condition_actions.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/actions/attack_passives.h"
#include "battle/logic/actions/attack_t.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/members.h"
#include "battle/state/battle_state.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/Items.h"
#include "data/MasterRows.h"
#include "data/MasterTables.h"
#include "qlib/Xorshift.h"
#include "qlib/btConfig.h"

#include <cmath>

namespace quillon::battle::logic {

using namespace attack_detail;

namespace {

const uint8_t* condition_row_of(int32_t id) {
    if (id == 0 || id == unset)
        return nullptr;
    const std::optional<info::conditioninf_t> row = info::condition_row(id);
    return row ? row->data() : nullptr;
}

bool reflectable(const uint8_t* row) {
    return row && fld_detail::le_i32(row + 16) != 0;
}

bool unusable_target(const act::subject_t& subject, const fighter_t& target) {
    const unit::unit_t* u = target.unit_ptr;
    return subject.count_a < 2 || !u || u->life() < 1.0 ||
           (u->current_row() && (u->current_row()[70] & 0x02));
}

// A side-chance roll: 1 certain at 100 or more, 0 given, -1 failed; the record is marked changed.
int32_t roll_rate(double rate, const unit::unit_t& target) {
    if (rate >= 100.0)
        return 1;
    Xorshift::xorshift_t<32>& stream = effect_stream(condition_seed, target.enemy_flags() != 0);
    if (rate >= 1.0)
        return 0;
    return rate > 0.0 && Xorshift::bernoulli32(stream, rate) ? 0 : -1;
}

} // namespace

// ---- condition_t ----

int32_t condition_t::reflect_check(fighter_t& target) {
    return logic::reflect_check(*this, target);
}

int32_t condition_t::chance(fighter_t& target, const uint8_t* row) {
    const uint8_t* p = params();
    const double near = double(fld_detail::le_f32(p + 20)), far = double(fld_detail::le_f32(p + 24));
    double rate = near;
    if (std::isnan(far)) {
        if (std::isnan(near))
            return 0;
    } else if (actor && actor->unit_ptr && target.unit_ptr) {
        const stratum::grid_rect a = actor->unit_ptr->area, t = target.unit_ptr->area;
        auto within = [](int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; };
        const bool columns =
            within(t.low.x, a.low.x - 1, a.high.x) || within(t.high.x - 1, a.low.x - 1, a.high.x);
        const bool rows =
            within(t.low.y, a.low.y - 1, a.high.y) || within(t.high.y - 1, a.low.y - 1, a.high.y);
        rate = columns && rows ? near : far;
    }
    if (rate >= 100.0)
        return 1;
    const double r0 = rate;
    if (actor && actor->unit_ptr && actor->unit_ptr->has_passive(100)) {
        const int32_t id = fld_detail::le_i32(row);
        for (const auto& [passive, count] : actor->unit_ptr->collect_passives(100)) {
            const prow_t r{passive.row};
            if ((r.value() == unset || r.value() == id) && r.a() != 0.0)
                rate += (r.a() - 1.0) * r0;
        }
    }
    data::dungeon().edit();
    return rate >= 1.0 ? 0 : roll_rate(rate, *target.unit_ptr);
}

bool condition_t::hit_cached(fighter_t& target, const uint8_t* row) {
    if (!can_receive(target, row))
        return false;
    const int32_t key = target.unit_ptr->id;
    auto it = hit_cache.find(key);
    if (it == hit_cache.end())
        it = hit_cache.emplace(key, passes_resistance(target, row) ? 0 : 1).first;
    return it->second == 0;
}

bool condition_t::is_hit(fighter_t& target) {
    const uint8_t* row = condition_row_of(fld_detail::le_i32(params()));
    if (reflectable(row) && reflect_check(target) != 0)
        return can_receive(target, row);
    return hit_cached(target, row);
}

void condition_t::reflection_log(act::unit_t& record, const unit::unit_t& reflecting) {
    if (auto* subject = dynamic_cast<act::subject_t*>(&record))
        subject->mark_c = true;
    if (!act)
        return;
    if (!act->extra_areas.count(reflecting.id)) {
        act->extra_areas[reflecting.id] = reflecting.area;
        const int32_t id = fld_detail::le_i32(effect);
        const bool named = !btText::name(id).empty();
        btText::message_t line = btText::expand(named ? 193 : 194);
        if (named)
            line.put_skill(id);
        line.put_unit_coloured(reflecting.current_row_id(),
                               reflecting.ally_flags() ? btText::colour_friend : btText::colour_foe);
        if (on_reflection) {
            push_log4(*act, line.text);
        } else {
            act->suborders.push_back(std::make_unique<act::show_log_t<3>>(
                act->action_serial, basic_string_t<char16_t>(line.text.c_str(), int32_t(line.text.size()))));
        }
    }
    if (on_reflection)
        on_reflection();
}

bool condition_t::give_list(act::unit_t& receiver_subject, fighter_t& receiver, fighter_t& giver,
                            const std::vector<const uint8_t*>& rows, act::unit_t* reflecting) {
    if (rows.empty())
        return false;
    const uint8_t* p = params();
    unit::unit_t& ru = *receiver.unit_ptr;
    if (((effect[85] & 0x10) || (request && request->third_record)) && (rows[0][51] & 0x01) &&
        !(effect[81] & 0x20) && ru.current_row() && (ru.current_row()[70] & 0x20) && act &&
        (act->options & 0x01))
        receiver_subject.values.push_back(12);
    bool any = false;
    const int32_t effect_id = fld_detail::le_i32(effect);
    for (const uint8_t* row : rows) {
        const int32_t s = condition_side_class(ru, row);
        int32_t turns = fld_detail::le_i32(p + 4 + 4 * size_t(s));
        const float extra = fld_detail::le_f32(p + 28);
        if (turns != unset && !std::isnan(extra) && extra >= 1.0f && extra < 2147483648.0f) {
            const int32_t n = int32_t(extra);
            const int64_t sum = int64_t(turns) + Xorshift::uniform_int32(effect_stream(duration_seed), 0, n);
            turns = int32_t(std::min<int64_t>(sum, INT32_MAX));
        }
        int32_t bonus = 0;
        if (giver.unit_ptr)
            for (const auto& [passive, count] : giver.unit_ptr->collect_passives(111)) {
                const prow_t r{passive.row};
                if (r.value() == effect_id)
                    bonus += r.second();
            }
        std::u16string line;
        const int32_t origin =
            request ? (request->item_id != 0 ? request->item_id : exec_request_t::record_id(request->record))
                    : 0;
        const float t = fld_detail::le_f32(p + 32);
        if (origin != 0 && !std::isnan(t) && int32_t(t) != 0) {
            btText::message_t text = btText::expand(int32_t(t));
            text.put_unit_coloured(ru.current_row_id(),
                                   ru.ally_flags() ? btText::colour_friend : btText::colour_foe);
            if ((uint32_t(origin) >> 24) == 0)
                text.put_unit(origin);
            else
                text.put_name(origin);
            line = text.text;
        }
        if (reflecting && giver.unit_ptr)
            reflection_log(*reflecting, *giver.unit_ptr);
        give_condition(&receiver_subject, receiver, row, fld_detail::le_i32(p + 16), turns, bonus, true, line,
                       {});
        any = true;
        if (fld_detail::le_i32(row) == 0x24000012)
            if (auto* npc = dynamic_cast<unit::npc_unit_t*>(giver.unit_ptr))
                npc->get_ai()->word_9 = int32_t(btConfig::get_double_or(180, 12.0));
    }
    return any;
}

bool condition_t::apply(act::subject_t& subject, fighter_t& target) {
    return apply_to(subject, target, subject.count_a >= 2);
}

bool condition_t::apply_to(act::unit_t& record, fighter_t& target, bool hit) {
    const unit::unit_t* u = target.unit_ptr;
    if (!hit || !u || u->life() < 1.0 || (u->current_row() && (u->current_row()[70] & 0x02)) || !actor ||
        !actor->unit_ptr)
        return false;
    const uint8_t* row = condition_row_of(fld_detail::le_i32(params()));
    if (!(reflectable(row) && reflect_check(target) != 0)) {
        if (hit_cached(target, row))
            return give_list(record, target, *actor, {row}, nullptr);
        if (auto* s = dynamic_cast<act::subject_t*>(&record); s && s->count_a == 0)
            s->count_a = 1;
        return false;
    }
    std::vector<const uint8_t*> list;
    for (size_t at : {size_t(16), size_t(20)}) {
        const int32_t id = fld_detail::le_i32(row + at);
        if (id == 0)
            continue;
        if (const uint8_t* r = id == fld_detail::le_i32(row) ? row : condition_row_of(id))
            list.push_back(r);
    }
    std::vector<const uint8_t*> kept;
    for (const uint8_t* r : list)
        if (hit_cached(*actor, r))
            kept.push_back(r);
    if (kept.empty()) {
        reflection_log(record, *target.unit_ptr);
        return false;
    }
    // The actor's subject may be appended to the act record's list: find the reflecting record again after.
    std::ptrdiff_t index = -1;
    if (act)
        for (size_t i = 0; i < act->subjects.size(); ++i)
            if (&act->subjects[i] == &record)
                index = std::ptrdiff_t(i);
    act::unit_t& receiver = subject_of(*actor->unit_ptr);
    act::unit_t& reflecting = index >= 0 ? act->subjects[size_t(index)] : record;
    return give_list(receiver, *actor, target, kept, &reflecting);
}

// ---- inflict_t ----

void inflict_t::take_row(const uint8_t* passive_row) {
    const prow_t r{passive_row};
    condition_id = r.value();
    bonus = r.second();
    words[0] = r.word(6);
    words[1] = r.word(7);
    chances[0] = float(r.a());
    chances[1] = float(r.b());
    chances[2] = float(r.c());
}

int32_t inflict_t::chance(fighter_t& target, const uint8_t* row) {
    (void)row;
    const double rate = double(chances[size_t(side_class(*target.unit_ptr))]);
    if (rate >= 100.0)
        return 1;
    data::dungeon().edit();
    return roll_rate(rate, *target.unit_ptr);
}

bool inflict_t::apply(act::subject_t& subject, fighter_t& target) {
    if (unusable_target(subject, target) || (request && request->third_record) || !actor || !actor->unit_ptr)
        return false;
    data::passive_totals_t rows;
    const data::item_t* item = request ? request->item.get() : nullptr;
    if (weapon_effect && item && (item->type() == 6 || item->type() == 7))
        rows = data::item_passive_totals(*item, 2, actor->unit_ptr->row_id(), true);
    else
        rows = actor->unit_ptr->collect_passives(2);
    bool any = false;
    for (const auto& [passive, count] : rows) {
        take_row(passive.row);
        const uint8_t* c = condition_row_of(condition_id);
        if (!can_receive(target, c) || (reflectable(c) && reflect_check(*this, target) != 0) || count == 0)
            continue;
        for (uint32_t k = 0; k < count; ++k)
            if (passes_resistance(target, c)) {
                give_condition_plain(&subject, target, c, unset, bonus, true);
                any = true;
                break;
            }
    }
    if (any && fld_detail::le_i32(params()) != 0)
        target.conditions_changed = true;
    return any;
}

bool inflict_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    if (!actor || !actor->unit_ptr || !actor->unit_ptr->has_passive(62))
        return true;
    unit::unit_t& u = *actor->unit_ptr;
    for (const auto& [passive, count] : u.collect_passives(62)) {
        const uint8_t* c = condition_row_of(prow_t{passive.row}.value());
        if (!c || u.life() < 1.0 || !can_receive(*actor, c))
            continue;
        take_row(passive.row);
        if (passes_resistance(*actor, c)) {
            give_condition_plain(act ? &subject_of(u) : nullptr, *actor, c, unset, 0, false);
            actor->conditions_changed = true;
        }
    }
    return true;
}

// ---- greed_t ----

bool greed_t::apply(act::subject_t& subject, fighter_t& target) {
    if (unusable_target(subject, target) || (request && request->third_record) ||
        !target.unit_ptr->has_passive(78))
        return false;
    const uint8_t* p = params();
    std::vector<const uint8_t*> list;
    for (size_t at : {size_t(4), size_t(8), size_t(12)})
        if (const uint8_t* r = condition_row_of(fld_detail::le_i32(p + at)))
            list.push_back(r);
    Xorshift::xorshift_t<32>& stream = effect_stream(duration_seed);
    for (size_t i = 1; i < list.size(); ++i) {
        const uint32_t n = uint32_t(i + 1);
        uint32_t r = stream.next();
        while ((0x7FFFFFFFu / n) <= (r / n) && (0x7FFFFFFFu % n) != uint32_t(i))
            r = stream.next();
        const size_t j = size_t(r % n);
        if (j != i)
            std::swap(list[i], list[j]);
    }
    if (list.empty())
        return false;
    give_condition_plain(&subject, target, list[0], fld_detail::le_i32(p), 0, true);
    target.conditions_changed = true;
    return true;
}

// ---- bad_condition_t and hug_condition_t ----

void bad_condition_t::after_compute(fighters_t& fighters, int32_t stage) {
    (void)stage;
    if (!act)
        return;
    auto react = [&](fighter_t* F) {
        if (!F || !F->unit_ptr || F->first_bad_condition == 0 || !F->unit_ptr->has_passive(114))
            return;
        unit::unit_t& u = *F->unit_ptr;
        act::subject_t& subject = subject_of(u);
        btText::message_t text = btText::expand(F->bad_count <= 1 ? 212 : 213);
        text.put_unit_coloured(u.current_row_id(),
                               u.ally_flags() ? btText::colour_friend : btText::colour_foe);
        text.put_str(btText::name(F->first_bad_condition));
        std::u16string line = text.text;
        bool changed = false;
        std::vector<const uint8_t*> rows;
        u.any_passive_if(114, [&](const uint8_t* p) {
            rows.push_back(p);
            return false;
        });
        for (const uint8_t* p : rows) {
            const prow_t r{p};
            const uint8_t* c = condition_row_of(r.value());
            if (!c)
                continue;
            if (give_condition(&subject, *F, c, r.second(), unset, 0, true, {}, line).changed) {
                changed = true;
                line.clear();
            }
        }
        if (changed)
            present_actor_marks(*act, *F);
    };
    react(actor);
    for (size_t i = 0; i < fighters.size(); ++i)
        react(fighters[i]);
}

void hug_condition_t::after_compute(fighters_t& fighters, int32_t stage) {
    (void)fighters, (void)stage;
    if (!act || !actor || !actor->unit_ptr || !actor->gave_hold || !actor->unit_ptr->has_passive(120))
        return;
    unit::unit_t& u = *actor->unit_ptr;
    act::subject_t& subject = subject_of(u);
    bool changed = false;
    for (const auto& [passive, count] : u.collect_passives(120)) {
        const prow_t r{passive.row};
        const uint8_t* c = condition_row_of(r.value());
        if (!c)
            continue;
        if (give_condition(&subject, *actor, c, r.second(), unset, 0, true, {}, {}).changed) {
            changed = true;
            if (subject.count_a == 0)
                subject.count_a = 2;
        }
    }
    if (changed)
        present_actor_marks(*act, *actor);
}

// ---- the non-player rule ----

bool condition_usage_test(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect) {
    if (candidate.row_flag_2())
        return false;
    const int32_t id = fld_detail::le_i32(effect + 32);
    if ((actor.ally_flags() & 0x02) && candidate.enemy_flags() != 0 && id == 0x24000002 && actor.state) {
        const std::shared_ptr<unit::unit_t> owner = member_before(*actor.state, actor, true, true);
        if (owner && owner.get() != &actor && owner->is_alive())
            return false;
    }
    if (candidate.has_condition(id))
        return false;
    const uint8_t* row = condition_row_of(id);
    if (row && ((actor.ally_flags() == 0) == (candidate.ally_flags() == 0))) {
        const int32_t s = side_class(candidate);
        bool immune = false;
        candidate.any_passive_if(3, [&](const uint8_t* p) {
            const prow_t r{p};
            if (r.value() != id && !(r.value() == unset && (row[50] & 0x80)))
                return false;
            return immune = r.side(s) >= 1.0;
        });
        if (immune)
            return false;
    }
    return true;
}

int32_t condition_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                             int32_t flag) {
    (void)flag;
    return condition_usage_test(actor, candidate, effect) ? 0 : 2;
}

} // namespace quillon::battle::logic
