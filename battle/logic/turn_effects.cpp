#include "battle/logic/turn_effects.h"

#include "app/SoundCache.h"
#include "battle/act/state_orders.h"
#include "battle/act/unit_presentation.h"
#include "battle/interface/actor/screen_point.h"
#include "battle/logic/actions/attack_t.h"
#include "battle/logic/attack_miss.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/fighter_values.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/turn_start.h"
#include "battle/state/btRowFields.h"
#include "battle/stratum/grid.h"
#include "battle/state/btText.h"
#include "battle/state/battle_state.h"
#include "battle/unit/controllers.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/unit_t.h"
#include "data/MasterTables.h"
#include "data/Passives.h"
#include "data/StatusRecords.h"
#include "scene/has_3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace quillon::battle::logic {

namespace {

constexpr int32_t condition_poison = 0x24000001;
constexpr int32_t condition_heal_text = 0x24000004;
constexpr int32_t tile_1015 = 1015;
constexpr int32_t tile_1016 = 1016;

// The attack row of a skill id: the row of exactly that id whose effect kind is 2.
const uint8_t* attack_row_of(int32_t id) {
    auto [first, last] = info::skill_table().equal_range(id);
    for (auto it = first; it != last; ++it) {
        const info::skillinf_t row = *it;
        if (row_int(row.data(), 0) == id && row_int(row.data(), 28) == 2)
            return row.data();
    }
    return nullptr;
}

// The attack of a turn effect, resolved as an attack action resolves it: the attack's miss check on the
// defender's snapshot first (a tile's attack, whose data row stands in for the attacker's statistics, never
// misses, as an attack with a source row never does), then the damage from a snapshot of each side.
bool resolve_hit(unit::unit_t& attacker, unit::unit_t& defender, const uint8_t* skill_row,
                 const uint8_t* source_row, double& damage) {
    damage = 0.0;
    if (!skill_row)
        return false;
    auto attacking = std::dynamic_pointer_cast<unit::unit_t>(attacker.shared_object());
    auto defending = std::dynamic_pointer_cast<unit::unit_t>(defender.shared_object());
    if (!attacking || !defending)
        return false;
    fighter_t a(attacking), d(defending);
    const double life = d.clamp_life();
    miss_memo_t memo;
    attack_data_t attack;
    attack.skill_row = skill_row;
    attack.sure_hit = source_row ? 1 : 0;
    if (attack_misses(memo, d, attack) != 0)
        return false;
    const passive_source_t source(nullptr, &attacker);
    damage_input_t in;
    in.attacker = &a;
    in.source = &source;
    in.target = &d;
    in.effect = skill_row;
    in.source_row = source_row;
    in.life = life;
    damage = compute_damage(in).damage;
    return true;
}

// Rounds half to even, as the presenters show amounts.
int32_t turn_effects_round_even(double a) {
    const double r = std::nearbyint(a);
    if (r >= 2147483647.0)
        return 2147483647;
    if (r <= -2147483648.0)
        return int32_t(-2147483647 - 1);
    return int32_t(r);
}

int32_t turn_effects_saturated_add(int32_t a, int32_t b) {
    const int64_t s = int64_t(a) + int64_t(b);
    return int32_t(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
}

using amounts_t = std::map<int32_t, double>;

void add_amount(amounts_t& heal, amounts_t& damage, int32_t key, double v) {
    if (key == key_tile_passive) {
        if (v > 0) {
            auto [it, fresh] = heal.emplace(key, v);
            if (!fresh)
                it->second = std::max(it->second, v);
        } else if (v < 0) {
            auto [it, fresh] = damage.emplace(key, v);
            if (!fresh)
                it->second = std::min(it->second, v);
        }
        return;
    }
    if (v > 0)
        heal[key] += v;
    else if (v < 0)
        damage[key] += v;
}

bool tile_passive_active(unit::unit_t& unit) {
    return unit.get_log().tile_state == 1;
}

// A row of kinds 22 and 23 applies when its key is the tile passive's while that is active, or names a
// condition the unit has.
bool eligible(int32_t key, bool tile_active, const std::vector<int32_t>& ids) {
    if (key == key_tile_passive)
        return tile_active;
    return std::binary_search(ids.begin(), ids.end(), key);
}

void condition_effects(unit::unit_t& unit, turn_life_change_t& record, amounts_t& heal, amounts_t& damage) {
    const bool tile_active = tile_passive_active(unit);
    if (!tile_active && unit.conditions().empty())
        return;
    const data::passive_totals_t k22 = unit.collect_passives(22);
    const data::passive_totals_t k23 = unit.collect_passives(23);
    const data::passive_totals_t k74 = unit.collect_passives(74);
    if (k22.empty() && k23.empty() && k74.empty())
        return;
    std::vector<int32_t> ids;
    unit.copy_conditions(ids);
    for (const auto& [passive, count] : k23) {
        const int32_t key = row_int(passive.row, 16);
        if (eligible(key, tile_active, ids))
            add_amount(heal, damage, key, double(count) * double(per_side_value(passive.row, unit)));
    }
    if (!heal.empty() || !damage.empty()) {
        const double max_life = record.fill_max_life(unit);
        for (auto& [key, v] : heal)
            v *= max_life;
        for (auto& [key, v] : damage)
            v *= max_life;
    }
    for (const auto& [passive, count] : k22) {
        const int32_t key = row_int(passive.row, 16);
        if (eligible(key, tile_active, ids))
            add_amount(heal, damage, key, double(float(count) * per_side_value(passive.row, unit)));
    }
    if (!k74.empty()) {
        const unit::hug_t* hug = unit.hug.get();
        if (std::shared_ptr<unit::unit_t> owner = unit::chained_owner(hug)) {
            for (const auto& [passive, count] : k74) {
                double hit = 0.0;
                if (resolve_hit(*owner, unit, attack_row_of(row_int(passive.row, 16)), nullptr, hit))
                    damage[key_chained_owner] -= double(count) * hit;
            }
        }
    }
    auto poison = damage.find(condition_poison);
    if (poison != damage.end()) {
        if (unit.has_passive(124)) {
            heal[condition_poison] += std::fabs(poison->second);
            damage.erase(poison);
        } else if (unit.has_passive(76)) {
            damage.erase(poison);
        }
    }
}

void tile_effects(unit::unit_t& unit, amounts_t& damage) {
    if (unit.row && (unit.row[70] & 0x40))
        return;
    if (!unit.state)
        return;
    lowers_t& lowers = unit.state->lowers;
    if (!lowers.any_in_rect(unit.area))
        return;
    lowers.objects_at(unit.area, [&](unit::lower_t& object) {
        const int32_t id = object.row_id();
        const int32_t key = id == tile_1015 ? key_tile_1015 : id == tile_1016 ? key_tile_1016 : 0;
        if (key == 0)
            return false;
        double hit = 0.0;
        if (!resolve_hit(unit, unit, attack_row_of(id), object.row, hit))
            return false;
        damage[key] -= hit;
        return true;
    });
}

bool friendly(const unit::unit_t& unit) {
    return unit.ally_flags() != 0;
}

uint32_t floor_bits(const unit::unit_t& unit) {
    return unit.state ? turn_floor_rules(*unit.state).bits : 0u;
}

void turn_effects_append_log(order_list_t& orders, const unit::unit_t& unit, subject_slot_t subject,
                             const std::u16string& text, double time) {
    std::shared_ptr<act::order_t> order =
        make_log_order(unit, subject, text_t(text.c_str(), int32_t(text.size())));
    if (auto* log = dynamic_cast<act::log_t*>(order.get()))
        log->delay = time;
    orders.push_back(std::move(order));
}

std::u16string trimmed(const std::u16string& text) {
    size_t n = text.size();
    while (n > 0 &&
           (text[n - 1] == u' ' || text[n - 1] == u'\t' || text[n - 1] == u'\r' || text[n - 1] == u'\n'))
        --n;
    return text.substr(0, n);
}

btText::message_t filled_text(const unit::unit_t& unit, int32_t id, uint32_t variant, int32_t number) {
    btText::message_t m = btText::expand(id, variant);
    unit::unit_name_with_color(m, unit);
    m.put_num(number);
    m.put_col(u"[]");
    return m;
}

void speak_sound(unit::unit_t& unit, order_list_t& orders, subject_slot_t subject, const char* sound) {
    auto order = std::make_shared<act::se_speak_t>();
    apply_subject_rule(*order, unit.id, partner_of(subject));
    order->target = unit.id;
    order->sound = sound;
    for (const unit::action_entry_t& entry : unit.available_actions(12, 1))
        order->voices.push_back(act::voice_of(entry.id, entry.kind));
    orders.push_back(std::move(order));
}

// The source pair the dungeon record keeps for condition 0x24000001 (first) or for the chain (second): the
// row id and side word of the unit that gave it.
std::array<int32_t, 2> source_pair(bool chain) {
    if (data::dungeon_section_t* section = data::dungeon_if_present()) {
        const int32_t* pair = section->get().after_seed17 + (chain ? 2 : 0);
        return {pair[0], pair[1]};
    }
    return {0, 0};
}

} // namespace

double turn_life_change_t::fill_max_life(const unit::unit_t& unit) {
    if (std::isnan(max_life))
        max_life = unit.max_life();
    return max_life;
}

float per_side_value(const uint8_t* row, const unit::unit_t& unit) {
    const uint8_t hostile = unit.enemy_flags(), ally = unit.ally_flags();
    const int s1 = (hostile & 0x02) ? 2 : hostile != 0 ? 1 : 0;
    const int s2 = ((hostile & 0x04) || (ally & 0x0C)) ? 2 : s1;
    const float v = row_real(row, 32 + 4 * size_t(s1));
    return v > 0 ? row_real(row, 32 + 4 * size_t(s2)) : v;
}

bool cell_center_on_screen(const unit::unit_t& unit) {
    const D3DVIEWPORT9& viewport = core::view_snapshot.viewport;
    if (viewport.Width == 0 || viewport.Height == 0)
        return false;
    const D3DXVECTOR3 centre = stratum::grid_to_world(stratum::cell_center(unit.area));
    D3DXVECTOR3 screen;
    Interface::project_points(&screen, &centre, 1);
    // Written so that a point that does not project (not a number) counts as off the screen.
    return screen.x >= float(viewport.X) && screen.x < float(viewport.X + viewport.Width) &&
           screen.y >= float(viewport.Y) && screen.y < float(viewport.Y + viewport.Height);
}

void present_turn_heal(unit::unit_t& unit, order_list_t& orders, turn_life_change_t& record,
                       subject_slot_t subject, int32_t text_id, double amount) {
    if (!(amount > 0))
        return;
    const int32_t n = std::max(1, turn_effects_round_even(amount));
    record.delta = turn_effects_saturated_add(record.delta, n);
    record.popups.push_back(n);
    if (text_id == 0)
        return;
    for (uint32_t variant = 0;; ++variant) {
        const std::u16string text = trimmed(filled_text(unit, text_id, variant, n).text);
        if (text.empty())
            break;
        turn_effects_append_log(orders, unit, subject, text, record.log_time);
    }
}

void present_turn_damage(unit::unit_t& unit, order_list_t& orders, turn_life_change_t& record,
                         subject_slot_t subject, int32_t text_id, int32_t dead_kind,
                         std::array<int32_t, 2> dead_info, double amount) {
    if (!(amount < 0))
        return;
    if (text_id == 151) {
        speak_sound(unit, orders, subject, "sc016");
    } else if (text_id == 15) {
        record.popup_time = std::max(record.popup_time, 0.05);
    } else if (text_id == 161 || text_id == 283) {
        if (cell_center_on_screen(unit))
            speak_sound(unit, orders, subject, "sb024");
    }
    if (record.dead_kind == -1) {
        record.dead_kind = dead_kind;
        record.dead_info = dead_info;
    }
    const int32_t n = std::min(-1, turn_effects_round_even(amount));
    record.delta = turn_effects_saturated_add(record.delta, n);
    record.popups.push_back(n);
    const std::u16string text = filled_text(unit, text_id, 0, n == INT32_MIN ? INT32_MAX : -n).text;
    if (!text.empty())
        turn_effects_append_log(orders, unit, subject, text, record.log_time);
}

void present_mirror_damage(unit::unit_t& unit, order_list_t& orders, turn_life_change_t& record,
                           subject_slot_t subject, double amount) {
    if (!(amount < 0))
        return;
    auto mirror = std::make_shared<act::mirror_t>();
    apply_subject_rule(*mirror, unit.id, partner_of(subject));
    mirror->target = unit.id;
    mirror->area = unit.area;
    orders.push_back(std::move(mirror));
    record.log_time = std::max(record.log_time, 0.5);
    present_turn_damage(unit, orders, record, subject, 160, 5, {0, 0}, amount);
}

void apply_turn_condition_effects(unit::unit_t& unit, order_list_t& orders, turn_life_change_t& record,
                                  subject_slot_t subject, int32_t mask, bool skipped) {
    if (skipped)
        return;
    amounts_t heal, damage;
    if (mask & turn_effect_conditions)
        condition_effects(unit, record, heal, damage);
    if (mask & turn_effect_tiles)
        tile_effects(unit, damage);
    if (heal.empty() && damage.empty())
        return;

    if ((floor_bits(unit) & 0x10) && friendly(unit))
        for (auto& [key, v] : damage)
            v = std::max(v, -1.0);
    if (unit.has_passive(44)) {
        std::map<int32_t, double> factors;
        for (const auto& [passive, count] : unit.collect_passives(44)) {
            const int32_t key = row_int(passive.row, 20);
            if (key == int32_t(0x80000000))
                continue;
            factors[key] += double(count) * double(per_side_value(passive.row, unit));
        }
        for (const auto& [key, factor] : factors) {
            auto it = damage.find(key);
            if (it == damage.end())
                continue;
            it->second *= factor;
            if (factor < 0) {
                heal[key] += it->second;
                damage.erase(it);
            }
        }
    }

    double h1 = 0, h4 = 0, h3 = 0, ho = 0;
    for (const auto& [key, v] : heal) {
        if (key == condition_poison)
            h1 += v;
        else if (key == condition_heal_text)
            h4 += v;
        else if (key == key_tile_passive)
            h3 += v;
        else
            ho += v;
    }
    double d1 = 0, d7 = 0, d4 = 0, d5 = 0, d2 = 0, other = 0;
    for (const auto& [key, v] : damage) {
        if (key == condition_poison)
            d1 += v;
        else if (key == key_chained_owner)
            d7 += v;
        else if (key == key_tile_1015)
            d4 += v;
        else if (key == key_tile_1016)
            d5 += v;
        else if (key == key_mirror)
            d2 += v;
        else
            other += v;
    }
    present_mirror_damage(unit, orders, record, subject, d2);
    present_turn_heal(unit, orders, record, subject, 16, ho);
    present_turn_heal(unit, orders, record, subject, 159, h1);
    present_turn_heal(unit, orders, record, subject, 133, h4);
    present_turn_heal(unit, orders, record, subject, 0, h3);
    present_turn_damage(unit, orders, record, subject, 14, 3, {0, 0}, other);
    present_turn_damage(unit, orders, record, subject, 15, 1, source_pair(false), d1);
    const std::array<int32_t, 2> chain = source_pair(true);
    present_turn_damage(unit, orders, record, subject, 151, chain[0] == 0 ? 1 : 0, chain, d7);
    present_turn_damage(unit, orders, record, subject, 161, 5, {0, 0}, d4);
    present_turn_damage(unit, orders, record, subject, 283, 5, {0, 0}, d5);
}

} // namespace quillon::battle::logic
