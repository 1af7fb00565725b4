#include "data/ConditionMaps.h"

#include "data/GameState.h"
#include "data/MasterTables.h"
#include "qlib/btConfig.h"

#include <algorithm>
#include <bit>

namespace quillon::data {

namespace {

int32_t source_of(const condition_entry_t& e) {
    return info::passiveinf_t(e.passive_row).source_id();
}

// Removes the entries `drop` selects, noting the ids before the first removal.
template <class Drop> condition_change_t remove_if(condition_map_t& map, Drop drop) {
    condition_change_t change;
    for (auto it = map.begin(); it != map.end();) {
        if (!drop(it->second)) {
            ++it;
            continue;
        }
        if (!change.changed) {
            change.changed = true;
            change.before = condition_ids_sorted(map);
        }
        it = map.erase(it);
    }
    return change;
}

} // namespace

std::vector<int32_t> condition_ids_sorted(const condition_map_t& map) {
    std::vector<int32_t> ids;
    ids.reserve(map.size());
    for (const auto& [kind, e] : map)
        ids.push_back(e.source);
    std::sort(ids.begin(), ids.end());
    return ids;
}

condition_change_t tick_conditions_of_source(condition_map_t& map, int32_t source) {
    return remove_if(map, [&](condition_entry_t& e) {
        if (!e.passive_row)
            return true;
        if (source_of(e) != source)
            return false;
        e.value -= 1.0;
        return e.value < -0.1;
    });
}

condition_change_t remove_conditions_of_source(condition_map_t& map, int32_t source) {
    return remove_if(map,
                     [&](const condition_entry_t& e) { return !e.passive_row || source_of(e) == source; });
}

condition_change_t remove_unsourced_or_flagged(condition_map_t& map) {
    return remove_if(map, [](const condition_entry_t& e) {
        return !e.passive_row || (info::passiveinf_t(e.passive_row).flag_word() & 1);
    });
}

condition_change_t keep_sourced_flagged(condition_map_t& map) {
    return remove_if(map, [](const condition_entry_t& e) {
        return !(e.passive_row && e.condition_row &&
                 (info::conditioninf_t(e.condition_row).flags50() & 0x02));
    });
}

condition_change_t wear_conditions(condition_map_t& map, bool protect, const wear_totals_t& totals,
                                   bool halve, std::vector<int32_t>& worn_out) {
    condition_change_t change = remove_if(map, [&](condition_entry_t& e) {
        if (!e.passive_row)
            return true;
        if (!e.condition_row) {
            e.value -= 1.0;
            return e.value < -0.1;
        }
        info::conditioninf_t row(e.condition_row);
        if (row.never_wears_off() || (protect && row.reported_on_wear_off()))
            return false;
        double wear = 1.0;
        for (const auto& [passive, count] : totals) {
            info::passiveinf_t p(passive);
            if (p.target() == row.id())
                wear += double(count) * double(p.add_value());
        }
        if (halve && row.id() != info::conditioninf_t::unhalved_id)
            wear *= 0.5;
        e.value -= wear;
        if (!(e.value < -0.1))
            return false;
        if (row.reported_on_wear_off())
            worn_out.push_back(row.id());
        return true;
    });
    std::sort(worn_out.begin(), worn_out.end());
    worn_out.erase(std::unique(worn_out.begin(), worn_out.end()), worn_out.end());
    return change;
}

condition_move_t move_movable_conditions(condition_map_t& from, condition_map_t& to, bool protect) {
    condition_move_t result;
    for (auto it = from.begin(); it != from.end();) {
        const condition_entry_t& e = it->second;
        bool movable = false;
        if (e.condition_row) {
            info::conditioninf_t row(e.condition_row);
            movable = row.movable() && !(protect && row.kept_when_protected());
        }
        if (!movable) {
            ++it;
            continue;
        }
        if (!result.moved) {
            result.moved = true;
            result.from_before = condition_ids_sorted(from);
            result.to_before = condition_ids_sorted(to);
        }
        to.emplace(it->first, e);
        it = from.erase(it);
    }
    return result;
}

int32_t next_storage_expansion() {
    uint32_t bits = uint32_t(ivalue_at(17));
    int32_t k = 0;
    while (k < 19 && (bits >> (12 + k)) & 1)
        ++k;
    return size_t(k) < info::expansion_table().size() ? k : -1;
}

std::pair<uint32_t, bool> apply_storage_expansion(uint32_t bits) {
    const storage_settings_t& settings = storage_settings();
    if (!settings.valid)
        return {0, false};
    const uint32_t mask = 0x7FFFF000u; // bits 12-30
    uint32_t steps = bits & mask;
    int64_t total = int64_t(settings.base) + int64_t(settings.per_expansion) * std::popcount(steps);
    int64_t cap = std::clamp<int64_t>(settings.maximum, 0, std::max<int64_t>(total, 0));
    item_list_t& storage = item_section(item_list_id_t::strage).edit();
    storage.limit = uint32_t(std::max<int64_t>(storage.limit, cap));
    return {steps, true};
}

namespace {
template <class Engine> int32_t pick_weighted_entry_on(bool second_set, Engine& random) {
    struct candidate_t {
        double weight;
        int32_t value;
    };
    std::vector<candidate_t> candidates;
    const uint32_t first = second_set ? 146 : 128;
    const int pairs = second_set ? 4 : 8;
    double sum = 0;
    for (int k = 0; k < pairs; ++k) {
        const btConfig::entry_t* weight = btConfig::at(first + 2 * k);
        int32_t value = btConfig::get_int_or(first + 2 * k + 1, 0);
        if (value == 0)
            continue;
        double w = weight ? weight->as_double(0.0) : 0.0;
        candidates.push_back({w, value});
        sum += w;
    }
    if (candidates.empty())
        return 0;
    double u = Xorshift::canonical(random) * sum;
    for (const candidate_t& c : candidates) {
        if (u < c.weight)
            return c.value;
        u -= c.weight;
    }
    return candidates.back().value;
}
} // namespace

int32_t pick_weighted_entry(bool second_set, Xorshift::xorshift_t<32>& random) {
    return pick_weighted_entry_on(second_set, random);
}

int32_t pick_weighted_entry(bool second_set, Xorshift::xorshift_t<64>& random) {
    return pick_weighted_entry_on(second_set, random);
}

} // namespace quillon::data
