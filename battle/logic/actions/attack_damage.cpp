// The damage of one attacker against one target, in the fixed order of its steps: the base, the critical and
// special-hit rolls, defence, the multipliers of the passives on both sides, the difficulty, truncation, the
// critical and maximum forms, the never-kill rule and the kin guard.
#include "battle/act/unit_records.h"
#include "battle/logic/actions/attack_passives.h"
#include "battle/logic/actions/attack_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/fighter_values.h"
#include "battle/state/battle_state.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "data/MasterRows.h"
#include "data/UnitStats.h"
#include "qlib/Xorshift.h"
#include "qlib/btConfig.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace quillon::battle::logic {

using namespace attack_detail;

namespace {

// The largest double below x.
double just_below(double x) {
    return std::nextafter(x, -HUGE_VAL);
}

const unit::player_unit_t* attack_damage_as_player(const fighter_t& f) {
    return dynamic_cast<const unit::player_unit_t*>(f.unit_ptr);
}

// The level the grown statistics of a source row are taken at: the battle's player's, at least 1.
int32_t battle_level(const fighter_t& attacker) {
    const unit::unit_t* u = attacker.unit_ptr;
    const auto player = u && u->state ? u->state->player() : nullptr;
    return std::max(1, player ? player->level() : 1);
}

// The condition rule of the kind-63 and kind-72 rows: a row with an unset value counts for a unit holding a
// flagged condition, another for a unit holding the condition it names.
bool condition_rule(const prow_t& row, const unit::unit_t& unit) {
    return row.value() == unset ? has_flagged_condition(unit) : unit.has_condition(row.value());
}

} // namespace

damage_result_t compute_damage(const damage_input_t& in) {
    damage_result_t out;
    fighter_t& attacker = *in.attacker;
    fighter_t& target = *in.target;
    const unit::unit_t& tu = *target.unit_ptr;
    const uint8_t* row = in.effect;
    const uint8_t f0 = row[32], f1 = row[33], f2 = row[34], f3 = row[35];
    const int32_t row_kin = fld_detail::le_i32(row + 36);
    const int8_t special_pct = int8_t(row[40]), evasion_pct = int8_t(row[41]), critical_pct = int8_t(row[42]);
    const double mul = double(fld_detail::le_f32(row + 52));
    const double add = double(fld_detail::le_f32(row + 56));
    const double bonus = double(fld_detail::le_f32(row + 60));
    const double M = target.max_life;
    const double L = in.life;
    const bool has_source_row = in.source_row != nullptr;
    const bool plain = !in.weapon_effect && !has_source_row; // neither a weapon use nor a source row
    const bool cls = attack_t::class_bit(row, attacker);
    const int32_t tcls = target.side;
    auto value = [&](int32_t code) { return fighter_value(attacker, &target, code, 0.0); };

    // 1. Attribute, weapon-likeness and the scaling sign.
    int32_t attribute = fld_detail::le_i32(row + 68);
    if (attribute == -2 && attacker.unit_ptr)
        attribute = attacker.unit_ptr->display_group_id();
    const bool weapon_like = (f0 & attack_flag::weapon_like) || in.weapon_effect;
    const passive_source_t* source = in.source;
    int32_t sign = 0;
    if (f0 & attack_flag::needs_37)
        sign = source->has(37) ? 1 : -1;
    const bool scaling = sign >= 0;

    // 2. Base damage.
    double D = 0.0;
    data::passive_map_ptr item_map;
    passive_source_t item_source(nullptr, nullptr);
    if ((f1 & attack_flag::item_stat) && in.weapon_effect && in.weapon) {
        const data::item_t& item = *in.weapon;
        const data::stats_t stats = data::item_stats(item, attacker.base_stats);
        const int32_t kind = item.type();
        const bool flag10 = item.info && (info::unitinf_t(item.info).item_flags() & 0x10);
        const double v = kind == 7 && flag10                   ? stats[3]
                         : kind == 6 || (kind == 7 && !flag10) ? stats[1]
                         : kind == 8                           ? stats[2]
                                                               : 0.0;
        D = (add + v) * mul;
        out.base_critical = true;
        attribute = item.info ? fld_detail::le_i32(item.info + 4) : 0;
        if (attribute == -2)
            attribute = -1;
        item_map = data::passives(item, attacker.unit_ptr ? attacker.unit_ptr->row_id() : 0, true);
        item_source = passive_source_t(item_map.get(), nullptr);
        source = &item_source;
    } else if (f1 & attack_flag::maximum) {
        D = double(FLT_MAX);
    } else if (f0 & attack_flag::fixed) {
        D = add;
    } else {
        const int32_t code = (f1 & attack_flag::surround)        ? 28
                             : (f0 & attack_flag::max_life_base) ? 19
                             : (f0 & attack_flag::life_base)     ? 23
                             : (f0 & attack_flag::class_2)       ? 4
                                                                 : 2;
        double D1 = 0.0;
        if (has_source_row) {
            attribute = fld_detail::le_i32(row + 68);
            if (attribute == -2)
                attribute = -1;
            const data::stats_t grown = data::stats_at_level(battle_level(attacker), false, false, false,
                                                             info::unitinf_t(in.source_row));
            D1 = code == 2 ? grown[1] : code == 4 ? grown[3] : 0.0;
        } else {
            D1 = value(code);
            if (attack_damage_as_player(attacker) && code == 2) {
                const rows_t& rows = gather(*source, 61);
                double A = sum(rows, &prow_t::b), B = sum(rows, &prow_t::a);
                if (A != 0.0)
                    D1 = D1 * (1.0 + (D1 < 0.0 ? -A : A));
                if (B != 0.0)
                    D1 = D1 + B;
            }
            if ((f2 & attack_flag::times_mp) && attack_damage_as_player(attacker))
                D1 = D1 * std::max(1.0, fighter_value(attacker, &target, 11, 0.0));
        }
        D = scaling ? mul * D1 + add : D1;
        out.base_critical = (row[84] & 0x80) != 0;
    }

    // 3. The critical roll.
    bool critical = false;
    const uint8_t tb1 = tu.enemy_flags(), tb0 = tu.ally_flags();
    if ((f1 & attack_flag::maximum) || !in.subject) {
    } else if ((tb1 & 0x06) || (tb0 & 0x0C) || has_source_row) {
    } else if ((f1 & attack_flag::kin_critical) && kin_of(tu) != 0 && kin_of(tu) == row_kin) {
        critical = true;
    } else if (critical_pct != 0) {
        const double c = critical_pct, s = special_pct, e = evasion_pct;
        const double p = c + s + e < 100.0 ? c / 100.0 : c / std::max(s + c, DBL_MIN);
        critical = Xorshift::bernoulli32(effect_stream(critical_seed), p);
    } else if (f1 & attack_flag::configured_critical) {
        critical = Xorshift::bernoulli32(effect_stream(critical_seed), btConfig::get_double_or(63, 0.0));
    } else if (cls) {
        const int32_t kin = kin_of(tu);
        if (kin != 0 && source->any(71, [&](const info::passiveinf_t& p) { return p.target() == kin; })) {
            critical = true;
        } else if (source->has(20) && !tu.has_passive(80)) {
            Xorshift::xorshift_t<32>& stream = effect_stream(critical_seed);
            step_stream_once(stream, row);
            for (const auto& [at, count] : gather(*source, 20)) {
                double r = prow_t{at}.side(tcls);
                if (in.option)
                    r *= double(btConfig::get_float_or(64, 1.0f));
                if (!(r > 0.0))
                    continue;
                for (uint32_t k = 0; k < count && !critical; ++k)
                    critical = Xorshift::bernoulli32(stream, r);
                if (critical)
                    break;
            }
        }
    }
    if (in.subject)
        in.subject->mark_a = critical;
    out.critical = critical;

    // 4. The special hit.
    bool special = false;
    if (!critical && in.subject && in.attack && in.attack->guard_check(target, out.base_critical)) {
        special = true;
        in.subject->count_a = 3;
        D = D + btConfig::get_double_or(158, 0.0);
    }
    out.special = special;

    // 5, 6. Defence.
    if (!special && !weapon_like)
        D = D - 0.5 * value(16);
    D = std::max(D, 1.0);

    // 7. The kin multiplier.
    double M1 = 1.0;
    const int32_t kin = tu.has_passive(30) ? int32_t(0x28000001) : kin_of(tu);
    if (cls && source->has(57) && kin != 0)
        M1 += sum(gather(*source, 57), &prow_t::b, [&](const prow_t& r) { return r.value() == kin; });
    if ((f2 & attack_flag::race_bonus) && row_kin != 0 && row_kin == kin)
        M1 += btConfig::get_double_or(69, 0.0);

    // 8. The attacker's conditions and its skill-kind passives.
    const unit::unit_t* au = attacker.unit_ptr;
    if (plain && au) {
        if (cls && !au->conditions().empty())
            for (const auto& [at, count] : gather(*source, 63)) {
                const prow_t r{at};
                const double v = r.side(tcls);
                if (!std::isnan(v) && condition_rule(r, *au))
                    M1 += double(count) * v;
            }
        const int32_t effect_id = fld_detail::le_i32(row);
        M1 += low_high(gather(*source, 6), &prow_t::b, [&](const prow_t& r) {
            if (r.second() != unset && r.second() != effect_id)
                return false;
            return (r.value() == 1 && (f0 & attack_flag::class_1)) ||
                   (r.value() == 3 && (f0 & attack_flag::class_2));
        });
    }

    // 9. The target's resistances.
    double M2 = M1 + low_high(gather(tu, 7), &prow_t::b);
    if (special)
        M2 += btConfig::get_double_or(157, 0.0);

    // 10. The row's bonus rate.
    const double M3 = !scaling ? M2 : bonus >= 1.0 ? (bonus - 1.0) + M2 : bonus * M2;
    D = std::max(M3 * D, 1.0);

    // 11. The target's guard against the attacker's kind.
    if (!has_source_row) {
        const int32_t attacker_row = au ? au->current_row_id() : 0;
        const double M4 = 1.0 + sum(gather(tu, 31), &prow_t::b, [&](const prow_t& r) {
                              for (int k = 4; k <= 7; ++k)
                                  if (r.word(k) == attacker_row)
                                      return true;
                              return false;
                          });
        D = std::max(M4 * D, 0.0);
    }

    // 12. Attributes.
    if (!in.reflected && attribute >= 0 && attribute <= 2) {
        double R = 0.0, N = 0.0;
        for (const auto& [at, count] : gather(tu, 5)) {
            const prow_t r{at};
            if (r.value() != attribute && r.value() != unset)
                continue;
            const double v = double(count) * r.side(tcls);
            if (std::isnan(v))
                continue;
            if (r.second() <= 0)
                R += v;
            if (r.second() < 0)
                N += v;
        }
        if (N != 0.0)
            R = R + N * (1.0 - N);
        double A = 0.0;
        if (plain)
            for (const auto& [at, count] : gather(*source, 4)) {
                const prow_t r{at};
                const double v = r.side(tcls);
                if (r.value() == attribute && !std::isnan(v))
                    A += double(count) * v;
            }
        D = D * (A - R + 1.0);
    }

    // 13. Further multipliers of both sides.
    double M5 = 1.0;
    if (plain)
        M5 += sum(gather(*source, 8), &prow_t::b,
                  [&](const prow_t& r) { return r.value() != 1 || out.base_critical; });
    M5 += sum(gather(tu, 9), &prow_t::b);
    if (!tu.conditions().empty())
        for (const auto& [at, count] : gather(tu, 72)) {
            const prow_t r{at};
            const double v = r.side(tcls);
            if (!std::isnan(v) && condition_rule(r, tu))
                M5 += double(count) * v;
        }
    if (!has_source_row) {
        if (au && source->has(79) && const_cast<unit::unit_t*>(au)->log_flag_kept() > 0)
            M5 += low_high(gather(*source, 79), &prow_t::a, {}, true);
        if (tu.has_passive(79) && const_cast<unit::unit_t&>(tu).log_flag_kept() > 0)
            M5 += low_high(gather(tu, 79), &prow_t::b, {}, true);
    }
    D = D * M5;

    // 14. The attacker's class passives.
    if (D > 0.0) {
        const int32_t k = (f0 & attack_flag::class_1) ? 96 : (f0 & attack_flag::class_2) ? 97 : 0;
        if (k != 0 && source->has(k)) {
            const bool both = (row[85] & 0x0C) == 0x0C;
            if (const uint8_t* last =
                    last_row(gather(*source, k), [&](const prow_t& r) { return r.value() != 1 || both; })) {
                const prow_t r{last};
                D = D * (1.0 + r.a()) + r.b();
            }
        }
    }

    // 15. The target's holding and class passives.
    if (D > 0.0) {
        auto adjust = [&](int32_t k) {
            if (const uint8_t* last = last_row(gather(tu, k))) {
                const prow_t r{last};
                D = D * (1.0 + r.a()) + r.b();
            }
        };
        if (!tu.hugging.expired())
            adjust(75);
        if (f0 & attack_flag::class_1)
            adjust(88);
        else if (f0 & attack_flag::class_2)
            adjust(89);
    }

    // 16. Marked conditions and half damage.
    if (D > 0.0) {
        double F = 1.0;
        if ((f2 & attack_flag::double_marked) && au && has_marked_condition(*au))
            F = 2.0;
        if ((f3 & attack_flag::target_marked) && has_marked_condition(tu))
            F = F * 1.5;
        if (f1 & attack_flag::half)
            F = F * 0.5;
        D = D * F;
    }

    // 17. The difficulty.
    const info::difficultyinf_t* difficulty = tu.state ? &tu.state->difficulty : nullptr;
    if (difficulty && difficulty->data()) {
        const double f = double(tb1 == 0 ? difficulty->factor(0) : difficulty->factor(1));
        if (f > 1.0 || (f < 1.0 && !tu.has_passive(101)))
            D = std::max(f * D, 1.0);
    }

    // 18. Attribute weakness.
    if (D > 0.0 && attribute >= 0 && attribute <= 2) {
        const double K =
            sum(gather(tu, 44), &prow_t::a, [&](const prow_t& r) { return r.value() == attribute; });
        if (K != 0.0)
            D = D * K;
    }

    // 19. Whole damage.
    D = std::trunc(D);
    if (f1 & attack_flag::one)
        D = 1.0;
    if (in.critical_out)
        *in.critical_out = critical ? 1 : 0;

    // 20. The critical and maximum forms.
    if (critical) {
        const double x = std::max({D, M, L});
        D = just_below(std::pow(10.0, std::floor(std::log10(x)) + 1.0));
    } else if (f1 & attack_flag::maximum) {
        D = std::max(M, just_below(std::floor(M + 1.0)));
    }

    // 21. Never kills.
    const uint8_t dflags = difficulty && difficulty->data() ? difficulty->flags() : 0;
    if (sign < 0 || (f2 & attack_flag::never_kills) || ((dflags & 0x04) && tb0 != 0))
        if (L - D < 1.0)
            D = L - 1.0000000000000002;

    // 22. The difficulty's cap on the player's side.
    if ((dflags & 0x10) && D > 1.0 && tb0 != 0 && !tu.has_passive(101))
        D = 1.0;

    // 23. No damage.
    if (f0 & attack_flag::no_damage) {
        out.damage = 0.0;
        return out;
    }

    // 24. A kin the attacker's passives spare.
    const int32_t tkin = kin_of(tu);
    if (D > 0.0 && cls && tkin != 0 &&
        source->any(67, [&](const info::passiveinf_t& p) { return p.target() == tkin; })) {
        D = 0.0;
        if (au && attack_damage_as_player(attacker)) {
            data::item_list_t& items = data::item_section(data::item_list_id_t::items).get();
            if (const data::item_t* weapon = items.find_equipped_weapon(au->row_id())) {
                const data::passive_map_ptr map = data::passives(*weapon, au->row_id(), true);
                for (const auto& [passive, count] : data::totals_of(*map, 67)) {
                    if (prow_t{passive.row}.value() != tkin)
                        continue;
                    btText::message_t line = btText::expand(172);
                    line.put_name(weapon->id);
                    line.put_unit_coloured(tu.current_row_id(),
                                           tu.ally_flags() ? btText::colour_friend : btText::colour_foe);
                    target.pending_logs.push_back(line.text);
                }
            }
        }
    }
    out.damage = D;
    return out;
}

} // namespace quillon::battle::logic
