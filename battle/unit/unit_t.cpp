#include "battle/unit/unit_t.h"

#include "battle/state/battle_state.h"
#include "battle/unit/controllers.h"
#include "battle/unit/hug_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/UnitStats.h"
#include "platform/win32/time.h"
#include "qlib/btConfig.h"
#include "qlib/qdlTaggedWriter.h"

#include <algorithm>
#include <bit>
#include <cfloat>

namespace quillon::battle::unit {

namespace {

// The stir counter of units made without a battle (tests and tools).
uint32_t loose_stir_counter = 0;

const data::passive_map_t& empty_passives() {
    static const data::passive_map_t none;
    return none;
}

} // namespace

unit_init_t make_unit_init(battle_state_t* state, int32_t& id_counter, const uint8_t* row,
                           stratum::grid_point position, int32_t dir,
                           const std::array<uint32_t, 4>& seed_words, uint32_t type,
                           const unit_t* copy_from) {
    unit_init_t init;
    init.state = state;
    init.id = next_object_id(id_counter);
    init.row = row;
    init.position = position;
    init.dir = dir;
    const uint32_t a = uint32_t(init.id);
    const uint32_t q = a / 7;
    init.seeds[1] = std::rotl(seed_words[q & 3], int(q & 31));
    init.seeds[0] = std::rotl(seed_words[a & 3], int(a % 31));
    if (init.seeds[0] == 0 && init.seeds[1] == 0) {
        init.seeds[0] = 0xCBBF7A44u;
        init.seeds[1] = 0x0139408Du;
    }
    init.type = type;
    if (copy_from) {
        init.view = copy_from->view;
        init.log = copy_from->log;
        init.ai = copy_from->ai;
        init.general = copy_from->general;
        init.hug = copy_from->hug;
    }
    return init;
}

void stir_engine(Xorshift::xorshift_t<64>& engine, battle_state_t* battle) {
    uint32_t& counter = battle ? battle->stir_counter : loose_stir_counter;
    const uint32_t k = (counter + timeGetTime() / 55) % 13;
    ++counter;
    engine.discard(k);
}

unit_t::unit_t(battle_state_t* battle) {
    state = battle;
}

unit_t::unit_t(const unit_init_t& init) : object_t(object_init_t{init.state, init.id, init.view, init.row}) {
    size = init.row ? fld_detail::le_i32(init.row + 16) : 1;
    area = {init.position, {init.position.x + size, init.position.y + size}};
    dir = init.dir;
    seeds.lo = init.seeds[0];
    seeds.hi = init.seeds[1];
    type = init.type;
    log = init.log;
    ai = init.ai;
    pc = init.pc;
    general = init.general;
    hug = init.hug;
    // Records read from a save, or taken from a unit this one replaces, now belong to this unit.
    for (logic::log_t* record :
         {log.get(), static_cast<logic::log_t*>(ai.get()), static_cast<logic::log_t*>(pc.get())})
        if (record)
            record->unit = this;
}

unit_t::~unit_t() = default;

// ---- object operations ----

void unit_t::save(data::tagged_writer_t& writer) const {
    object_t::save(writer);
    writer.put_string("x");
    writer.write_int(area.low.x);
    writer.put_string("z");
    writer.write_int(area.low.y);
    writer.put_string("dir");
    writer.write_int(dir);
    writer.put_string("seeds");
    {
        data::tagged_writer_t pair = writer.begin_child(data::tagged_writer_t::array);
        pair.write_uint(seeds.lo);
        pair.write_uint(seeds.hi);
    }
    writer.put_string("type");
    writer.write_uint(type);
    if (pc) {
        writer.put_string("pc");
        logic::write_controller_state(writer, *pc);
    }
    if (ai) {
        writer.put_string("ai");
        logic::write_controller_state(writer, *ai);
    }
    writer.put_string("general");
    {
        data::tagged_writer_t one = writer.begin_child(data::tagged_writer_t::array);
        one.write_int(general);
    }
    if (hug) {
        writer.put_string("hug2");
        data::tagged_writer_t h = writer.begin_child(data::tagged_writer_t::array);
        for (int32_t v : {hug->holder_id, hug->held_id, hug->dir, hug->pos_now.x, hug->pos_now.y,
                          hug->pos_start.x, hug->pos_start.y, hug->holder_start.x, hug->holder_start.y})
            h.write_int(v);
    }
}

std::vector<action_entry_t> unit_t::available_actions(int32_t kind, int32_t extra) {
    if (!can_act(kind))
        return {};
    return object_t::available_actions(kind, extra);
}

void unit_t::append_actions(std::vector<action_entry_t>& out, int32_t kind, int32_t extra) {
    object_t::append_actions(out, kind, extra);
}

bool unit_t::can_act(int32_t kind) const {
    if (kind != 16 && kind != 17) {
        if (life() < 1.0)
            return kind == 22;
    }
    return !has_condition(0x24000005);
}

// ---- unit operations ----

int32_t unit_t::group_id() const {
    return row ? fld_detail::le_i32(row + 4) : 0;
}

double unit_t::life_up_to(double x) const {
    const double l = life();
    return l >= 1.0 ? std::min(x, l) : 0.0;
}

double unit_t::life_clamped() const {
    const double l = life();
    return l >= 1.0 ? std::min(l, max_life()) : 0.0;
}

double unit_t::max_life() const {
    return const_cast<unit_t*>(this)->stat_block()[0];
}

bool unit_t::is_in_pinch() const {
    if (life() < 1.0)
        return true;
    const double m = std::max(1.0, max_life());
    return life_up_to(m) / m <= btConfig::get_double_or(26, 0.2);
}

void unit_t::attack_profile(attack_profile_t& profile, int32_t& area_id) {
    const normal_attack_t& attack = normal_attack();
    profile.modifiers = profile_passive_86_set(attack);
    profile.all_offsets = false;
    profile.no_attack = true;
    if (attack.skill_row) {
        profile.line = (attack.skill_row[84] & 0x40) != 0;
        profile.skill_id = attack.skill_id;
        area_id = fld_detail::le_i32(attack.skill_row + 16);
    } else {
        profile.line = true;
        profile.skill_id = 0x220000F1;
        area_id = 0;
    }
}

attack_profile_t unit_t::own_attack_profile() {
    attack_profile_t profile;
    int32_t area_id = 0;
    attack_profile(profile, area_id);
    return profile;
}

bool unit_t::bind_data(const uint8_t* new_row, bool new_inactive, bool extra, int32_t extra2) {
    (void)extra, (void)extra2;
    const bool row_changed = new_row != row;
    if (row_changed)
        row = new_row;
    if (inactive == new_inactive) {
        if (row_changed)
            invalidate_caches();
        return row_changed;
    }
    inactive = new_inactive;
    invalidate_caches();
    return true;
}

void unit_t::bind_from_stored_conditions(uint32_t inactive_bit) {
    const bool special = has_condition(0x24000035);
    if (has_condition(0x24000012)) {
        type |= inactive_bit;
        bind_data(origin_row, true, special, 0);
    } else {
        type &= ~inactive_bit;
        if (special)
            bind_data(origin_row, false, true, 0);
    }
}

bool unit_t::row_flag_2() const {
    return row && (row[70] & 0x02);
}

bool unit_t::row_flag_2_unless_40() const {
    return row_flag_2() && !(origin_row && (origin_row[69] & 0x40));
}

int32_t unit_t::log_flag_kept() {
    logic::log_t& record = get_log();
    if (record.state_word != 0 && !has_passive(28))
        record.state_word = 0;
    return record.state_word;
}

const data::passive_map_t& unit_t::skills() const {
    return empty_passives();
}

data::condition_map_t& unit_t::conditions_mutable() {
    static data::condition_map_t none;
    none.clear();
    return none;
}

const data::condition_map_t& unit_t::conditions() const {
    static const data::condition_map_t none;
    return none;
}

void unit_t::invalidate_caches() {
    skill_map_a.reset();
    skill_map_b.reset();
    attack_cache.reset();
    append_cache.reset();
}

logic::log_t& unit_t::get_log() {
    if (!log)
        log = std::make_shared<logic::log_t>(*this);
    return *log;
}

std::shared_ptr<logic::pc_t> unit_t::get_pc() {
    if (!pc)
        pc = std::make_shared<logic::pc_t>(*this);
    return pc;
}

// ---- statistics ----

stats_t unit_t::base_stats() const {
    const int32_t l = level();
    if (stats_cache_.valid && stats_cache_.level == l && stats_cache_.type == type)
        return stats_cache_.values;
    stats_t base{};
    std::optional<info::growinf_t> growth;
    if (origin_row) {
        const info::unitinf_t unit(origin_row);
        for (int k = 0; k < 4; ++k)
            base[size_t(k)] = double(unit.base_stat(k));
        growth = data::grow_row(unit.grow_id());
    }
    const uint8_t side = uint8_t(type), enemy = uint8_t(type >> 8);
    stats_cache_.values =
        data::level_stats(l, (side & 0x0C) != 0, (enemy & 0x04) != 0, (enemy & 0x08) != 0, base, growth);
    stats_cache_.level = l;
    stats_cache_.type = type;
    stats_cache_.valid = true;
    return stats_cache_.values;
}

stats_t unit_t::stat_block() {
    const stats_t base = base_stats();
    const stats_t bonus = passive_stat_bonus(base);
    stats_t values;
    for (size_t i = 0; i < 4; ++i)
        values[i] = base[i] + bonus[i];
    add_equipment_bonus(values, base);
    values[0] = std::max(values[0], 1.0);
    return values;
}

// ---- capture ----

double capture_chance(const capture_params_t& row, int32_t key, int32_t attempt, double life,
                      double max_life) {
    const double t = btConfig::get_double_or(26, 0.2);
    const double span = std::max(DBL_MIN, 1.0 - t);
    const double r = std::clamp(life / std::max(1.0, max_life), 0.0, 1.0);
    const double c1 = row.first, c2 = row.last;
    double chance;
    if (data::dvalet().count(key)) {
        chance = c2;
    } else if (c1 == c2) {
        chance = c1;
    } else {
        const double step = row.attempts == 1 ? 1.0 : double(attempt - 1) / double(row.attempts - 1);
        chance = std::clamp(c1 + (c2 - c1) * step, std::min(c1, c2), std::max(c1, c2));
    }
    if (r <= t)
        return chance;
    const double full = row.full_factor, pinch = row.pinch_factor;
    double factor = pinch;
    if (full != pinch)
        factor =
            std::clamp((r - t) / span * (full - pinch) + pinch, std::min(full, pinch), std::max(full, pinch));
    return factor * chance;
}

bool field_conditions_on(const battle_state_t* battle) {
    // The field record's field-condition switch is the condition record's flag byte.
    return battle && battle->condition_record.flag;
}

} // namespace quillon::battle::unit
