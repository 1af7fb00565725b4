// What a landed hit sets off beyond the damage: conditions it breaks, the TP and life drains, the damaged
// unit's counter-attacks, its split and its calls for help; and the attack's rule for the non-player choice.
#include "battle/act/action_t.h"
#include "battle/act/suborders.h"
#include "battle/interface/gauge_change.h"
#include "battle/logic/Presenters.h"
#include "battle/logic/actions/attack_passives.h"
#include "battle/logic/actions/attack_t.h"
#include "battle/logic/actions/condition_actions.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/fighter_values.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/state/battle_state.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/ConditionMaps.h"
#include "data/MasterRows.h"
#include "data/MasterTables.h"
#include "qlib/Xorshift.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace quillon::battle::logic {

using namespace attack_detail;

namespace {

constexpr int32_t sleep_condition = 0x24000002;
constexpr int32_t hold_condition = 0x24000007;
constexpr int32_t broken_by_hit = 0x24000019;

const char16_t* attack_follow_ups_side_colour(const unit::unit_t& unit) {
    return unit.ally_flags() != 0 ? btText::colour_friend : btText::colour_foe;
}

std::shared_ptr<ai_t> attack_follow_ups_ai_of(const fighter_t& f) {
    auto* npc = dynamic_cast<unit::npc_unit_t*>(f.unit_ptr);
    return npc ? npc->get_ai() : nullptr;
}

bool attack_follow_ups_row_flag(const unit::unit_t& unit, size_t at, uint8_t bit) {
    return unit.current_row() && (unit.current_row()[at] & bit);
}

bool attack_follow_ups_unit_row_exists(int32_t id) {
    return id != 0 && id != unset && info::unit_row(id).has_value();
}

std::u16string attack_follow_ups_amount_line(int32_t text_id, const unit::unit_t& unit, double amount) {
    btText::message_t line = btText::expand(text_id);
    line.put_unit_coloured(unit.current_row_id(), attack_follow_ups_side_colour(unit));
    line.put_num(int32_t(std::fabs(amount)));
    return line.text;
}

// Up to `count` chance draws per chance, lowest chance first; true at the first success.
bool draw_grouped(const std::map<double, uint32_t>& chances, Xorshift::xorshift_t<32>& stream) {
    for (const auto& [p, count] : chances)
        for (uint32_t k = 0; k < count; ++k)
            if (Xorshift::bernoulli32(stream, p))
                return true;
    return false;
}

} // namespace

bool break_conditions(act::action_t* act, fighter_t& T, int32_t kind, const uint8_t* block) {
    if (!T.unit_ptr)
        return false;
    unit::unit_t& U = *T.unit_ptr;
    const int32_t s = side_class(U);
    Xorshift::xorshift_t<32>& stream = effect_stream(hit_break_seed, s != 0);
    std::vector<int32_t> before;
    bool removed = false;
    auto remove = [&](unit::unit_t& u, int32_t id) {
        const std::vector<int32_t> ids = data::condition_ids_sorted(u.conditions());
        const data::condition_change_t change = data::remove_conditions_of_source(u.conditions_mutable(), id);
        if (change.changed && !removed) {
            before = ids;
            removed = true;
        }
    };
    if (!U.conditions().empty()) {
        std::map<int32_t, std::map<double, uint32_t>> groups;
        for (const auto& [passive, count] : U.collect_passives(55)) {
            const prow_t r{passive.row};
            if (r.value() == sleep_condition && block && (block[2] & attack_flag::keeps_sleep))
                continue;
            const double p = r.side(s);
            if (!std::isnan(p))
                groups[r.value()][p] += count;
        }
        for (const auto& [id, chances] : groups)
            if (U.has_condition(id) && draw_grouped(chances, stream))
                remove(U, id);
    }
    if (U.has_condition(broken_by_hit))
        remove(U, broken_by_hit);
    if (removed) {
        T.conditions_changed = true;
        if (act)
            present_condition_change(*act, U, before, data::condition_ids_sorted(U.conditions()), {}, kind);
    }
    if (const std::shared_ptr<unit::unit_t> H = unit::chained_object(U)) {
        std::map<double, uint32_t> chances;
        for (const auto& [passive, count] : H->collect_passives(73)) {
            const double p = prow_t{passive.row}.side(s);
            if (!std::isnan(p))
                chances[p] += count;
        }
        if (draw_grouped(chances, stream)) {
            const std::vector<int32_t> ids = data::condition_ids_sorted(H->conditions());
            const data::condition_change_t change =
                data::remove_conditions_of_source(H->conditions_mutable(), hold_condition);
            if (change.changed && act)
                present_condition_change(*act, *H, ids, data::condition_ids_sorted(H->conditions()), {},
                                         kind);
        }
    }
    return removed;
}

act::unit_t& attack_t::record_of(const unit::unit_t& unit) {
    if (act->user.id != 0 && act->user.id == unit.id)
        return act->user;
    return subject_of(unit);
}

void attack_t::tp_drain(act::unit_t& record, fighter_t& T, fighter_t& A, const passive_source_t& source,
                        double D) {
    auto* player = dynamic_cast<unit::player_unit_t*>(T.unit_ptr);
    if (!player || !class_bit(effect, A) || source_row() || !(D > 0.0) || A.unit_ptr == T.unit_ptr ||
        player->has_passive(142) || !source.has(53))
        return;
    if (state && (state->difficulty.flags() & 0x20))
        return;
    Xorshift::xorshift_t<32>& stream = effect_stream(drain_seed);
    int32_t drained = 0;
    for (const auto& [passive, count] : source.totals(53)) {
        const prow_t r{passive.row};
        for (uint32_t k = 0; k < count; ++k)
            if (Xorshift::bernoulli32(stream, r.a()))
                drained += r.value();
    }
    if (drained <= 0)
        return;
    const int32_t old_tp = player->tp();
    const int32_t new_tp = old_tp - drained;
    set_gauge(T, gauge_tp, double(new_tp));
    record_gauge_change(record, T, gauge_tp, double(new_tp), -double(drained), false, double(old_tp));
    push_log4(*act, unit_log_text(11, *T.unit_ptr));
    if (act->options & 0x01) {
        if (new_tp <= 0 && old_tp > 0)
            record.values.push_back(34);
        else if ((old_tp > 20 && new_tp <= 20) || (old_tp > 10 && new_tp <= 10))
            record.values.push_back(33);
    }
}

void attack_t::life_drain(fighter_t& T, fighter_t& A, const passive_source_t& source, double D,
                          bool base_critical, bool option) {
    unit::unit_t& au = *A.unit_ptr;
    unit::unit_t& tu = *T.unit_ptr;
    if (!class_bit(effect, A) || source_row() || !au.is_alive() || attack_follow_ups_row_flag(tu, 70, 0x02) ||
        !(D > 0.0) || A.unit_ptr == T.unit_ptr || !source.has(19))
        return;
    Xorshift::xorshift_t<32>& stream = effect_stream(drain_seed);
    step_stream_once(stream, effect);
    const int32_t cls = (tu.enemy_flags() & 0x04) ? 2 : T.side;
    double amount = 0.0;
    for (const auto& [passive, count] : source.totals(19)) {
        const prow_t r{passive.row};
        if (r.value() != 0 && !base_critical)
            continue;
        double x = r.side(cls);
        if (option)
            x = double(r.word(6)) * x / 100.0;
        if (x >= 1.0 || (x > 0.0 && Xorshift::bernoulli32(stream, x)))
            amount += double(r.second()) * D / 100.0;
    }
    if (!(amount > 0.0))
        return;
    const double healed = std::max(1.0, std::floor(amount));
    const double old_life = au.life();
    set_gauge(A, gauge_life, old_life + healed);
    record_gauge_change(record_of(au), A, gauge_life, au.life(), au.life() - old_life, false, old_life);
    push_log4(*act, attack_follow_ups_amount_line(16, au, healed));
}

void attack_t::counter_attack(act::unit_t& record, fighter_t& T, fighter_t& A, double D) {
    (void)record;
    if (!act || !(effect[32] & attack_flag::class_1) || (effect[33] & attack_flag::no_counter) ||
        weapon_effect || source_row())
        return;
    if (const std::shared_ptr<ai_t> theirs = attack_follow_ups_ai_of(A); theirs && theirs->defeat_number > 0)
        return;
    unit::unit_t& tu = *T.unit_ptr;
    unit::unit_t& au = *A.unit_ptr;
    const int32_t akin = kin_of(au);
    for (const auto& [passive, count] : tu.collect_passives(46)) {
        const prow_t row{passive.row};
        if (row.second() != 0 && row.second() != akin)
            continue;
        if (passive.row[30] == 0 && !(D > 0.0))
            continue;
        auto [first, last] = find_attack_records(row.value());
        if (first == last)
            continue;
        const info::skillinf_t counter = *first;
        std::shared_ptr<uint8_t> flag1, flag2;
        if (row.word(6) != 0) {
            flag1 = std::make_shared<uint8_t>(1);
            flag2 = std::make_shared<uint8_t>(1);
            push_log4(*act, unit_log_text(row.word(6), au), flag1);
            push_log4(*act, unit_log_text(row.word(6), tu), flag2);
        }
        const int32_t visual = counter.i32(8);
        const bool named = visual != 0 && (uint32_t(visual) >> 24) != 0x23;
        bool landed = false, has_attack_row = false;
        for (auto it = first; it != last; ++it)
            has_attack_row = has_attack_row || info::skillinf_t(*it).kind() == 2;
        for (auto it = first; it != last; ++it) {
            const info::skillinf_t r = *it;
            if (r.kind() != 2)
                continue;
            const double L = A.clamp_life();
            const passive_source_t theirs(nullptr, &tu);
            damage_input_t in;
            in.attacker = &T;
            in.source = &theirs;
            in.target = &A;
            in.effect = r.data();
            in.life = L;
            const double D2 = compute_damage(in).damage;
            landed = true;
            set_gauge(A, gauge_life, L - D2);
            record_gauge_change(act->user, A, gauge_life, L - D2, -D2, false, L);
            if (D2 > 0.0)
                if (const std::shared_ptr<ai_t> ai = attack_follow_ups_ai_of(T))
                    ai->attacker_mask |= au.type;
            if (passive.row[29] != 0 && au.life() < 1.0)
                A.defeated_by = T.unit;
            if (passive.row[28] != 0 && act->user.hp_change) {
                const double n = act->user.hp_change->delta;
                const basic_string_t<char16_t>& name = btText::name(counter.id());
                btText::message_t line;
                if (named && !name.empty() && n <= 0.0) {
                    line = btText::expand(168);
                    line.put_unit_coloured(au.current_row_id(), attack_follow_ups_side_colour(au));
                    line.put_num(int32_t(std::fabs(n)));
                    line.put_tag(1, name, btText::colour_skill);
                } else {
                    line = btText::expand(n > 0.0 ? 16 : 14);
                    line.put_unit_coloured(au.current_row_id(), attack_follow_ups_side_colour(au));
                    line.put_num(int32_t(std::fabs(n)));
                    line.put_col(btText::colour_end);
                }
                push_log4(*act, line.text);
            }
            if (D2 > 0.0 && attack_follow_ups_row_flag(au, 70, 0x20) && au.life() < 1.0)
                act->user.values.push_back(16);
        }
        // The counter's hold of L1's flag: cleared once an attack row landed.
        std::shared_ptr<uint8_t> held1 = flag1;
        if (landed && held1)
            *held1 = 0;
        // Its conditions go to the attacker when an attack row landed, or when it has none.
        bool given = false, reflection = false;
        for (auto it = first; it != last; ++it) {
            const info::skillinf_t r = *it;
            if (r.kind() != 4)
                continue;
            exec_request_t use(r.data(), 0, std::weak_ptr<void>(), false);
            condition_t giving(act, &T, scratch, &use, r.data(), nullptr);
            giving.on_reflection = [&] {
                if (!flag1 || !flag2 || !*flag1 || !*flag2)
                    return;
                held1.reset();
                push_log4(*act, unit_log_text(row.word(6), tu), std::make_shared<uint8_t>(1));
                reflection = true;
            };
            given = giving.apply_to(act->user, A, landed || !has_attack_row) || given;
        }
        if (given) {
            if (reflection && flag2 && (!held1 || *flag1))
                *flag2 = 0;
            else if (held1)
                *held1 = 0;
        }
        if (landed && named)
            act->suborders.push_back(std::make_unique<act::singly_so>(
                visual, act::unit_area_t{au.id, au.area}, act::unit_area_t{au.id, au.area}));
    }
}

void attack_t::split_and_call(fighter_t& T, double D) {
    unit::unit_t& tu = *T.unit_ptr;
    if (!(D > 0.0) || !tu.is_alive())
        return;
    const bool splitting = (effect[32] & attack_flag::class_1) || (effect[84] & 0x80) || (effect[80] & 0x40);
    if (splitting && tu.has_passive(49) && !(tu.enemy_flags() & 0x04) && !(tu.ally_flags() & 0x0C)) {
        const double r = T.max_life != 0.0 ? std::max(0.0, tu.life() / T.max_life) : 0.0;
        for (const auto& [passive, count] : tu.collect_passives(49)) {
            const prow_t row{passive.row};
            if (!(r < row.a()) || !attack_follow_ups_unit_row_exists(row.value()))
                continue;
            if (!T.split)
                T.split = std::make_unique<fighter_t::spawn_record_t>();
            T.split->rows.push_back(row.value());
            T.split->rows.push_back(row.value());
            T.split->ratio = r / row.a();
            T.split->passive = passive.row;
            break;
        }
    }
    const std::shared_ptr<ai_t> ai = attack_follow_ups_ai_of(T);
    const bool by_player = actor && dynamic_cast<unit::player_unit_t*>(actor->unit_ptr);
    if (!ai || !by_player || !tu.has_passive(48))
        return;
    const int32_t h = ai->hits_taken;
    for (const auto& [passive, count] : tu.collect_passives(48)) {
        const prow_t row{passive.row};
        const int32_t n0 = row.word(7);
        const double n1 = row.a();
        if (h < n0)
            continue;
        const double t = n1 == double(n0) ? 1.0 : (double(h) - double(n0)) / (n1 - double(n0));
        const double b = row.b(), c = row.c();
        const double p = b == c ? b : b + (c - b) * t;
        if (!Xorshift::bernoulli32(effect_stream(call_seed), p))
            continue;
        T.call = std::make_unique<fighter_t::spawn_record_t>();
        for (int32_t id : {row.value(), row.second(), row.word(6)})
            if (attack_follow_ups_unit_row_exists(id))
                T.call->rows.push_back(id);
        if (!T.call->rows.empty()) {
            ai->hits_taken = 0;
            return;
        }
        T.call.reset();
    }
}

int32_t attack_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                          int32_t flag) {
    (void)flag;
    if ((actor.ally_flags() & 0x02) && !(effect[34] & 0x08) && candidate.has_condition(sleep_condition))
        return 1;
    if (((effect[84] & 0x80) || (effect[80] & 0x40)) && unit::chained_object(actor))
        return 1;
    return 0;
}

} // namespace quillon::battle::logic
