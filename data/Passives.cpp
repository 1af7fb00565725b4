#include "data/Passives.h"

#include "data/GameState.h"
#include "data/MasterQueries.h"
#include "data/MasterTables.h"

#include <algorithm>
#include <stdexcept>

namespace quillon::data {

namespace {

passive_map_ptr party_cache;
std::map<int32_t, passive_map_ptr> unit_caches;

passive_t passive_of(const info::passiveinf_t& row) {
    return {row.source_id(), row.passive_id(), row.data()};
}

template <class Accept> void add_rows(passive_map_t& map, int32_t source, uint32_t count, Accept accept) {
    if (count == 0)
        return;
    auto [first, last] = info::passive_table().equal_range(source);
    for (auto it = first; it != last; ++it) {
        info::passiveinf_t row = *it;
        if (accept(row))
            map.add(passive_of(row), count);
    }
}

int32_t passives_slot_count(const item_t& item) {
    return (item.info && info::unitinf_t(item.info).two_append_slots()) ? 2 : 1;
}

passive_map_ptr build_party_map(int32_t unit) {
    auto map = std::make_shared<passive_map_t>();
    add_passives_of_source(*map, passive_source::party, 1);
    add_passives_of_source(*map, unit, 1);
    if (ivalue_at(16) == unit)
        add_passives_of_source(*map, ivalue_at(15), 1);
    const item_list_t& items = item_section(item_list_id_t::items).get();
    passive_map_t worn_by_others;
    for (const item_t& item : items.items) {
        collect_own_passives(item, *map, unit, false);
        collect_slot_passives(item, *map, unit, false);
        if (item.is_equipped() && item.owner() != unit && item.info &&
            (info::unitinf_t(item.info).item_flags2() & 0x04))
            collect_own_passives(item, worn_by_others, item.owner(), false);
    }
    auto [first, last] = worn_by_others.equal_range(61);
    for (auto it = first; it != last; ++it)
        map->add(it->second.first, it->second.second);
    return map;
}

void add_condition_entries(passive_totals_t& totals, const condition_map_t* conditions, int32_t kind) {
    if (!conditions)
        return;
    auto [first, last] = conditions->equal_range(kind);
    for (auto it = first; it != last; ++it) {
        const condition_entry_t& e = it->second;
        if (e.passive_row)
            totals[passive_of(info::passiveinf_t(e.passive_row))] += 1;
    }
}

bool any_condition_entry(const condition_map_t* conditions, int32_t kind, const passive_predicate_t& accept) {
    if (!conditions)
        return false;
    auto [first, last] = conditions->equal_range(kind);
    for (auto it = first; it != last; ++it)
        if (it->second.passive_row && accept(info::passiveinf_t(it->second.passive_row)))
            return true;
    return false;
}

// The lasting conditions that stand in for a missing extra map of the party map.
const condition_map_t* default_extra(const passive_map_t& map, const condition_map_t* extra) {
    if (extra || party_cache.get() != &map)
        return extra;
    status_section_t* holder = status_if_present();
    return holder ? &holder->get().conditions : nullptr;
}

std::vector<int32_t> skill_ids(const std::vector<info::skill_ref_t>& refs) {
    std::vector<int32_t> out;
    for (const info::skill_ref_t& r : refs)
        out.push_back(r.view().skill_id());
    return out;
}

} // namespace

void unordered_multimap_ex::add(const passive_t& passive, uint32_t count) {
    if (size() >= max_size())
        throw std::length_error("unordered_map/set too long");
    emplace(passive.view().kind(), std::make_pair(passive, count));
}

int32_t passive_source::of_append(int32_t value) {
    static const int32_t table[10] = {0,          0x24010002, 0,          0x24000001, 0x24000002,
                                      0x24000003, 0x24000004, 0x24000006, 0x24000005, 0x24000008};
    return value >= 1 && value <= 9 ? table[value] : 0;
}

// ---- building maps ----

void add_passives_of_source(passive_map_t& map, int32_t source, uint32_t count) {
    add_rows(map, source, count, [](const info::passiveinf_t&) { return true; });
}

void add_unit_passives(passive_map_t& map, int32_t unit, const std::vector<int32_t>& skills) {
    add_rows(map, unit, 1, [&](const info::passiveinf_t& row) {
        int32_t condition = row.condition_word();
        if (condition == 0)
            return true;
        bool has = std::find(skills.begin(), skills.end(), condition) != skills.end();
        return has != row.condition_negated();
    });
}

void collect_own_passives(const item_t& item, passive_map_t& map, int32_t owner, bool all) {
    if (!item.info)
        return;
    info::unitinf_t row(item.info);
    if (row.item_flags() & 0x40) {
        add_passives_of_source(map, item.id, uint32_t(std::max(item.count(), 1)));
        return;
    }
    if (!item.is_unique())
        return;
    if (all || item.owner() == owner) {
        add_passives_of_source(map, item.id, 1);
        return;
    }
    if (item.owner() != 0 && (row.item_flags() & 0x20))
        add_rows(map, item.id, 1, [](const info::passiveinf_t& p) { return p.shared_with_party(); });
}

void collect_slot_passives(const item_t& item, passive_map_t& map, int32_t owner, bool all) {
    if (!item.is_unique() || !item.info || (!all && item.owner() != owner))
        return;
    int32_t type = info::unitinf_t(item.info).type();
    if (type != 7 && type != 8)
        return;
    const int32_t bits = type == 7 ? passive_source::weapon_bits : passive_source::armour_bits;
    if (item.flags & item_flag::extra_append)
        add_passives_of_source(map, passive_source::extra_append | bits, 1);
    const int32_t slots = passives_slot_count(item);
    for (int32_t v = 1; v <= 9; ++v) {
        uint32_t n = 0;
        for (int k = 0; k < slots; ++k)
            if (item.append(k) == v)
                ++n;
        int32_t source = passive_source::of_append(v);
        if (n > 0 && source != 0)
            add_passives_of_source(map, source | bits, n);
    }
}

passive_map_ptr passives(const item_t& item, int32_t owner, bool all) {
    auto map = std::make_shared<passive_map_t>();
    collect_own_passives(item, *map, owner, all);
    collect_slot_passives(item, *map, owner, all);
    return map;
}

passive_map_ptr unit_passives_cached(passive_map_ptr& cache, const info::unitinf_t& unit,
                                     const std::vector<int32_t>& skills, bool with_extra) {
    if (cache)
        return cache;
    auto map = std::make_shared<passive_map_t>();
    add_unit_passives(*map, unit.id(), skills);
    if (with_extra && !unit.suppresses_extra_passive())
        add_passives_of_source(*map, passive_source::unit_extra, 1);
    cache = map;
    return cache;
}

passive_map_ptr valet_passives_cached(passive_map_ptr& cache, const info::unitinf_t& unit,
                                      const std::vector<int32_t>& skills, bool with_extra) {
    if (cache)
        return cache;
    passive_map_ptr made;
    unit_passives_cached(made, unit, skills, with_extra);
    auto map = std::make_shared<passive_map_t>(*made);
    const auto& roster = dvalet();
    auto it = roster.find(unit.id());
    if (it != roster.end())
        for (int kind = 1; kind <= 3; ++kind)
            for (int32_t i = 1; i <= it->second.youkon_points[kind]; ++i)
                add_passives_of_source(*map, 0x2c010000 + kind * 0x100 + i, 1);
    cache = map;
    return cache;
}

passive_map_ptr party_passives() {
    if (!party_cache)
        party_cache = build_party_map(player_unit_or_zero());
    return party_cache;
}

passive_map_ptr unit_passives(int32_t unit) {
    if (unit == player_unit_or_zero())
        return party_passives();
    passive_map_ptr& cached = unit_caches[unit];
    if (!cached)
        cached = build_party_map(unit);
    return cached;
}

void drop_passive_caches() {
    party_cache.reset();
    unit_caches.clear();
}

// ---- queries ----

bool contains(const passive_map_t& map, int32_t kind) {
    return map.count(kind) != 0;
}

bool contains_either(int32_t kind, const passive_map_t& map, const passive_map_t& other) {
    return contains(map, kind) || contains(other, kind);
}

bool contains_value(const passive_map_t& map, int32_t kind, int32_t value) {
    auto [first, last] = map.equal_range(kind);
    for (auto it = first; it != last; ++it)
        if (it->second.first.view().target() == value)
            return true;
    return false;
}

bool any_if(const passive_map_t& map, int32_t kind, const passive_predicate_t& accept) {
    auto [first, last] = map.equal_range(kind);
    for (auto it = first; it != last; ++it)
        for (uint32_t n = 0; n < it->second.second; ++n)
            if (accept(it->second.first.view()))
                return true;
    return false;
}

passive_totals_t totals_of(const passive_map_t& map, int32_t kind) {
    passive_totals_t totals;
    auto [first, last] = map.equal_range(kind);
    for (auto it = first; it != last; ++it)
        totals[it->second.first] += it->second.second;
    return totals;
}

passive_totals_t totals_with(const passive_map_t& map, int32_t kind, const condition_map_t* extra) {
    passive_totals_t totals = totals_of(map, kind);
    add_condition_entries(totals, extra, kind);
    return totals;
}

passive_totals_t passive_totals(int32_t kind, const passive_map_t& map, const condition_map_t* extra,
                                const condition_map_t* conditions) {
    passive_totals_t totals = totals_with(map, kind, default_extra(map, extra));
    add_condition_entries(totals, conditions, kind);
    return totals;
}

bool any_passive(int32_t kind, const passive_map_t& map, const condition_map_t* extra,
                 const condition_map_t* conditions, const passive_predicate_t& accept) {
    return any_if(map, kind, accept) || any_condition_entry(default_extra(map, extra), kind, accept) ||
           any_condition_entry(conditions, kind, accept);
}

passive_totals_t item_passive_totals(const item_t& item, int32_t kind, int32_t owner, bool all) {
    return totals_of(*passives(item, owner, all), kind);
}

bool is_valued_kind(int32_t kind) {
    switch (kind) {
    case 2:
    case 3:
    case 22:
    case 23:
    case 32:
    case 50:
    case 55:
    case 56:
    case 62:
    case 63:
    case 95:
        return true;
    default:
        return false;
    }
}

bool has_extra_append_passive(const item_t& item) {
    return contains_value(*passives(item, 0, true), 3, 0x24000014);
}

// ---- stat modifiers ----

stats_t apply_stat_passives(const stats_t& stats, const passive_map_t& map) {
    stats_t out = stats;
    auto [first, last] = map.equal_range(1);
    for (auto it = first; it != last; ++it) {
        info::passiveinf_t row = it->second.first.view();
        int32_t t = row.target();
        if (t < 0 || t > 3)
            continue;
        out[size_t(t)] += (double(row.multiply_value()) * stats[size_t(t)] + double(row.add_value())) *
                          double(it->second.second);
    }
    return out;
}

double apply_first_stat_passives(double value, const passive_map_t& map) {
    stats_t stats = {value, 0, 0, 0};
    double out = value;
    auto [first, last] = map.equal_range(1);
    for (auto it = first; it != last; ++it) {
        info::passiveinf_t row = it->second.first.view();
        if (row.target() == 0)
            out += (double(row.multiply_value()) * stats[0] + double(row.add_value())) *
                   double(it->second.second);
    }
    return out;
}

double valet_max_hp_with_passives(double value, int32_t unit, int32_t level, int32_t rank) {
    std::optional<info::unitinf_t> row = info::unit_row(unit);
    if (!row)
        return value;
    passive_map_ptr cache;
    valet_passives_cached(cache, *row, skill_ids(info::skills_for_level(unit, level, rank)), false);
    return apply_first_stat_passives(value, *cache);
}

stats_t valet_stats_with_passives(const stats_t& stats, const info::unitinf_t& unit,
                                  const std::vector<int32_t>& skills) {
    passive_map_ptr cache;
    valet_passives_cached(cache, unit, skills, false);
    return apply_stat_passives(stats, *cache);
}

wear_totals_t wear_totals(const passive_totals_t& totals) {
    wear_totals_t out;
    for (const auto& [passive, count] : totals)
        out.emplace_back(passive.row, count);
    return out;
}

} // namespace quillon::data
