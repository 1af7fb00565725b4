#include "data/MasterQueries.h"

#include "data/MasterTables.h"
#include "qlib/btConfig.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace quillon::info {

int32_t exp_for_level(int32_t level) {
    if (level < 1)
        return 0;
    level_table_t& table = level_table();
    if (size_t(level) >= table.size())
        return INT32_MAX;
    return table.begin()[level].experience();
}

std::vector<skill_ref_t> skills_for_level(int32_t unit_id, int32_t level, int32_t rank) {
    std::vector<skill_ref_t> out;
    if (unit_id == 0)
        return out;
    std::optional<masterinf_t> row = master_row(unit_id);
    if (!row)
        return out;
    out.reserve(masterinf_t::slot_count);
    for (int k = 0; k < masterinf_t::slot_count; ++k) {
        skill_slot_t slot = row->slot(k);
        if (slot.skill_id() == 0)
            continue;
        int32_t from = slot.from_level(), to = slot.to_level();
        int32_t rank_needed = from == skill_slot_t::by_rank ? to : skill_slot_t::by_rank;
        if ((from <= level && level < to) || rank >= rank_needed)
            out.push_back(skill_ref_t{slot.data()});
    }
    return out;
}

deviltry_set_t deviltry_set_t::build(uint32_t value) {
    deviltry_set_t set;
    std::vector<skill_ref_t> listed_last;
    std::map<int32_t, uint32_t> thresholds;
    uint32_t running = 0;
    for (deviltryinf_t row : deviltry_table()) {
        if (uint32_t(row.threshold()) > value)
            continue;
        std::optional<skillinf_t> skill = skill_row(row.id());
        if (!skill)
            continue;
        if (row.completion_marker() != 0) {
            // The loaded block is ours; the completion lasts until the table reloads.
            uint8_t* record = const_cast<uint8_t*>(row.data());
            put_le_i32(record + 12, 0);
            put_le_i32(record + 16, row.id());
            put_le_i16(record + 20, 0);
            put_le_i16(record + 22, skill_slot_t::by_rank);
            put_le_f32(record + 24, 1.0f);
        }
        skill_ref_t ref{row.slot().data()};
        if (skill->listed_last()) {
            listed_last.push_back(ref);
            continue;
        }
        set.entries.push_back(ref);
        int32_t cost = skill->cost();
        set.max_cost = std::max(set.max_cost, cost);
        running = std::max<uint32_t>(row.second_threshold(), running + 1);
        uint32_t& at = thresholds[cost];
        at = std::max(at, running);
    }
    int32_t previous_cost = 0;
    uint32_t previous_threshold = 0;
    for (const auto& [cost, threshold] : thresholds) {
        double rate = double(cost - previous_cost) / (double(threshold) - double(previous_threshold));
        set.cost_rates[cost] = std::nextafter(float(rate), HUGE_VALF);
        previous_cost = cost;
        previous_threshold = threshold;
    }
    auto order_of = [](const skill_ref_t& ref) -> int64_t {
        std::optional<skillinf_t> skill = skill_row(ref.view().skill_id());
        return skill ? int64_t(skill->record_order()) : INT64_MAX;
    };
    std::sort(set.entries.begin(), set.entries.end(),
              [&](const skill_ref_t& a, const skill_ref_t& b) { return order_of(a) < order_of(b); });
    set.entries.insert(set.entries.end(), listed_last.begin(), listed_last.end());
    return set;
}

void deviltry_set_t::reset(std::unique_ptr<deviltry_set_t>& holder, std::unique_ptr<deviltry_set_t> next) {
    holder = std::move(next);
}

int16_t step_value_for(int32_t x, const uint8_t* table, int16_t def) {
    for (int k = 0; k < 6; ++k) {
        int16_t threshold = fld_detail::le_i16(table + 4 * k);
        if (threshold == 0)
            break;
        if (threshold >= x)
            return fld_detail::le_i16(table + 4 * k + 2);
    }
    return def;
}

} // namespace quillon::info

namespace quillon::data {

level_t::level_t(int32_t new_level) {
    set_level(new_level, 32767, 0);
}

void level_t::normalize(int32_t mode) {
    if (mode == 1)
        experience = 0;
    int64_t low = info::exp_for_level(level);
    int64_t next = level == INT32_MAX ? INT32_MAX : info::exp_for_level(level + 1);
    int64_t high = std::max(low, next - 1);
    experience = int32_t(std::clamp<int64_t>(experience, low, high));
    best = std::max(best, level);
}

info::level_result_t level_t::set_level(int32_t new_level, int32_t maximum, int32_t mode) {
    const int32_t old_level = level;
    const int32_t old_best = best;
    if (new_level < 1) {
        level = 1;
        experience = 0;
    } else {
        int32_t capped = std::min(new_level, maximum);
        if (capped == old_level) {
            if (mode != 0)
                normalize(mode);
        } else {
            level = capped;
            normalize(mode);
        }
    }
    const int32_t current = level;
    if (old_best < current) {
        best = current;
        return {info::level_result::new_best, old_best, current};
    }
    if (current > old_level)
        return {info::level_result::up, old_best, best};
    if (current < old_level)
        return {info::level_result::down, old_best, best};
    return {};
}

info::level_result_t level_t::set_exp(int64_t e, int32_t cap) {
    experience = int32_t(std::clamp<int64_t>(e, 0, INT32_MAX));
    info::level_table_t& table = info::level_table();
    // The rows as sorted by experience: the count of rows at or below the experience, less one.
    std::vector<int32_t> sorted;
    sorted.reserve(table.size());
    for (info::levelinf_t row : table)
        sorted.push_back(row.experience());
    std::sort(sorted.begin(), sorted.end());
    int64_t reached = std::upper_bound(sorted.begin(), sorted.end(), experience) - sorted.begin() - 1;
    return set_level(int32_t(std::max<int64_t>(reached, 1)), cap, 0);
}

int32_t level_limit(int32_t kind) {
    if (kind == 2)
        return 32767;
    return btConfig::get_int_or(kind == 0 ? 6 : 8, 100);
}

bool target_mask_t::accepts(uint32_t mask, uint8_t f0, uint8_t f1) {
    if (!(mask & 0x7E))
        return true;
    bool hit = ((mask & 0x02) && (f0 & 0x01)) || ((mask & 0x04) && (f0 & 0x02)) ||
               ((mask & 0x08) && (f1 & 0x01)) || ((mask & 0x10) && (f1 & 0x02)) ||
               ((mask & 0x20) && ((f1 & 0x04) || (f0 & 0x0C)));
    return (mask & 0x01) ? hit : !hit;
}

int32_t mark_level(const uint8_t* record) {
    uint8_t b = record[1];
    if (b & 0x02)
        return 2;
    return b ? 1 : 0;
}

} // namespace quillon::data
