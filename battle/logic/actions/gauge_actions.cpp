#include "battle/logic/actions/gauge_actions.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/hit_suborders.h"
#include "battle/act/unit_records.h"
#include "battle/interface/gauge_change.h"
#include "battle/logic/actions/attack_passives.h"
#include "battle/logic/actions/attack_t.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/fighter_values.h"
#include "battle/logic/skill_usability.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/state/battle_state.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/MasterRows.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "qlib/Xorshift.h"
#include "qlib/btConfig.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace quillon::battle::logic {

using namespace attack_detail;

namespace {

int32_t i32_at(const uint8_t* row, size_t at) {
    return fld_detail::le_i32(row + at);
}
double f32_at(const uint8_t* row, size_t at) {
    return double(fld_detail::le_f32(row + at));
}

bool unusable(const act::subject_t& subject, const fighter_t& target) {
    const unit::unit_t* u = target.unit_ptr;
    return subject.count_a < 2 || !u || u->life() < 1.0 || u->row_flag_2();
}

bool gauge_actions_same_side(const unit::unit_t& a, const unit::unit_t& b) {
    return (a.ally_flags() == 0) == (b.ally_flags() == 0);
}

bool gauge_actions_is_the_player(const unit::unit_t* u) {
    return u && (u->ally_flags() & 0x01);
}

std::u16string gauge_actions_amount_line(int32_t text, const unit::unit_t& unit, double amount) {
    btText::message_t line = btText::expand(text);
    line.put_unit_coloured(unit.current_row_id(),
                           unit.ally_flags() ? btText::colour_friend : btText::colour_foe);
    line.put_num(int32_t(std::fabs(amount)));
    return line.text;
}

// Text 14 or 16 for the life change the subject holds.
void log_life_change(act::action_t* act, act::subject_t& subject, const unit::unit_t& unit) {
    if (!act || !subject.hp_change)
        return;
    const double n = subject.hp_change->delta;
    push_log4(*act, gauge_actions_amount_line(n < 0.0 ? 14 : 16, unit, n));
}

} // namespace

bool healing_modified(const unit::unit_t& unit, const unit::unit_t& giver, const uint8_t* effect) {
    if (!unit.has_passive(45))
        return false;
    const size_t at = gauge_actions_same_side(unit, giver) ? 16 : 20;
    return unit.any_passive_if(45, [&](const uint8_t* row) {
        const uint32_t bars = uint32_t(i32_at(row, at));
        return bars != 0 && !skill_passes_bars(effect, bars);
    });
}

bool repair_t::apply(act::subject_t& subject, fighter_t& target) {
    if (unusable(subject, target) || !actor || !actor->unit_ptr)
        return false;
    unit::unit_t& tu = *target.unit_ptr;
    const uint8_t* p = params();
    const int32_t gauge = i32_at(p, 4), formula = i32_at(p, 8);
    double amount = 0.0;
    if (formula == 27) {
        amount = std::max(gauge_maximum(target, 27, gauge, 0.0), 1.0);
    } else {
        const double X = target_value(target, formula);
        double v = (f32_at(p, 20) * X + f32_at(p, 24)) * f32_at(p, 28);
        if (v > 0.0 && actor->unit_ptr->has_passive(115)) {
            double k0 = 0.0, k1 = 0.0;
            for (const auto& [passive, count] : actor->unit_ptr->collect_passives(115)) {
                const prow_t r{passive.row};
                if (!(r.word(6) != 1 || (effect[0x55] & 0x04)))
                    continue;
                const int32_t selector = r.value();
                if (selector >= 1 && selector <= 3 && selector + 1 == formula) {
                    k0 = r.a();
                    k1 = r.b();
                }
            }
            v = v + v * k1 + k0;
        }
        amount = std::max(v, 1.0);
    }
    bool modified = false;
    if (gauge == gauge_life && healing_modified(tu, *actor->unit_ptr, effect)) {
        double s = 0.0;
        for (const auto& [passive, count] : tu.collect_passives(45))
            s += double(float(count)) * prow_t{passive.row}.a();
        if (s != 0.0) {
            amount *= s;
            modified = true;
        }
    }
    const double current = target_value(target, gauge);
    double new_value = 0.0;
    if (formula == 27 && !modified) {
        new_value = std::max(current + amount, amount);
    } else {
        amount = std::trunc(amount);
        new_value = std::max(current + amount, 0.0);
    }
    set_gauge(target, gauge, new_value);
    record_gauge_change(subject, target, gauge, new_value, amount, false, current);
    log_life_change(act, subject, tu);
    if (act && subject.gauges) {
        const int32_t d = subject.gauges->groups[0].change, t = subject.gauges->groups[1].change;
        if ((d != 0 && gauge != gauge_tp) || (d == 0 && gauge == gauge_mp))
            push_log4(*act, gauge_actions_amount_line(d < 0 ? 18 : 19, tu, d));
        if ((t != 0 && gauge != gauge_mp) || (t == 0 && gauge == gauge_tp))
            push_log4(*act, gauge_actions_amount_line(t < 0 ? 11 : 10, tu, t));
    }
    const unit::unit_t& au = *actor->unit_ptr;
    if (act && (act->options & 0x01) && subject.row && (subject.row[70] & 0x20)) {
        if (amount >= 0.0) {
            if (gauge_actions_same_side(au, tu) && &au != &tu && au.current_row() &&
                i32_at(au.current_row(), 12) == 1)
                subject.values.push_back(37);
        } else if (!(effect[0x51] & 0x20)) {
            subject.values.push_back(12);
            const double M = target.max_life;
            if (tu.life() < 1.0)
                subject.values.push_back(gauge_actions_same_side(au, tu) ? 16 : 17);
            else if (M > 0.0 && std::floor(new_value / M) <= 20.0 && std::floor(current / M) > 20.0)
                subject.values.push_back(15);
        }
    }
    return true;
}

bool down_mtg_t::apply(act::subject_t& subject, fighter_t& target) {
    if (unusable(subject, target) || !actor || !actor->unit_ptr)
        return false;
    const uint8_t* p = params();
    const int32_t gauge = i32_at(p, 0);
    const double amount = f32_at(p, 20);
    const bool item = request && request->item;
    const int32_t guard = item ? 68 : 142;
    if ((gauge == 12 && actor->unit_ptr->has_passive(guard)) ||
        (gauge == gauge_tp && target.unit_ptr->has_passive(guard)))
        return false;
    if (state && (state->difficulty.flags() & 0x20) &&
        ((gauge == 12 && gauge_actions_is_the_player(actor->unit_ptr)) ||
         (gauge == gauge_tp && gauge_actions_is_the_player(target.unit_ptr))))
        return false;
    const double current = target_value(target, gauge);
    const double new_value = current - amount;
    set_gauge(target, gauge, new_value);
    record_gauge_change(subject, target, gauge, new_value, -amount, false, current);
    log_life_change(act, subject, *target.unit_ptr);
    if (act && !item && (gauge == 12 || gauge == gauge_tp) && amount > 0.0)
        push_log4(*act, gauge_actions_amount_line(11, *target.unit_ptr, std::trunc(std::fabs(amount))));
    if (gauge == gauge_tp && subject.row && (subject.row[70] & 0x20)) {
        const double n = std::trunc(new_value), c = std::trunc(current);
        if (n <= 0.0 && (c > 0.0 || item))
            subject.values.push_back(34);
        else if ((n <= 10.0 && c > 10.0) || (n <= 20.0 && c > 20.0))
            subject.values.push_back(33);
        else if (item)
            subject.values.push_back(13);
    }
    target.changed = true;
    return true;
}

add_tp_t::~add_tp_t() = default;

void add_tp_t::after_compute(fighters_t& fighters, int32_t stage) {
    (void)stage;
    if (!act || !actor || !actor->unit_ptr || actor->unit_ptr->ally_flags() == 0 || !state)
        return;
    const std::shared_ptr<unit::player_unit_t> player = state->player();
    if (!player)
        return;
    const bool damaged = std::any_of(fighters.begin(), fighters.end(), [](const fighter_t* f) {
        return f && (f->damage_total != 0.0 || std::isnan(f->damage_total));
    });
    if (!damaged)
        return;
    fighter_t* pf = nullptr;
    for (fighter_t* f : fighters)
        if (f && gauge_actions_is_the_player(f->unit_ptr)) {
            pf = f;
            break;
        }
    if (!pf) {
        made_player = std::make_unique<fighter_t>(player);
        pf = made_player.get();
        fighters.push_back(pf);
    }
    act::subject_t& subject = subject_of(*player);
    const double amount = double(i32_at(params(), 0));
    const double current = target_value(*pf, gauge_tp);
    const double new_value = std::max(current + amount, 0.0);
    set_gauge(*pf, gauge_tp, new_value);
    record_gauge_change(subject, *pf, gauge_tp, new_value, amount, false, current);
    const int32_t t = subject.gauges ? subject.gauges->groups[1].change : 0;
    push_log4(*act, gauge_actions_amount_line(t < 0 ? 11 : 10, *player, t));
}

bool append_vital_t::is_hit(fighter_t& target) {
    if (!gauge_actions_is_the_player(target.unit_ptr))
        return false;
    hit_cache.emplace(target.unit_ptr->id, 0);
    return true;
}

bool append_vital_t::apply(act::subject_t& subject, fighter_t& target) {
    if (unusable(subject, target) || !gauge_actions_is_the_player(target.unit_ptr))
        return false;
    unit::unit_t& tu = *target.unit_ptr;
    data::dungeon_t& record = data::dungeon().edit();
    const uint8_t* p = params();
    const double f = f32_at(p, 20);
    if (!std::isnan(f) && std::trunc(f) != 0.0) {
        const double life = target.clamp_life();
        tu.set_life(life, true);
        record.value8 = std::clamp(record.value8 + f, -99999.0, 99999.0);
        if (act) {
            const std::u16string line =
                gauge_actions_amount_line(f >= 0.0 ? 252 : 253, tu, std::trunc(std::fabs(f)));
            if (!line.empty())
                push_log4(*act, line);
            auto so = std::make_unique<act::show_hp_t>();
            so->kind = uint8_t(tu.type);
            so->unit = tu.id;
            so->hp = target.clamp_life();
            so->max = tu.max_life();
            so->footer_flag = tu.in_pinch_flag();
            so->immediate = true;
            act->suborders.push_back(std::move(so));
        }
    }
    const int32_t i = i32_at(p, 0);
    if (i != unset && i != 0) {
        record.after_value8[1] =
            int32_t(std::clamp<int64_t>(int64_t(record.after_value8[1]) + i, -99999, 99999));
        if (act) {
            const std::u16string line = gauge_actions_amount_line(i > 0 ? 254 : 255, tu, double(i));
            if (!line.empty())
                push_log4(*act, line);
        }
    }
    return true;
}

void ensuite_t::after_compute(fighters_t& fighters, int32_t stage) {
    (void)fighters, (void)stage;
    const auto row = info::skill_row(i32_at(params(), 0));
    if (!row || !state || !actor || !gauge_actions_is_the_player(actor->unit_ptr))
        return;
    auto& queue = state->control.step_requests;
    player_request_t entry;
    entry.skill = row->data();
    entry.first_of_batch = queue.empty();
    queue.push_back(entry);
}

void handover_t::after_compute(fighters_t& fighters, int32_t stage) {
    (void)fighters, (void)stage;
    const auto row = info::skill_row(i32_at(params(), 0));
    if (!row || !state)
        return;
    auto entry = std::make_unique<player_request_t>();
    entry->skill = row->data();
    entry->key = i32_at(params(), 4);
    auto& heap = state->control.request_heap;
    heap.push_back(std::move(entry));
    std::push_heap(heap.begin(), heap.end(), [](const auto& a, const auto& b) { return a->key < b->key; });
}

bool repair_usage_test(unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect) {
    if (candidate.row_flag_2())
        return false;
    const int32_t gauge = i32_at(effect, 0x24);
    double r = DBL_MAX;
    auto ratio = [](double value, double maximum) { return std::clamp(value / maximum, 0.0, 1.0); };
    const std::shared_ptr<unit::player_unit_t> player = actor.state ? actor.state->player() : nullptr;
    switch (gauge) {
    case 10:
        r = ratio(actor.life(), actor.max_life());
        break;
    case 23:
        r = ratio(candidate.life(), candidate.max_life());
        break;
    case 11:
    case 12:
    case 24:
    case 25:
        if ((gauge == 24 || gauge == 25) && !(actor.ally_flags() == 0 || (candidate.ally_flags() & 0x01)))
            break;
        if (player)
            r = gauge == 11 || gauge == 24 ? ratio(double(player->mp()), double(player->mp_max()))
                                           : ratio(double(player->tp()), double(player->tp_limit()));
        break;
    default:
        break;
    }
    if (r > btConfig::get_double_or(34, 0.9))
        return false;
    if ((gauge == 10 && healing_modified(actor, actor, effect)) ||
        (gauge == 23 && healing_modified(candidate, actor, effect)))
        return false;
    auto* npc = dynamic_cast<unit::npc_unit_t*>(&actor);
    if (!npc)
        return false;
    ai_t& ai = *npc->get_ai();
    if (!ai.own_generator) {
        ai.own_generator = std::make_unique<Xorshift::xorshift_t<64>>(actor.seeds);
        ai.own_generator->discard(3);
    }
    const double lo = btConfig::get_double_or(36, 0.0), hi = btConfig::get_double_or(37, 1.0),
                 e = btConfig::get_double_or(35, 1.5);
    double p = lo == hi ? lo : std::pow(1.0 - r, e) * (hi - lo) + lo;
    p = std::clamp(p, std::min(lo, hi), std::max(lo, hi));
    return Xorshift::bernoulli(*ai.own_generator, p);
}

int32_t repair_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                          int32_t flag) {
    (void)flag;
    return repair_usage_test(const_cast<unit::unit_t&>(actor), candidate, effect) ? 0 : 2;
}

} // namespace quillon::battle::logic
