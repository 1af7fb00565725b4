#include "data/UnitStats.h"

#include "data/ConditionMaps.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "qlib/btConfig.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quillon::data {

namespace {

// No level, plus level or cost table goes past the largest level cap.
constexpr int32_t level_bound = 32767;

int32_t unit_stats_saturate(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return int32_t(v);
}

int32_t unit_stats_saturate(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The stat an item adds its main value to: 1 for types 6 and 7, 3 for a type-7 item with class bit 4, 2 for
// type 8; -1 for others.
int main_stat_of(const info::unitinf_t& row) {
    switch (row.type()) {
    case 6:
        return 1;
    case 7:
        return (row.weapon_class() & 0x10) ? 3 : 1;
    case 8:
        return 2;
    default:
        return -1;
    }
}

void add_modifiers(stats_t& out, const stats_t& base, const info::passiveinf_t& row, uint32_t count) {
    int32_t t = row.target();
    if (t < 0 || t > 3)
        return;
    out[size_t(t)] +=
        (double(row.multiply_value()) * base[size_t(t)] + double(row.add_value())) * double(count);
}

} // namespace

std::optional<info::growinf_t> grow_row(int32_t id) {
    return info::grow_table().find(id);
}

stats_t grow_stats(int32_t level, const stats_t& base, const stats_t& rates, const stats_t& increments) {
    stats_t out = base;
    const int32_t top = std::min(level, level_bound);
    for (int32_t l = 2; l <= top; ++l)
        for (size_t k = 0; k < 4; ++k)
            out[k] = out[k] + base[k] * rates[k] + increments[k] * double(l);
    return out;
}

stats_t level_stats(int32_t level, bool first, bool second, bool third, const stats_t& base,
                    const std::optional<info::growinf_t>& growth) {
    auto grown = [&](int32_t at) {
        if (!growth)
            return base;
        stats_t rates, increments;
        for (int k = 0; k < 4; ++k) {
            rates[size_t(k)] = growth->rate(k);
            increments[size_t(k)] = growth->increment(k);
        }
        return grow_stats(at, base, rates, increments);
    };
    if (!first && !second)
        return grown(level);
    const int32_t b = btConfig::get_int_or(119, 0);
    const int32_t k = (first || (second && !third)) ? b : 0;
    stats_t out = grown(unit_stats_saturate(int64_t(level) + k));
    const int64_t used = (second && third) ? int64_t(level) - b : int64_t(level);
    out[0] *= 1.0 + (double(used) / 100.0) * btConfig::get_double_or(121, 1.0);
    return out;
}

stats_t stats_at_level(int32_t level, bool first, bool second, bool third, const info::unitinf_t& unit) {
    stats_t base;
    for (int k = 0; k < 4; ++k)
        base[size_t(k)] = double(unit.base_stat(k));
    return level_stats(level, first, second, third, base, grow_row(unit.grow_id()));
}

stats_t base_stats_of(int32_t unit) {
    std::optional<info::unitinf_t> row = info::unit_row(unit);
    if (!row)
        return {0, 0, 0, 0};
    return stats_at_level(pc().level, false, false, false, *row);
}

stats_t passive_bonus_of(int32_t unit, const stats_t& base) {
    stats_t out = {0, 0, 0, 0};
    passive_map_ptr map = unit_passives(unit);
    auto [first, last] = map->equal_range(1);
    for (auto it = first; it != last; ++it)
        add_modifiers(out, base, it->second.first.view(), it->second.second);
    if (unit == player_unit_or_zero())
        if (status_section_t* holder = status_if_present()) {
            auto [cfirst, clast] = holder->get().conditions.equal_range(1);
            for (auto it = cfirst; it != clast; ++it)
                if (it->second.passive_row)
                    add_modifiers(out, base, info::passiveinf_t(it->second.passive_row), 1);
        }
    return out;
}

void item_contribution(const item_t& item, double& base_acc, stats_t& stats, double& passive_acc,
                       double& level_acc, const stats_t& weights, const passive_map_t* map) {
    if (!item.info)
        return;
    info::unitinf_t row(item.info);
    int32_t type = row.type();
    if (type < 6 || type > 9)
        return;
    if (type <= 8)
        base_acc += double(row.main_value());
    if (type == 6)
        type = 7;
    const uint32_t descriptor = row.bonus_descriptor();
    for (int k = 0; k < 4; ++k) {
        uint32_t field = (descriptor >> (4 * k)) & 0xF;
        if (!(field & 0x8))
            continue;
        size_t target = field & 0x3;
        double value = double(row.bonus_value(k));
        if (field & 0x4)
            value *= weights[target];
        stats[target] += value;
    }
    if (!item.is_unique() || (type != 7 && type != 8))
        return;
    passive_map_ptr own;
    if (!map) {
        own = passives(item, item.owner(), true);
        map = own.get();
    }
    const int32_t kind = type == 7 ? 66 : 67;
    auto [first, last] = map->equal_range(kind);
    for (auto it = first; it != last; ++it) {
        info::passiveinf_t p = it->second.first.view();
        passive_acc += double(kind == 66 ? p.add_value() : p.multiply_value()) * double(it->second.second);
    }
    if (item.level() != 0)
        level_acc += double(item.level());
}

void add_item_to_stats(const item_t& item, stats_t& stats, const stats_t& weights, const passive_map_t* map) {
    double base_acc = 0, passive_acc = 0, level_acc = 0;
    item_contribution(item, base_acc, stats, passive_acc, level_acc, weights, map);
    if (!item.info)
        return;
    int main = main_stat_of(info::unitinf_t(item.info));
    if (main >= 0)
        stats[size_t(main)] += base_acc + passive_acc + level_acc;
}

stats_t item_stats(const item_t& item, const stats_t& weights) {
    stats_t stats = {0, 0, 0, 0};
    add_item_to_stats(item, stats, weights, nullptr);
    return stats;
}

std::array<double, 4> item_stat_record(const item_t& item, const stats_t& weights) {
    if (!item.info)
        return {0, 0, 0, 0};
    info::unitinf_t row(item.info);
    int main = main_stat_of(row);
    if (main < 0)
        return {0, 0, 0, 0};
    stats_t stats = {0, 0, 0, 0};
    double base_acc = 0, passive_acc = 0, level_acc = 0;
    item_contribution(item, base_acc, stats, passive_acc, level_acc, weights, nullptr);
    return {level_acc, passive_acc, stats[size_t(main)], base_acc};
}

std::array<int32_t, 3> equipped_ids(const item_list_t& items, int32_t owner) {
    std::array<int32_t, 3> ids = {0, 0, 0};
    for (const item_t& item : items.items) {
        int32_t type = item.type();
        if (item.is_equipped() && item.owner() == owner && type >= 7 && type <= 9)
            ids[size_t(type - 7)] = item.id;
    }
    return ids;
}

bool match_triple(const std::array<int32_t, 3>& actual, const std::array<int32_t, 3>& wanted) {
    for (size_t i = 0; i < 3; ++i) {
        int64_t w = wanted[i];
        if (w > 0 && w != actual[i])
            return false;
        if (w < 0 && -w == int64_t(actual[i]))
            return false;
    }
    return true;
}

stats_t equipment_stats(const stats_t& base, int32_t unit, const item_list_t& items, const item_t* candidate,
                        bool replace) {
    stats_t out = {0, 0, 0, 0};
    std::map<passive_t, uint32_t> set_bonuses;
    std::array<int32_t, 3> triple = {0, 0, 0};
    std::vector<const item_t*> counted;
    if (candidate && replace)
        counted.push_back(candidate);
    for (const item_t& entry : items.items) {
        // Owner 0 is nobody: an item nobody wears counts for no unit, not even for a unit id 0.
        if (!entry.is_equipped() || entry.owner() != unit || &entry == candidate)
            continue;
        if (candidate && replace && entry.type() == candidate->type())
            continue;
        counted.push_back(&entry);
    }
    for (const item_t* item : counted) {
        passive_map_ptr map = passives(*item, unit, true);
        add_item_to_stats(*item, out, base, map.get());
        auto [first, last] = map->equal_range(60);
        for (auto it = first; it != last; ++it)
            set_bonuses[it->second.first] += it->second.second;
        int32_t type = item->type();
        if (type >= 7 && type <= 9)
            triple[size_t(type - 7)] = item->id;
    }
    for (const auto& [passive, count] : set_bonuses) {
        info::passiveinf_t row = passive.view();
        std::array<int32_t, 3> wanted = {row.target(), row.i32(20), row.i32(24)};
        if (match_triple(triple, wanted))
            out[1] += (double(row.multiply_value()) * base[1] + double(row.add_value())) * double(count);
    }
    return out;
}

equipment_stats_t equipment_stats_of(int32_t unit, const item_t* candidate, bool replace, uint32_t colour) {
    equipment_stats_t record;
    const stats_t base = base_stats_of(unit);
    const stats_t bonus = passive_bonus_of(unit, base);
    const item_list_t& items = item_section(item_list_id_t::items).get();
    const stats_t worn = equipment_stats(base, unit, items, nullptr, false);
    for (size_t k = 0; k < 4; ++k)
        record.current[k] = unit_stats_saturate(base[k] + bonus[k] + worn[k]);
    if (candidate) {
        const stats_t with = equipment_stats(base, unit, items, candidate, replace);
        for (size_t k = 0; k < 4; ++k)
            record.difference[k] = unit_stats_saturate(
                int64_t(unit_stats_saturate(base[k] + bonus[k] + with[k])) - record.current[k]);
    }
    const bool coloured = colour != 0 && (!replace || (candidate && candidate->is_unique()));
    for (const item_t& entry : items.items) {
        int32_t type = entry.type();
        if (!entry.is_equipped() || entry.owner() != unit || type < 7 || type > 9)
            continue;
        std::u16string text = item_short_name(entry);
        if (coloured && candidate && entry.id == candidate->id) {
            char mark[48];
            std::snprintf(mark, sizeof mark, " [%02x%02x%02x]%+d[]", unsigned((colour >> 16) & 0xFF),
                          unsigned((colour >> 8) & 0xFF), unsigned(colour & 0xFF), int(candidate->level()));
            text.append(mark, mark + std::char_traits<char>::length(mark));
        }
        record.texts[type - 7] = basic_string_t<char16_t>(text.c_str(), int32_t(text.size()));
    }
    return record;
}

int32_t level_cost(int32_t level) {
    if (level < 1)
        return 0;
    const int32_t cap = std::min(btConfig::get_int_or(10, 99), level_bound + 1);
    const int32_t top = btConfig::get_int_or(11, 999999);
    if (level >= cap)
        return top;
    const double e12 = btConfig::get_double_or(12, 1.0);
    const double e13 = double(btConfig::get_int_or(13, 100));
    double cost = double(top);
    for (int32_t l = cap - 1; l >= level; --l)
        cost = double(unit_stats_saturate(std::trunc((cost * e12 + e13) / 10.0) * 10.0));
    return unit_stats_saturate(cost);
}

int32_t item_value(const info::unitinf_t& row, const item_t* item) {
    const int32_t type = row.type();
    if (type < 6 || type > 11)
        return 0;
    const int64_t price = int64_t(int32_t(row.u32(20) << 11) >> 11);
    if (row.is_stackable()) {
        if (row.use_kind() != 7)
            return unit_stats_saturate(price * 10);
        int32_t step = next_storage_expansion();
        if (step < 0)
            return 0;
        return (info::expansion_table().begin()[step]).price();
    }
    double v = double(price * 10);
    if (item && v > 0 && (type == 7 || type == 8)) {
        if (item->is_unique() && item->level() != 0)
            v = std::trunc((v + double(level_cost(item->level()))) / 10.0) * 10.0;
        int32_t t = item->total_appends();
        if (t > 0)
            v = std::trunc(v * std::pow(btConfig::get_double_or(16, 1.0), double(t)));
    }
    return unit_stats_saturate(v);
}

int32_t sell_price(const info::unitinf_t& row, const item_t* item) {
    int32_t value = item_value(row, item);
    if (value < 1)
        return 0;
    const int32_t type = row.type();
    double f = btConfig::get_double_or((type == 7 || type == 8) ? 14 : 15, 1.0);
    return std::max(unit_stats_saturate(std::trunc(double(value) * f)), 1);
}

int32_t amount_t::resolve(int32_t level) const {
    switch (mode) {
    case 0:
        return std::max(fixed, 1);
    case 1:
        return std::max(unit_stats_saturate(std::ceil(double(level_cost(level)) * double(rate))), 1);
    default:
        return 0;
    }
}

double interpolate_clamped(double x, double x0, double x1, double y0, double y1) {
    if (y0 == y1)
        return y0;
    double t = x0 == x1 ? 1.0 : (x - x0) / (x1 - x0);
    double v = y0 + (y1 - y0) * t;
    return std::clamp(v, std::min(y0, y1), std::max(y0, y1));
}

bool decaying_chance(int32_t n, Xorshift::xorshift_t<32>& random, int32_t level) {
    double b = interpolate_clamped(double(level), double(btConfig::get_int_or(122, 1)),
                                   double(btConfig::get_int_or(123, 55)), btConfig::get_double_or(124, 12.0),
                                   btConfig::get_double_or(125, 6.0));
    double p = 1.0 / std::pow(b, double(n) + 1.0);
    return Xorshift::bernoulli(random, p);
}

} // namespace quillon::data
