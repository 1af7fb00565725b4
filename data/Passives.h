// Passives: the "btPassive" rows a unit, an item or the whole party is granted, gathered into passive maps
// with counts, the cached party and unit maps, and the queries over them.
#pragma once

#include "data/Items.h"
#include "data/MasterRows.h"
#include "data/StatusRecords.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillon::data {

// A granted passive: its source id, its passive id and its row.
struct passive_t {
    int32_t source = 0;
    int32_t id = 0;
    const uint8_t* row = nullptr;
    info::passiveinf_t view() const { return info::passiveinf_t(row); }
    bool operator<(const passive_t& other) const { return row < other.row; }
    bool operator==(const passive_t& other) const { return row == other.row; }
};

// A hash multimap from passive kind to {passive, count}: 8 buckets to start, a maximum load factor of 1.0,
// growing like the standard multimap; inserting past its maximum size raises a length error.
class unordered_multimap_ex : public std::unordered_multimap<int32_t, std::pair<passive_t, uint32_t>> {
  public:
    using base_t = std::unordered_multimap<int32_t, std::pair<passive_t, uint32_t>>;
    unordered_multimap_ex() : base_t(8) { max_load_factor(1.0f); }
    void add(const passive_t& passive, uint32_t count);
};
using passive_map_t = unordered_multimap_ex;
using passive_map_ptr = std::shared_ptr<const passive_map_t>;

// A passive and the sum of the counts of its entries.
using passive_totals_t = std::map<passive_t, uint32_t>;

// ---- building maps ----

// Every row of the source, with the count (0 adds nothing).
void add_passives_of_source(passive_map_t& map, int32_t source, uint32_t count);
// Every row of the unit, except rows whose skill condition the skill list does not meet.
void add_unit_passives(passive_map_t& map, int32_t unit, const std::vector<int32_t>& skills);
void collect_own_passives(const item_t& item, passive_map_t& map, int32_t owner, bool all);
void collect_slot_passives(const item_t& item, passive_map_t& map, int32_t owner, bool all);
// The item's own and slot passives.
passive_map_ptr passives(const item_t& item, int32_t owner, bool all);

// A unit's map kept in a caller's cache: made on first use, then returned unchanged.
passive_map_ptr unit_passives_cached(passive_map_ptr& cache, const info::unitinf_t& unit,
                                     const std::vector<int32_t>& skills, bool with_extra);
// The same for a valet, adding one source per youkon point.
passive_map_ptr valet_passives_cached(passive_map_ptr& cache, const info::unitinf_t& unit,
                                      const std::vector<int32_t>& skills, bool with_extra);

// The party map (for the player unit, ivalue 0), kept until the game state changes.
passive_map_ptr party_passives();
// The party map for the player unit; for another unit a map built the same way, kept per unit id.
passive_map_ptr unit_passives(int32_t unit);
// Drops the party map and the per-unit maps (the revision bump).
void drop_passive_caches();

// ---- queries ----

bool contains(const passive_map_t& map, int32_t kind);
bool contains_either(int32_t kind, const passive_map_t& map, const passive_map_t& other);
bool contains_value(const passive_map_t& map, int32_t kind, int32_t value);
using passive_predicate_t = std::function<bool(const info::passiveinf_t&)>;
// True at the first accepting row; each entry's row is offered count times.
bool any_if(const passive_map_t& map, int32_t kind, const passive_predicate_t& accept);
passive_totals_t totals_of(const passive_map_t& map, int32_t kind);
// totals_of, plus 1 for every entry of the kind in a map of lasting conditions.
passive_totals_t totals_with(const passive_map_t& map, int32_t kind, const condition_map_t* extra);
passive_totals_t passive_totals(int32_t kind, const passive_map_t& map, const condition_map_t* extra,
                                const condition_map_t* conditions);
bool any_passive(int32_t kind, const passive_map_t& map, const condition_map_t* extra,
                 const condition_map_t* conditions, const passive_predicate_t& accept);
passive_totals_t item_passive_totals(const item_t& item, int32_t kind, int32_t owner, bool all);
bool is_valued_kind(int32_t kind);
bool has_extra_append_passive(const item_t& item);
// Totals as the condition wear takes them.
wear_totals_t wear_totals(const passive_totals_t& totals);

// ---- stat modifiers (kind 1) ----

using stats_t = std::array<double, 4>;
stats_t apply_stat_passives(const stats_t& stats, const passive_map_t& map);
double apply_first_stat_passives(double value, const passive_map_t& map);
double valet_max_hp_with_passives(double value, int32_t unit, int32_t level, int32_t rank);
stats_t valet_stats_with_passives(const stats_t& stats, const info::unitinf_t& unit,
                                  const std::vector<int32_t>& skills);

// Source ids the system builds.
namespace passive_source {
constexpr int32_t extra_append = 0x24010001;
constexpr int32_t unit_extra = 0x24010003;
constexpr int32_t party = 0x2c000001;
constexpr int32_t weapon_bits = 0x800000;
constexpr int32_t armour_bits = 0x400000;
// The source of an append value (1-9), 0 for none.
int32_t of_append(int32_t value);
} // namespace passive_source

} // namespace quillon::data
