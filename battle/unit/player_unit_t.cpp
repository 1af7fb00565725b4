#include "battle/unit/player_unit_t.h"

#include "battle/unit/controllers.h"
#include "battle/state/dungeon_roles.h"
#include "battle/interface/deviltry_sets.h"
#include "battle/state/btPresentationLink.h"
#include "battle/state/battle_state.h"
#include "data/GameState.h"
#include "data/MasterQueries.h"
#include "data/MasterTables.h"
#include "data/UnitStats.h"
#include "qlib/btConfig.h"

#include <algorithm>

namespace quillon::battle::unit {

namespace {

constexpr int32_t no_weapon_attack = 0x22FFFFFF;

const data::condition_map_t& player_unit_t_no_conditions() {
    static const data::condition_map_t none;
    return none;
}

// The stored value limited by x: x when below it; else the value, 0 when that is negative.
template <class T> T limit_by(T x, T stored) {
    if (x < stored)
        return x;
    return stored < T(0) ? T(0) : stored;
}

} // namespace

player_unit_t::player_unit_t(const unit_init_t& init) : unit_t(init) {
    bind_from_stored_conditions(0x04);
    get_log();
}

player_unit_t::~player_unit_t() = default;

data::status_t& player_unit_t::status_for_change() {
    return data::status().edit();
}

// ---- unit operations ----

void player_unit_t::refresh_view() {
    if (pc && pc->marker && state && state->presentation_link)
        state->presentation_link->append_actor_view(id, pc->marker);
    unit_t::refresh_view();
}

int32_t player_unit_t::level() const {
    return data::pc().level;
}

int32_t player_unit_t::highest_level() const {
    return data::pc().best;
}

int32_t player_unit_t::level_cap() const {
    return btConfig::get_int_or(6, 100);
}

info::level_result_t player_unit_t::add_exp(int32_t delta) {
    if (delta == 0)
        return {};
    data::level_t& record = data::sections().pc.edit();
    const info::level_result_t result = record.set_exp(int64_t(record.experience) + delta, level_cap());
    if (result.kind == info::level_result::new_best)
        drop_bonus_and_touch();
    return result;
}

void player_unit_t::normalize_exp(bool reset) {
    data::sections().pc.edit().normalize(reset ? 1 : 0);
}

int32_t player_unit_t::display_group_id() const {
    data::item_list_t& items = data::item_section(data::item_list_id_t::items).get();
    if (const data::item_t* weapon = items.find_equipped_weapon(row_id()))
        if (weapon->info)
            return info::unitinf_t(weapon->info).i32(4);
    return group_id();
}

double player_unit_t::life() const {
    data::status_section_t* status = data::status_if_present();
    return status ? status->get().hp : 0.0;
}

bool player_unit_t::set_life_capped(double value, bool limit, double maximum) {
    (void)limit, (void)maximum;
    set_life_floored(value);
    return false;
}

bool player_unit_t::set_life(double value, bool limit) {
    (void)limit;
    set_life_floored(value);
    return false;
}

void player_unit_t::set_life_floored(double value) {
    if (state && state->keeps_life() && !(value >= 1.0))
        value = 1.0;
    status_for_change().hp = value;
}

void player_unit_t::attack_profile(attack_profile_t& profile, int32_t& area_id) {
    attack_profile_of(area_id, profile);
}

void player_unit_t::attack_profile_of(int32_t& skill_id, attack_profile_t& profile) {
    data::status_t& status = data::status().get();
    if (status.cache_c == 0) {
        int32_t found = no_weapon_attack;
        if (has_passive(58)) {
            const data::item_list_t& items = data::item_section(data::item_list_id_t::items).get();
            const std::array<int32_t, 3> worn = data::equipped_ids(items, origin_row_id());
            for (const auto& [passive, count] : collect_passives(58)) {
                (void)count;
                const info::passiveinf_t row = passive.view();
                if (data::match_triple(worn, {row.target(), row.i32(20), row.i32(24)})) {
                    found = row.i32(28);
                    break;
                }
            }
        }
        status_for_change().cache_c = found;
    }
    const int32_t weapon = data::status().get().cache_c;
    if (weapon == no_weapon_attack) {
        unit_t::attack_profile(profile, skill_id);
        return;
    }
    skill_id = 0x220000F0;
    profile.line = false;
    profile.skill_id = weapon;
    profile.modifiers = profile_passive_86_set(normal_attack());
    profile.all_offsets = false;
    profile.no_attack = false;
}

bool player_unit_t::has_weapon_attack() {
    const int32_t cached = data::status().get().cache_c;
    if (cached != 0)
        return cached != no_weapon_attack;
    return !own_attack_profile().no_attack;
}

speed_t player_unit_t::speed() {
    if (has_passive(29))
        return {0, 1};
    if (const int32_t cached = data::status().get().cache_a)
        return {cached, 0};
    return compute_speed();
}

speed_t player_unit_t::compute_speed() {
    int32_t value = std::max(2, state ? state->base_speed : 0);
    any_passive_if(65, [&value](const uint8_t* row) {
        value = std::max(value, info::passiveinf_t(row).target());
        return false;
    });
    status_for_change().cache_a = value;
    return {value, 0};
}

stats_t player_unit_t::collect_stat_bonus(const stats_t& base) const {
    stats_t bonus = unit_t::passive_stat_bonus(base);
    bonus[0] += logic::life_bonus();
    return bonus;
}

stats_t player_unit_t::equipment_bonus_for(const stats_t& base) {
    const uint32_t now = data::revision();
    if (equipment_cache_ && equipment_cache_->revision == now && equipment_cache_->inputs == base)
        return equipment_cache_->bonus;
    auto made = std::make_unique<equipment_cache_t>();
    made->revision = now;
    made->inputs = base;
    made->bonus = data::equipment_stats(base, row_id(), data::item_section(data::item_list_id_t::items).get(),
                                        nullptr, false);
    equipment_cache_ = std::move(made);
    return equipment_cache_->bonus;
}

void player_unit_t::add_equipment_bonus(stats_t& stats, const stats_t& base) {
    const stats_t bonus = equipment_bonus_for(base);
    for (size_t i = 0; i < 4; ++i)
        stats[i] += bonus[i];
}

bool player_unit_t::bind_data(const uint8_t* new_row, bool new_inactive, bool extra, int32_t extra2) {
    const bool bit = (type & 0x04) != 0;
    const bool changed = bit != new_inactive;
    if (changed) {
        type = new_inactive ? (type | 0x04) : (type & ~0x04u);
        drop_bonus_and_touch();
    }
    const bool based = unit_t::bind_data(new_row, new_inactive, extra, extra2);
    return based || changed;
}

void player_unit_t::drop_bonus_and_touch() {
    equipment_cache_.reset();
    data::touch();
    unit_t::invalidate_caches();
}

const data::passive_map_t& player_unit_t::skills() const {
    party_ = data::party_passives();
    if (!party_) {
        static const data::passive_map_t none;
        return none;
    }
    return *party_;
}

logic::log_t& player_unit_t::get_log() {
    return *get_pc();
}

bool player_unit_t::has_condition_list() const {
    return data::status_if_present() != nullptr;
}

data::condition_map_t& player_unit_t::conditions_mutable() {
    return status_for_change().conditions;
}

const data::condition_map_t& player_unit_t::conditions() const {
    data::status_section_t* status = data::status_if_present();
    return status ? status->get().conditions : player_unit_t_no_conditions();
}

void player_unit_t::passive_32_values(std::vector<int32_t>& out) const {
    unit_t::passive_32_values(out);
    if (state && state->gives_player_condition_1e())
        out.push_back(0x2400001E);
}

void player_unit_t::invalidate_caches() {
    drop_bonus_and_touch();
}

// ---- the chain ----

void player_unit_t::register_in_chain() {
    if (state)
        state->register_object(shared_object());
}

std::shared_ptr<unit_t> player_unit_t::chain_owner(int32_t key) {
    (void)key;
    for (std::shared_ptr<unit_t>& member : collect_chain_members(*this))
        if (member.get() != this)
            return std::move(member);
    return nullptr;
}

// ---- gauges ----

void player_unit_t::set_mp(int32_t value) {
    status_for_change().mp = value;
}

void player_unit_t::set_tp(int32_t value) {
    status_for_change().tp = value;
}

void player_unit_t::set_dp(float value) {
    status_for_change().carried = value;
}

int32_t player_unit_t::stored_mp() const {
    return data::status().get().mp;
}

int32_t player_unit_t::stored_tp() const {
    return data::status().get().tp;
}

float player_unit_t::stored_dp() const {
    return data::status().get().carried;
}

int32_t player_unit_t::limit_by_mp(int32_t x) const {
    return limit_by(x, stored_mp());
}

int32_t player_unit_t::limit_by_tp(int32_t x) const {
    return limit_by(x, stored_tp());
}

float player_unit_t::limit_by_dp(float x) const {
    return limit_by(x, stored_dp());
}

int32_t player_unit_t::mp() const {
    return limit_by(mp_max(), stored_mp());
}

int32_t player_unit_t::mp_max() const {
    return data::ivalue_at(14);
}

int32_t player_unit_t::tp_limit() const {
    const int32_t a = btConfig::get_int_or(4, 1);
    const int64_t b = int64_t(btConfig::get_int_or(3, 1)) + logic::tp_bonus();
    const int32_t c = int32_t(std::clamp<int64_t>(b, INT32_MIN, INT32_MAX));
    return limit_by(a, c);
}

int32_t player_unit_t::tp() const {
    return limit_by(tp_limit(), stored_tp());
}

float player_unit_t::dp_max() const {
    return float(deviltry_sets().up_to_99().max_cost);
}

player_max_values_t player_unit_t::max_values() {
    return {stat_block()[0], mp_max(), tp_limit(), dp_max()};
}

void player_unit_t::set_level_to(int32_t new_level) {
    const int32_t cap = btConfig::get_int_or(6, 100);
    const info::level_result_t result =
        data::sections().pc.edit().set_level(std::min(new_level, cap), cap, 0);
    if (result.kind == info::level_result::new_best)
        drop_bonus_and_touch();
}

int32_t player_unit_t::passive_16_mask() {
    if (const int32_t cached = data::status().get().cache_b; cached != -1)
        return cached;
    int32_t mask = 0;
    any_passive_if(16, [&mask](const uint8_t* row) {
        mask |= info::passiveinf_t(row).target();
        return false;
    });
    status_for_change().cache_b = mask;
    return mask;
}

} // namespace quillon::battle::unit
