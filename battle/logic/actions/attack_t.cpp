#include "battle/logic/actions/attack_t.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/suborders.h"
#include "battle/interface/gauge_change.h"
#include "battle/logic/actions/attack_passives.h"
#include "battle/unit/ai_t.h"
#include "battle/state/dungeon_roles.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/fighter_values.h"
#include "battle/logic/hit_tests.h"
#include "battle/state/btText.h"
#include "battle/state/battle_state.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "data/MasterRows.h"
#include "data/MasterTables.h"
#include "data/UnitStats.h"
#include "qlib/Xorshift.h"
#include "qlib/HookRegistry.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace quillon::battle::logic {

using namespace attack_detail;

namespace {

attack_evasion_test_t& evasion_test_override() {
    static attack_evasion_test_t test;
    return test;
}

const char16_t* attack_t_side_colour(const unit::unit_t& unit) {
    return unit.ally_flags() != 0 ? btText::colour_friend : btText::colour_foe;
}

unit::npc_unit_t* as_npc(const fighter_t& f) {
    return dynamic_cast<unit::npc_unit_t*>(f.unit_ptr);
}

std::shared_ptr<ai_t> attack_t_ai_of(const fighter_t& f) {
    unit::npc_unit_t* npc = as_npc(f);
    return npc ? npc->get_ai() : nullptr;
}

bool attack_t_row_flag(const unit::unit_t& unit, size_t at, uint8_t bit) {
    return unit.current_row() && (unit.current_row()[at] & bit);
}

bool attack_t_unit_row_exists(int32_t id) {
    return id != 0 && id != unset && info::unit_row(id).has_value();
}

// A damage line: "<unit>" the unit, "<num>" the amount.
std::u16string amount_text(int32_t text_id, const unit::unit_t& unit, double amount) {
    btText::message_t line = btText::expand(text_id);
    line.put_unit_coloured(unit.current_row_id(), attack_t_side_colour(unit));
    line.put_num(int32_t(std::fabs(amount)));
    return line.text;
}

} // namespace

void set_attack_evasion_test_for_testing(attack_evasion_test_t test) {
    evasion_test_override() = std::move(test);
}
QUILLON_HOOK("battle", "set_attack_evasion_test_for_testing", evasion_test_override(),
             evasion_test_override() = nullptr);

std::u16string unit_log_text(int32_t text_id, const unit::unit_t& unit) {
    btText::message_t line = btText::expand(text_id);
    line.put_unit_coloured(unit.current_row_id(), attack_t_side_colour(unit));
    return line.text;
}

void push_log4(act::action_t& act, const std::u16string& text, std::shared_ptr<uint8_t> mute) {
    act.suborders.push_back(std::make_unique<act::show_log_t<4>>(
        act.action_serial, basic_string_t<char16_t>(text.c_str(), int32_t(text.size())),
        std::weak_ptr<const void>(), std::shared_ptr<const uint8_t>(std::move(mute))));
}

attack_t::attack_t(act::action_t* act_record, fighter_t* acting, std::set<int32_t>* identified,
                   exec_request_t* use, const uint8_t* effect_row, const uint8_t* weapon_row)
    : action_t(act_record, acting, identified, use, effect_row, weapon_row), block(params()) {}

const data::item_t* attack_t::weapon() const {
    return request ? request->item.get() : nullptr;
}

const uint8_t* attack_t::source_row() const {
    return request ? request->third_record : nullptr;
}

const uint8_t* attack_t::skill_row() const {
    return request ? request->effective_record() : nullptr;
}

bool attack_t::class_bit(const uint8_t* effect_row, const fighter_t& attacker) {
    const bool second = attacker.unit_ptr && attack_t_row_flag(*attacker.unit_ptr, 72, 0x40);
    return (effect_row[32] & (second ? attack_flag::class_2 : attack_flag::class_1)) != 0;
}

bool attack_t::is_hit(fighter_t& target) {
    if (const attack_evasion_test_t& test = evasion_test_override())
        return test(hit_cache, target, *this) == 0;
    return attack_evasion(hit_cache, target, *this) == 0;
}

bool attack_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    if (weapon_effect || !actor || !actor->unit_ptr || !act)
        return false;
    unit::unit_t& u = *actor->unit_ptr;
    std::array<int32_t, 3> worn{0, 0, 0};
    if (dynamic_cast<unit::player_unit_t*>(&u))
        worn = data::equipped_ids(data::item_section(data::item_list_id_t::items).get(), u.row_id());
    int32_t effect_id = 0;
    for (int32_t kind : {58, 59}) {
        if (!u.has_passive(kind))
            continue;
        for (const auto& [passive, count] : u.collect_passives(kind)) {
            const prow_t r{passive.row};
            const int32_t id = int32_t(r.a());
            const std::array<int32_t, 3> wanted{r.word(4), r.word(5), r.word(6)};
            if (id == 0 || !(wanted == std::array<int32_t, 3>{0, 0, 0} || data::match_triple(worn, wanted)))
                continue;
            effect_id = id;
            break;
        }
    }
    if (effect_id < 0)
        act->suborders.push_back(
            std::make_unique<act::effect_so>(-effect_id, u.type, u.current_row_id(), u.dir, u.area, u.id));
    else if (effect_id > 0)
        act->suborders.push_back(std::make_unique<act::singly_so>(effect_id, act::unit_area_t{u.id, u.area},
                                                                  act::unit_area_t{u.id, u.area}));
    return false;
}

int32_t attack_t::reflect_check(fighter_t& target) {
    return logic::reflect_check(*this, target);
}

int32_t reflect_check(action_t& action, fighter_t& target) {
    const uint8_t* effect = action.effect;
    const fighter_t* actor = action.actor;
    auto& cache = action.cache;
    const uint8_t* skill = action.request ? action.request->effective_record() : nullptr;
    const bool source_row = action.request && action.request->third_record;
    if (!(effect[84] & 0x20) || (skill && (skill[83] & 0x01)) || &target == actor ||
        (actor && target.unit_ptr == actor->unit_ptr) || action.weapon_effect || source_row ||
        !target.unit_ptr)
        return 0;
    const int32_t key = target.unit_ptr->id;
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    int32_t answer = 0;
    const unit::unit_t& tu = *target.unit_ptr;
    if (tu.has_passive(101)) {
        answer = 1;
    } else if (tu.has_passive(137)) {
        bool attacking = false;
        const int32_t id = fld_detail::le_i32(effect);
        for (auto [it, end] = find_attack_records(id); it != end; ++it) {
            const info::skillinf_t r = *it;
            if (r.kind() == 2 && (r.u8(32) & 0x01) && !(r.u8(33) & 0x02)) {
                attacking = true;
                break;
            }
        }
        if (attacking) {
            const double p = tu.passive_total(137);
            if (p >= 1.0 || (p > 0.0 && Xorshift::bernoulli32(effect_stream(reflection_seed), p)))
                answer = 2;
        }
    }
    cache[key] = answer;
    return answer;
}

bool attack_t::guard_check(fighter_t& target, bool base_critical) {
    (void)base_critical;
    if (source_row() || !actor || !actor->unit_ptr || !target.unit_ptr)
        return false;
    const unit::unit_t& au = *actor->unit_ptr;
    if (weapon_effect && !au.has_passive(129))
        return false;
    const unit::unit_t& tu = *target.unit_ptr;
    const int8_t s = int8_t(effect[40]), e = int8_t(effect[41]), c = int8_t(effect[42]);
    const bool cls = class_bit(effect, *actor);
    double p = 0.0;
    if (s != 0) {
        p = s + e + c < 100 ? double(s) / 100.0 : double(s) / std::max(double(c) + double(s), DBL_MIN);
    } else if (cls) {
        const bool special_target = (tu.enemy_flags() & 0x04) || (tu.ally_flags() & 0x0C);
        for (const auto& [passive, count] : au.collect_passives(21)) {
            const prow_t r{passive.row};
            if (r.value() != 0 && !base_critical)
                continue;
            const double v = special_target ? (r.second() == unset ? NAN : double(r.second()) / 10000.0)
                                            : r.side(target.side);
            if (!std::isnan(v))
                p = std::max(p, v);
        }
    }
    if (p > 0.0 && tu.has_passive(83))
        for (const auto& [passive, count] : tu.collect_passives(83)) {
            const double a = prow_t{passive.row}.a();
            if (!std::isnan(a))
                p = std::min(p, a);
        }
    if (!cls && !(p > 0.0))
        return false;
    Xorshift::xorshift_t<32>& stream = effect_stream(special_hit_seed);
    step_stream_once(stream, effect);
    return p >= 1.0 || (p > 0.0 && Xorshift::bernoulli32(stream, p));
}

bool attack_t::compute(act::subject_t& subject, fighter_t& target, fighters_t& fighters) {
    if (subject.count_a < 2 || !is_hit(target)) {
        if (target.flags[fighter_t::evaded_36] && act)
            act->always_miss_voice = true;
        return false;
    }
    if (!actor || !actor->unit_ptr || !target.unit_ptr || !act)
        return false;
    unit::unit_t& tu = *target.unit_ptr;
    if (attack_t_row_flag(tu, 69, 0x40) && &target != actor && as_npc(target)) {
        const std::shared_ptr<ai_t> ai = attack_t_ai_of(target);
        if (ai && ai->defeat_number != 0)
            return false;
    }
    const double actor_life = actor->clamp_life();
    const double target_life = target.clamp_life();
    double D = 0.0;
    const bool reflected = reflect_check(target) != 0;
    const bool option = (act->options & 0x04) != 0;
    const passive_source_t own(nullptr, actor->unit_ptr);

    damage_input_t in;
    in.target = &target;
    in.effect = effect;
    in.weapon_effect = weapon_effect;
    in.weapon = weapon();
    in.source_row = source_row();
    in.attack = this;
    in.reflected = reflected;
    in.life = target_life;

    damage_result_t result;
    bool surrounded = false;
    if (effect[33] & attack_flag::surround) {
        for (fighter_t* f : fighters) {
            if (!f || f == &target || !f->unit_ptr || !(f->unit_ptr->ally_flags() & 0x02))
                continue;
            const stratum::grid_point a = f->unit_ptr->area.low, b = tu.area.low;
            if (std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)) != 1)
                continue;
            surrounded = true;
            const passive_source_t theirs(nullptr, f->unit_ptr);
            damage_input_t one = in;
            one.attacker = f;
            one.source = &theirs;
            D += compute_damage(one).damage;
        }
    }
    if (!surrounded) {
        in.option = option;
        in.attacker = actor;
        in.source = &own;
        in.subject = &subject;
        result = compute_damage(in);
        D = result.damage;
        const data::item_t* item = weapon();
        if (result.critical && (effect[33] & attack_flag::configured_critical) && item && item->id != 0) {
            btText::message_t line = btText::expand(185);
            line.put_unit_coloured(tu.current_row_id(), attack_t_side_colour(tu));
            line.put_name(item->id);
            push_log4(*act, line.text);
        }
    }
    if (D > 0.0)
        if (const std::shared_ptr<ai_t> ai = attack_t_ai_of(target))
            if (ai->hits_taken < INT32_MAX)
                ++ai->hits_taken;
    if (reflected) {
        subject.mark_c = true;
        act::subject_t& own_subject = subject_of(*actor->unit_ptr);
        const passive_source_t theirs(nullptr, target.unit_ptr);
        return present(own_subject, *actor, target, theirs, actor_life, D, result.base_critical,
                       result.critical, result.special, option, true);
    }
    return present(subject, target, *actor, own, target_life, D, result.base_critical, result.critical,
                   result.special, option, false);
}

bool attack_t::present(act::unit_t& record, fighter_t& T, fighter_t& A, const passive_source_t& source,
                       double L, double D, bool base_critical, bool critical, bool special, bool option,
                       bool reflected) {
    unit::unit_t& tu = *T.unit_ptr;
    unit::unit_t& au = *A.unit_ptr;
    const double M = T.max_life;
    T.damage_total += D;
    double remaining = L - D;
    bool spared = false;
    if (attack_t_row_flag(tu, 69, 0x40) && remaining < 1.0) {
        if (&A == &T || A.unit_ptr == T.unit_ptr) {
            record.fate = 1;
            return true;
        }
        spared = true;
        remaining = 1.0;
        if (state) {
            if (!state->hi)
                state->hi = std::make_unique<std::deque<int32_t>>();
            state->hi->push_back(tu.id);
        }
        if (const std::shared_ptr<ai_t> ai = attack_t_ai_of(T)) {
            if (!as_npc(A)) {
                ai->defeat_number = 1;
            } else {
                const std::shared_ptr<ai_t> theirs = attack_t_ai_of(A);
                const int32_t next = std::max(1, (theirs ? theirs->defeat_number : 0) + 1);
                ai->defeat_number = ai->defeat_number != 0 ? std::min(ai->defeat_number, next) : next;
            }
        }
    }
    set_gauge(T, gauge_life, remaining);
    record_gauge_change(record, T, gauge_life, remaining, -D, spared, L);
    if (remaining < 1.0)
        record.fate = 1;
    if (D > 0.0)
        if (const std::shared_ptr<ai_t> ai = attack_t_ai_of(T))
            ai->attacker_mask |= au.type;
    if (reflected && act && !act->extra_areas.count(au.id)) {
        act->extra_areas[au.id] = au.area;
        const int32_t id = fld_detail::le_i32(effect);
        const bool named = !btText::name(id).empty();
        btText::message_t line = btText::expand(named ? 193 : 194);
        if (named)
            line.put_skill(id);
        line.put_unit_coloured(au.current_row_id(), attack_t_side_colour(au));
        push_log4(*act, line.text);
    }
    if (record.hp_change && !(attack_t_row_flag(au, 70, 0x02) && attack_t_row_flag(tu, 70, 0x02)) && act) {
        const double n = record.hp_change->delta;
        if (!T.log_mute)
            T.log_mute = std::make_shared<uint8_t>(0);
        if (critical)
            push_log4(*act, amount_text(12, tu, n), T.log_mute);
        else if (special)
            push_log4(*act, amount_text(13, tu, n), T.log_mute);
        push_log4(*act, amount_text(n > 0.0 ? 16 : 14, tu, n), T.log_mute);
    }
    if (act)
        for (const std::u16string& line : T.pending_logs)
            push_log4(*act, line);
    T.pending_logs.clear();
    const bool lives = tu.life() >= 1.0;
    if (D > 0.0 && attack_t_row_flag(tu, 70, 0x20) && !(effect[81] & 0x20)) {
        T.hit = true;
        if (act && (act->options & 0x01))
            record.values.push_back(12);
        if (lives) {
            if (M > 0.0 && int(remaining / M * 100.0) <= 20 && int(L / M * 100.0) >= 21)
                record.values.push_back(15);
        } else {
            const bool same = (au.ally_flags() == 0) == (tu.ally_flags() == 0);
            record.values.push_back(same ? 16 : 17);
        }
    }
    break_conditions(act, T, 0, block);
    if (!(effect[33] & attack_flag::surround)) {
        tp_drain(record, T, A, source, D);
        counter_attack(record, T, A, D);
        life_drain(T, A, source, D, base_critical, option);
    }
    if (D > 0.0 && lives && tu.has_passive(81) && M != 0.0) {
        const double r = tu.life() / M;
        for (const auto& [passive, count] : tu.collect_passives(81)) {
            const prow_t row{passive.row};
            if (r <= row.a() && attack_t_unit_row_exists(row.value())) {
                T.transform_to = row.value();
                break;
            }
        }
    }
    split_and_call(T, D);
    return true;
}

} // namespace quillon::battle::logic
