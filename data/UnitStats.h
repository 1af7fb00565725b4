// Unit stats at a level, passive and equipment bonuses with set bonuses, the equipment comparison record,
// item and plus-level prices, and two chance helpers. A stats record is four doubles; stat 0 is the maximum
// HP.
#pragma once

#include "data/Items.h"
#include "data/Passives.h"
#include "qlib/Xorshift.h"
#include "qlib/basic_string.h"

#include <array>
#include <cstdint>
#include <optional>

namespace quillon::data {

std::optional<info::growinf_t> grow_row(int32_t id);
// The stats at a level: base at level 1 and below, then base x rate + increment x level per level.
stats_t grow_stats(int32_t level, const stats_t& base, const stats_t& rates, const stats_t& increments);
stats_t level_stats(int32_t level, bool first, bool second, bool third, const stats_t& base,
                    const std::optional<info::growinf_t>& growth);
stats_t stats_at_level(int32_t level, bool first, bool second, bool third, const info::unitinf_t& unit);
// Interface slot 84: the stats at the player's level; zeros for a unit without a row.
stats_t base_stats_of(int32_t unit);
// Interface slot 85: the kind-1 modifiers of the unit's passives over the base stats.
stats_t passive_bonus_of(int32_t unit, const stats_t& base);

// What one item adds: into the accumulators, into the stats by its bonus descriptor.
void item_contribution(const item_t& item, double& base_acc, stats_t& stats, double& passive_acc,
                       double& level_acc, const stats_t& weights, const passive_map_t* map);
void add_item_to_stats(const item_t& item, stats_t& stats, const stats_t& weights, const passive_map_t* map);
stats_t item_stats(const item_t& item, const stats_t& weights);
// {plus-level total, passive bonus total, main-stat bonus, main-stat base} for types 6 to 8.
std::array<double, 4> item_stat_record(const item_t& item, const stats_t& weights);

// The ids of the type-7, 8 and 9 items the owner wears (0 where none; the last entry wins).
std::array<int32_t, 3> equipped_ids(const item_list_t& items, int32_t owner);
// Each wanted value 0, or positive and equal, or negative and its magnitude different from the actual one.
bool match_triple(const std::array<int32_t, 3>& actual, const std::array<int32_t, 3>& wanted);
stats_t equipment_stats(const stats_t& base, int32_t unit, const item_list_t& items, const item_t* candidate,
                        bool replace);

struct equipment_stats_t {
    int32_t current[4] = {0, 0, 0, 0};
    int32_t difference[4] = {0, 0, 0, 0};
    basic_string_t<char16_t> texts[3];
};
// Interface slot 17.
equipment_stats_t equipment_stats_of(int32_t unit, const item_t* candidate, bool replace, uint32_t colour);

// The cost of a plus level (saturating at INT32_MAX).
int32_t level_cost(int32_t level);
// An item's price (saturating at INT32_MAX); 0 for rows that are not items.
int32_t item_value(const info::unitinf_t& row, const item_t* item);
int32_t sell_price(const info::unitinf_t& row, const item_t* item);

struct amount_t {
    int32_t mode = 0;
    int32_t fixed = 0;
    float rate = 0;
    int32_t resolve(int32_t level) const;
};

double interpolate_clamped(double x, double x0, double x1, double y0, double y1);
// A draw with p = 1 / b^(n + 1), b falling with the level between configured bounds.
bool decaying_chance(int32_t n, Xorshift::xorshift_t<32>& random, int32_t level);

} // namespace quillon::data
