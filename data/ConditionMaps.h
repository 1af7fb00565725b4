// Lasting conditions of a unit (a hash multimap from condition kind to entry) and the operations that tick,
// filter, wear and move them; the storage expansion rule; the weighted draw over configuration entries.
#pragma once

#include "qlib/Xorshift.h"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillon::data {

// One lasting condition.
struct condition_entry_t {
    int32_t first = 0;                    // the battle units' own word
    int32_t source = 0;                   // the condition id: its "btCondition" row, its passive row's source
    int32_t passive = 0;                  // the passive id
    const uint8_t* passive_row = nullptr; // the "btPassive" row that granted it; null: no source
    const uint8_t* condition_row = nullptr; // its "btCondition" row, or null
    double value = 0;                       // the remaining duration
};
using condition_map_t = std::unordered_multimap<int32_t, condition_entry_t>;

// What a filtering operation changed: whether any entry was removed or moved, and the condition ids present
// before the first change (sorted; empty when nothing changed).
struct condition_change_t {
    bool changed = false;
    std::vector<int32_t> before;
};

std::vector<int32_t> condition_ids_sorted(const condition_map_t& map);
// Removes the unsourced entries; entries of the source lose 1.0 and go below -0.1.
condition_change_t tick_conditions_of_source(condition_map_t& map, int32_t source);
condition_change_t remove_conditions_of_source(condition_map_t& map, int32_t source);
condition_change_t remove_unsourced_or_flagged(condition_map_t& map);
condition_change_t keep_sourced_flagged(condition_map_t& map);
// Passive totals by the passive's row (its target word names the condition whose wear it adds to).
using wear_totals_t = std::vector<std::pair<const uint8_t*, uint32_t>>;
// The per-turn wear; the ids of reported conditions that wore off go to `worn_out` (sorted, unique).
condition_change_t wear_conditions(condition_map_t& map, bool protect, const wear_totals_t& totals,
                                   bool halve, std::vector<int32_t>& worn_out);
struct condition_move_t {
    bool moved = false;
    std::vector<int32_t> from_before;
    std::vector<int32_t> to_before;
};
condition_move_t move_movable_conditions(condition_map_t& from, condition_map_t& to, bool protect);

// The next storage expansion step (consecutive bits from bit 12 of ivalue 17), -1 when every priced step
// was bought.
int32_t next_storage_expansion();
// Raises the storage limit for the expansion bits; {the bits among 12-30, true}, or {0, false} while the
// storage settings are not valid.
std::pair<uint32_t, bool> apply_storage_expansion(uint32_t bits);
// A value drawn from the weighted configuration pairs (entries 128-143, or 146-153 for the second set).
int32_t pick_weighted_entry(bool second_set, Xorshift::xorshift_t<32>& random);
// The same draw on a 64-bit generator (the battle's item stream).
int32_t pick_weighted_entry(bool second_set, Xorshift::xorshift_t<64>& random);

} // namespace quillon::data
