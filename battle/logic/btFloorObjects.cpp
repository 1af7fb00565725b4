// The floor objects a fresh floor starts with: its stops, traps and items drawn from the floor's tables and
// placed on free cells, and what an item found on the floor is known as.
#include "battle/logic/btFloorObjects.h"

#include "battle/logic/btEnemySpawn.h"
#include "battle/logic/btFloor.h"
#include "battle/logic/floor_entries.h"
#include "battle/logic/placement.h"
#include "battle/logic/weighted_pick.h"
#include "battle/state/battle_state.h"
#include "battle/state/dungeon_roles.h"
#include "battle/stratum/grid.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/unit_t.h"
#include "data/DropTables.h"
#include "data/GameState.h"
#include "data/ItemRolls.h"
#include "data/Items.h"
#include "data/MasterRows.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "scene/driver.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quillon::battle::logic {

namespace {

// A count from a {minimum, maximum} pair: the maximum when asked, else a uniform draw when the two differ.
int32_t pair_count(uint8_t low, uint8_t high, bool take_maximum, Xorshift::xorshift_t<64>& rng) {
    if (take_maximum)
        return std::max(low, high);
    if (low < high)
        return Xorshift::uniform_int(rng, low, high);
    return low;
}

weighted_table_t as_table(const info::drop_candidates_t& candidates) {
    weighted_table_t table;
    table.reserve(candidates.entries.size());
    for (const info::drop_candidate_t& c : candidates.entries)
        table.push_back({c.weight, c.id});
    return table;
}

int32_t script_difficulty() {
    return data::script_difficulty();
}

} // namespace

// ---- an item found on the floor ----

void identify_found_item(data::item_t& item, int32_t origin) {
    const bool identify =
        origin == 0 || origin == 2 || origin == 3 || origin == 4 ||
        (origin == 5 && !(item.flags & (data::item_flag::unidentified | data::item_flag::identified)));
    if (!identify || item.id == 0)
        return;
    const bool clear = !(item.flags & (data::item_flag::unidentified | data::item_flag::identified));
    const bool known = (item.flags & data::item_flag::identified) ||
                       (clear && item.info && info::unitinf_t(item.info).identified_by_default());
    if (known)
        return;
    const data::identification_t state = data::identified_state_of(data::dungeon().get(), item.id);
    if (state.state == 2 && state.flag != 0) {
        item.flags &= ~uint32_t(data::item_flag::unidentified);
        item.flags |= data::item_flag::identified;
    }
}

// ---- the floor's start ----

bool add_initial_stops(battle_state_t& state, int32_t mode_value, uint8_t low, uint8_t high,
                       bool corridors_only, bool rooms_only, bool fixed_list) {
    int32_t count = pair_count(low, high, false, state.rng_trap);
    if (!fixed_list && count < 1)
        return false;

    // The special stops 1011, 1014, 1015, 1013 and 1016, as the floor's terrain allows them.
    std::array<std::pair<int32_t, bool>, 5> special{
        {{1011, true}, {1014, true}, {1015, true}, {1013, true}, {1016, true}}};
    if (std::optional<info::floorinf_t> row = state.floor_row()) {
        const uint8_t bits = floor_terrain(*row)[42];
        const int bit_of[5] = {0, 1, 2, 3, 5};
        for (size_t k = 0; k < special.size(); ++k)
            special[k].second = (bits >> bit_of[k]) & 1;
    }
    const bool flag9 = state.saved_value && (*state.saved_value & 0x200);
    if (flag9)
        special[1].second = false;
    if (!rooms_only)
        for (size_t k = 1; k < special.size(); ++k)
            special[k].second = false;
    auto allowed = [&special](int32_t id) {
        const int32_t low24 = id & 0xFFFFFF;
        for (const auto& [special_id, on] : special)
            if (special_id == low24)
                return on;
        return true;
    };

    std::vector<info::unitinf_t> units_to_place, objects_to_place;
    auto sort_row = [&](int32_t id) {
        std::optional<info::unitinf_t> row = info::unit_row(id & 0xFFFFFF);
        if (!row)
            return;
        if (row->type() == 1)
            units_to_place.push_back(*row);
        else if (row->type() >= 3 && row->type() <= 12)
            objects_to_place.push_back(*row);
    };
    const int floor = int(uint32_t((*state.stage_record)[0]) & 0xFFFF);
    if (fixed_list)
        for (int32_t id : info::floor_drop_rows_by_difficulty(floor, script_difficulty(), mode_value))
            if (allowed(id))
                sort_row(id);

    info::drop_candidates_t candidates = info::drop_candidates(floor, script_difficulty(), mode_value);
    std::erase_if(candidates.entries, [&](const info::drop_candidate_t& c) { return !allowed(c.id); });
    double total = 0.0;
    for (const info::drop_candidate_t& c : candidates.entries)
        total += c.weight;
    if (!flag9) {
        const double factor = stop_1014_weight(state);
        if (factor != 1.0) {
            double scaled = 0.0;
            for (info::drop_candidate_t& c : candidates.entries) {
                if ((c.id & 0xFFFFFF) == 1014)
                    c.weight *= factor;
                scaled += c.weight;
            }
            if (scaled > total && total > 0.0)
                count = int32_t(std::ceil(std::sqrt(scaled / total) * count));
            total = scaled;
        }
    }
    const weighted_table_t table = as_table(candidates);
    for (int32_t i = 0; i < count; ++i)
        if (const int32_t* id = pick_weighted_canonical(state.rng_trap, table, total))
            sort_row(*id);

    const std::vector<stratum::grid_no> cells =
        placement_area(state, 1, false, corridors_only, rooms_only, nullptr);
    bool placed = false;
    for (const info::unitinf_t& row : units_to_place) {
        stratum::grid_point cell = stratum::unset_point;
        int32_t facing = 4;
        if (find_free_cell(state, row, cell, facing, cells, 0.0))
            placed |= add_enemy(state, row, cell, 4, enemy_request_t{}).unit != nullptr;
    }
    for (const info::unitinf_t& row : objects_to_place) {
        stratum::grid_point cell = stratum::unset_point;
        int32_t facing = 4;
        if (find_free_cell(state, row, cell, facing, cells, 0.0))
            placed |= state.makers().add_lower(row, cell, 0, 0, nullptr, false) != nullptr;
    }
    return placed;
}

double stop_1014_weight(battle_state_t& state) {
    if (std::isnan(state.stop_1014_factor)) {
        double sum = 1.0;
        std::optional<info::floorinf_t> row = state.floor_row();
        std::optional<info::floorinf_t> header = info::floor_row(INT32_MIN);
        if (row && header)
            for (int k = 0; k < info::floorinf_t::weight_count; ++k) {
                const int32_t id = int32_t(header->weight(k));
                if (id == 0 || !(row->weight(k) > 0.0f))
                    continue;
                if (std::optional<info::unitinf_t> unit_row = info::unit_row(id);
                    unit_row && (unit_row->flags72() & 0x80))
                    sum += 1.0;
            }
        state.stop_1014_factor = sum > 1.0 ? std::sqrt(sum + 2.0) : 1.0;
    }
    return state.stop_1014_factor;
}

int32_t add_initial_traps(battle_state_t& state, const trap_request_t& request) {
    std::optional<info::floorinf_t> entry = request.entry ? request.entry : current_floor_entry(state);
    if (!entry)
        return 0;
    const std::vector<stratum::grid_no> cells = placement_area(state, 1, false, false, true, nullptr);
    const int floor = int(uint32_t((*state.stage_record)[0]) & 0xFFFF);
    std::vector<std::pair<double, info::unitinf_t>> candidates;
    for (const info::drop_candidate_t& c : info::floor_drop_candidates(floor, script_difficulty()).entries)
        if (std::optional<info::unitinf_t> row = info::unit_row(c.id))
            candidates.push_back({c.weight, *row});
    if (request.exclude || ((uint32_t((*state.stage_record)[0]) >> 16) & 0xFF) != 0)
        std::erase_if(candidates, [](const auto& c) {
            return c.second.type() == 4 && (c.second.i32(20) == 3 || c.second.i32(20) == 4);
        });
    bool unique_open = true;
    if (request.limited) {
        std::erase_if(candidates, [](const auto& c) {
            return !(c.second.flags71() & 0x04) || (c.second.flags71() & 0x40);
        });
        unique_open = false;
    }

    int32_t placed = 0;
    auto place = [&](const info::unitinf_t& row) {
        stratum::grid_point cell = stratum::unset_point;
        int32_t facing = 4;
        if (!find_free_cell(state, row, cell, facing, cells, 0.0))
            return;
        if (!state.makers().add_lower(row, cell, 0, 0, request.hold, false))
            return;
        ++placed;
        if ((row.flags71() & 0x40) && unique_open) {
            std::erase_if(candidates, [](const auto& c) { return (c.second.flags71() & 0x40) != 0; });
            unique_open = false;
        }
    };
    if (request.fixed_list)
        for (int32_t id : info::floor_drop_rows(floor, script_difficulty()))
            if (std::optional<info::unitinf_t> row = info::unit_row(id))
                place(*row);

    double total = 0.0;
    for (const auto& c : candidates)
        total += c.first;
    for (int32_t i = 0; i < request.count && !candidates.empty(); ++i) {
        weighted_table_t table;
        for (size_t k = 0; k < candidates.size(); ++k)
            table.push_back({candidates[k].first, int32_t(k)});
        const int32_t* picked = pick_weighted_canonical(state.rng_trap, table, total);
        if (picked)
            place(info::unitinf_t(candidates[size_t(*picked)].second));
    }
    return placed;
}

bool add_script_traps(battle_state_t& state, bool take_maximum, bool exclude) {
    std::optional<info::floorinf_t> entry = current_floor_entry(state);
    if (!entry)
        return false;
    trap_request_t request;
    request.entry = entry;
    request.count = pair_count(entry->u8(70), entry->u8(71), take_maximum, state.rng_trap);
    request.exclude = exclude;
    request.fixed_list = true;
    return add_initial_traps(state, request) > 0;
}

bool add_initial_items(battle_state_t& state, bool all_at_maximum) {
    std::optional<info::floorinf_t> entry = item_floor_entry(state);
    if (!entry)
        return false;
    std::array<int32_t, 14> count{};
    for (int k = 0; k < 13; ++k)
        count[size_t(k)] =
            std::max(0, pair_count(entry->u8(size_t(44 + 2 * k)), entry->u8(size_t(45 + 2 * k)),
                                   all_at_maximum, state.rng_item));
    if (!all_at_maximum && count[0] < 1)
        return false;
    const int32_t total = count[0];
    auto category_sum = [&count] {
        int32_t sum = 0;
        for (int k = 1; k <= 12; ++k)
            sum += count[size_t(k)];
        return sum;
    };
    if (!all_at_maximum) {
        const uint32_t word = uint32_t((*state.stage_record)[0]);
        const uint32_t number = word & 0xFFFF;
        if (number >= 1 && number <= 3 && ((word >> 16) & 0xFF) == 0) {
            while (category_sum() > total) {
                std::vector<int32_t> picks;
                for (int k = 1; k <= 12; ++k) {
                    if (count[size_t(k)] <= 0)
                        continue;
                    const bool single = k <= 5 || k == 7;
                    const int times = single ? 1 : count[size_t(k)] > 1 ? 3 : 2;
                    picks.insert(picks.end(), size_t(times), k);
                }
                // A single entry cannot shrink any further: drawing it again would never end.
                if (picks.size() <= 1)
                    break;
                while (picks.size() > 1 && category_sum() > total) {
                    const size_t at =
                        size_t(Xorshift::uniform_int(state.rng_trap, 0, int32_t(picks.size()) - 1));
                    const int32_t k = picks[at];
                    if (--count[size_t(k)] <= 0)
                        std::erase(picks, k);
                    else
                        picks.erase(picks.begin() + std::ptrdiff_t(at));
                }
            }
        } else {
            // Kept as it stands: a category may go below 0 here, and the floor may get more than the total.
            std::vector<int32_t> picks;
            for (int k = 1; k <= 12; ++k)
                if (count[size_t(k)] > 0)
                    picks.insert(picks.end(), size_t(count[size_t(k)] > 1 ? 3 : 2), k);
            Xorshift::xorshift_t<64> shuffler = state.rng_trap;
            while (!picks.empty() && category_sum() > total) {
                Xorshift::shuffle(picks.begin(), picks.end(), shuffler);
                --count[size_t(
                    picks[size_t(Xorshift::uniform_int(state.rng_trap, 0, int32_t(picks.size()) - 1))])];
            }
        }
    }

    const std::vector<stratum::grid_no> cells = placement_area(state, 1, false, false, true, nullptr);
    bool placed = false;
    auto place = [&](int32_t id) {
        std::optional<info::unitinf_t> row = info::unit_row(id);
        if (!row)
            return;
        stratum::grid_point cell = stratum::unset_point;
        int32_t facing = 4;
        if (!find_free_cell(state, *row, cell, facing, cells, 0.0))
            return;
        data::item_t item = data::item_ref_t(row->data(), 0);
        const int32_t kind = row->type();
        const bool stack = kind == 6 || kind == 10 || kind == 11;
        data::initialize(item, stack ? nullptr : &*entry, state.rng_acquire[0], script_difficulty(),
                         stack ? row->initial_count() : 1, 0, 0);
        placed |= state.makers().add_item(*row, cell, 0, item, nullptr).object != nullptr;
    };

    const int32_t slot = stage_kind_slot(entry);
    auto special_drop = [&](size_t at, int32_t first_id, int32_t last_id) {
        const double p = state.difficulty.data() ? state.difficulty.f32(at + 4 * size_t(slot)) : 0.0;
        if (p > 0.0 && dungeon_chance(p))
            place(Xorshift::uniform_int(state.rng_item, first_id, last_id));
    };
    special_drop(140, 0x06300001, 0x06300008);
    special_drop(156, 0x0620000A, 0x0620000B);

    const int floor = int(uint32_t((*state.stage_record)[0]) & 0xFFFF);
    for (int32_t id : info::floor_item_ids(floor, script_difficulty()))
        place(id);

    const info::drop_candidates_t candidates = info::mode_drop_candidates(floor, script_difficulty());
    auto category_of = [](int32_t id) {
        std::optional<info::unitinf_t> row = info::unit_row(id);
        return row ? std::clamp(row->category(), 0, 13) : 0;
    };
    if (all_at_maximum) {
        for (const info::drop_candidate_t& c : candidates.entries)
            if (count[size_t(category_of(c.id))] > 0)
                place(c.id);
        return placed;
    }
    std::array<weighted_table_t, 14> by_category;
    std::array<double, 14> totals{};
    for (const info::drop_candidate_t& c : candidates.entries) {
        const int32_t k = category_of(c.id);
        by_category[size_t(k)].push_back({c.weight, c.id});
        totals[size_t(k)] += c.weight;
    }
    for (int k = 1; k <= 13; ++k)
        for (int32_t i = 0; i < count[size_t(k)] && !by_category[size_t(k)].empty(); ++i)
            if (const int32_t* id =
                    pick_weighted_canonical(state.rng_item, by_category[size_t(k)], totals[size_t(k)]))
                place(*id);
    return placed;
}

} // namespace quillon::battle::logic
