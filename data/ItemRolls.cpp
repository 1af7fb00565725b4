#include "data/ItemRolls.h"

#include "app/ScriptHost.h"
#include "data/DropTables.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/Passives.h"
#include "qlib/btConfig.h"
#include "qlib/HookRegistry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillon::data {

namespace {

in_dungeon_query_t dungeon_query = nullptr;
QUILLON_HOOK("data", "set_in_dungeon_query", dungeon_query, dungeon_query = nullptr);

constexpr int32_t append_values[] = {1, 3, 4, 5, 6, 7, 8, 9};
constexpr int32_t extra_append_value = 19;
constexpr int32_t curse_value = 41;
constexpr int32_t sanctuary_stage = 0x25000001; // a stage where found items are never cursed

bool row_is_cursed(const item_t& item) {
    return item.info && info::unitinf_t(item.info).cursed();
}
bool item_rolls_unique_and_locked(const item_t& item) {
    return (item.flags & (item_flag::unique | item_flag::lock)) == (item_flag::unique | item_flag::lock);
}
int item_rolls_slot_count(const item_t& item) {
    return (item.info && info::unitinf_t(item.info).two_append_slots()) ? 2 : 1;
}

// The append seed of ivalue 23: taken on first use (a fresh one from the program-wide state when the
// variable is 0) and written back by commit().
struct append_seed_t {
    Xorshift::xorshift_t<32> engine{0u};
    bool taken = false;
    Xorshift::xorshift_t<32>& get() {
        if (!taken) {
            uint32_t stored = uint32_t(ivalue_at(23));
            engine.x = stored != 0 ? stored : Xorshift::global_rand();
            taken = true;
        }
        return engine;
    }
    void commit() const {
        if (taken)
            set_ivalue(23, int32_t(engine.x));
    }
};

bool append_with(item_t& item, int32_t value, append_seed_t& seed) {
    if (value < 1)
        return false;
    if (value == curse_value) {
        if (!row_is_cursed(item) && item.is_unique() && !(item.flags & item_flag::lock)) {
            item.flags |= item_flag::lock;
            return true;
        }
        return false;
    }
    const int32_t type = item.type();
    if (type != 7 && type != 8)
        return false;
    if (value == extra_append_value) {
        if (has_extra_append_passive(item))
            return false;
        item.flags |= item_flag::extra_append;
        return true;
    }
    const int slots = item_rolls_slot_count(item);
    if (slots == 1) {
        if (item.append(0) == value)
            return false;
        item.append(0) = value;
        return true;
    }
    int empty = -1;
    for (int k = 0; k < 2; ++k)
        if (item.append(k) < 1) {
            empty = k;
            break;
        }
    if (empty >= 0) {
        item.append(empty) = value;
    } else {
        if (value == 1 && (item.append(0) == 1 || item.append(1) == 1))
            return false;
        int candidates[2];
        int n = 0;
        for (int k = 0; k < 2; ++k)
            if (item.append(k) != value)
                candidates[n++] = k;
        if (n == 0)
            return false;
        int chosen = n == 1 ? candidates[0] : candidates[Xorshift::uniform_below32(seed.get(), 2)];
        item.append(chosen) = value;
    }
    // Slot order carries no meaning: shuffle, then keep the filled slots in front.
    int32_t values[2] = {item.append(0), item.append(1)};
    Xorshift::shuffle31(values, values + 2, seed.get());
    std::stable_partition(values, values + 2, [](int32_t v) { return v >= 1; });
    item.append(0) = values[0];
    item.append(1) = values[1];
    return true;
}

// The drop row of an append value: the difficulty's table when its row allows the current mode, else the
// mode's own table.
std::optional<info::droppedinf_t> append_drop_row(int32_t id, int32_t difficulty) {
    std::optional<info::droppedinf_t> row = info::difficulty_dropped_row(id, difficulty);
    if (!row || !info::style_applies(row->style_bits()))
        row = info::mode_dropped_row(id);
    return row;
}
double append_rate(int32_t id, int32_t difficulty, int floor_level) {
    std::optional<info::droppedinf_t> row = append_drop_row(id, difficulty);
    return row ? info::interpolated_rate(*row, floor_level) : 0.0;
}

int32_t own_property_count(const item_t& item, int32_t type) {
    int32_t n = 0;
    auto [first, last] = info::passive_table().equal_range(item.id);
    for (auto it = first; it != last; ++it) {
        int32_t kind = (*it).kind();
        if (type == 7 ? (kind == 2 || kind == 21) : kind == 3)
            ++n;
    }
    return n;
}

int32_t filled_slots(const item_t& item) {
    int32_t n = 0;
    for (int k = 0; k < item_rolls_slot_count(item); ++k)
        n += item.append(k) >= 1 ? 1 : 0;
    return n;
}

int64_t clamp_i32(int64_t v) {
    return std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
}

} // namespace

void set_in_dungeon_query(in_dungeon_query_t query) {
    dungeon_query = query;
}

bool in_dungeon() {
    return dungeon_query && dungeon_query();
}

int32_t script_difficulty() {
    return ScriptHost().GetWord("Difficulty");
}

info::difficultyinf_t current_difficulty_row() {
    return info::current_difficulty_row(script_difficulty());
}

// ---- identification ----

identification_t identified_state_of(dungeon_t& record, int32_t id) {
    if (id == 0)
        return {};
    const identified_map_t& map = record.identified_map();
    auto it = map.find(id);
    return it == map.end() ? identification_t{} : it->second;
}

bool remember_identified(int32_t id) {
    if (id == 0)
        return false;
    dungeon_t& record = dungeon().get();
    identification_t current = identified_state_of(record, id);
    if (current.state == 2 && current.flag != 0)
        return false;
    dungeon().edit();
    record.identified.edit()[id] = identification_t{2, 1};
    return true;
}

bool decide_identified(item_t& item, random64_t& random, int32_t lock_mode, int32_t mode) {
    if (lock_mode != 0 && item.is_unique()) {
        if (lock_mode == -1)
            item.flags &= ~item_flag::lock;
        else
            item.flags |= item_flag::lock;
    }
    if (!in_dungeon()) {
        item.set_identified(true);
        return false;
    }
    std::optional<info::unitinf_t> row = item.row();
    dungeon_t& record = dungeon().get();
    identification_t entry = identified_state_of(record, item.id);
    const bool had_entry = entry.state != 0;
    bool decision = false;
    if (!had_entry) {
        if (row && row->identified_by_default())
            decision = true;
        else if (row && row->counts_unidentified())
            decision = false;
        else
            decision = Xorshift::bernoulli(random, btConfig::held_double_or(item.is_unique() ? 38 : 39, 0.0));
        if (item.id != 0) {
            dungeon().edit();
            record.identified.edit()[item.id] = identification_t{uint8_t(decision ? 2 : 1), 0};
        }
    } else {
        if (entry.state == 2 && entry.flag != 0) {
            item.set_identified(true);
            return true;
        }
        decision = entry.state == 2;
    }
    if (mode >= 2 || (row && row->identified_by_default()))
        item.set_identified(true);
    else if ((row && row->cursed()) || mode == 1 || item_rolls_unique_and_locked(item))
        item.set_identified(false);
    else if (!(item.flags & item_flag::identification))
        item.set_identified(decision);
    return had_entry;
}

// ---- appends ----

bool append(item_t& item, int32_t value) {
    append_seed_t seed;
    bool done = append_with(item, value, seed);
    seed.commit();
    return done;
}

bool preview_append(const item_t& item, int32_t value) {
    item_t copy = item;
    const Xorshift::global_state_t saved = Xorshift::global_state;
    append_seed_t seed;
    bool done = append_with(copy, value, seed);
    Xorshift::global_state = saved;
    return done;
}

// ---- property rolls ----

void roll_properties(item_t& item, const info::floorinf_t& floor, random64_t& random, int32_t difficulty,
                     int32_t lock_mode, int32_t mode) {
    const int32_t type = item.type();
    if (type == 7 || type == 8) {
        random64_t local = random;
        random.next();
        const int floor_level = int(std::clamp<int32_t>(floor.floor_level(), INT16_MIN, INT16_MAX));
        const int32_t base = own_property_count(item, type);
        const int32_t slots = item_rolls_slot_count(item);
        const int32_t filled_before = filled_slots(item);
        for (int32_t slot = filled_before; slot < slots; ++slot) {
            std::vector<std::pair<int32_t, double>> candidates;
            double total = 0;
            for (int32_t v : append_values) {
                double rate = append_rate(type == 7 ? v : v + 20, difficulty, floor_level);
                if (rate > 0) {
                    candidates.emplace_back(v, rate);
                    total += rate;
                }
            }
            if (!candidates.empty() && Xorshift::bernoulli(local, total / double(candidates.size()))) {
                double u = Xorshift::canonical(local) * total;
                int32_t picked = candidates.back().first;
                for (const auto& [v, rate] : candidates) {
                    if (u < rate) {
                        picked = v;
                        break;
                    }
                    u -= rate;
                }
                append(item, picked);
            }
            if (slot == filled_before && filled_before == 0) {
                double extra = append_rate(type == 7 ? 19 : 39, difficulty, floor_level);
                if (Xorshift::bernoulli(random, extra) && !has_extra_append_passive(item))
                    item.flags |= item_flag::extra_append;
                if (floor.stage_id() != sanctuary_stage) {
                    double curse = append_rate(curse_value, difficulty, floor_level);
                    if (Xorshift::bernoulli(random, curse) && !row_is_cursed(item) && item.is_unique() &&
                        !(item.flags & item_flag::lock))
                        item.flags |= item_flag::lock;
                }
            }
        }
        info::unitinf_t row(item.info);
        if (row.guaranteed_append() &&
            std::none_of(std::begin(append_values), std::end(append_values), [&](int32_t v) {
                return item.append(0) == v || (slots == 2 && item.append(1) == v);
            }))
            append(item, 1);

        const int32_t count = base + filled_slots(item);
        const double low = btConfig::held_double_or(102, 1.0),
                     low_factor = btConfig::held_double_or(103, 0.0);
        const double high = btConfig::held_double_or(104, 99.0),
                     high_factor = btConfig::held_double_or(105, 0.0);
        const double t = high == low ? 1.0 : (double(floor.floor_level()) - low) / (high - low);
        const double factor =
            high_factor == low_factor ? low_factor : low_factor + (high_factor - low_factor) * t;
        double shift_value = std::nearbyint(double(count) * factor);
        const int64_t shift = std::isfinite(shift_value) ? int64_t(std::clamp(shift_value, -4e9, 4e9)) : 0;
        int64_t lower = type == 7 ? floor.weapon_level_low() : floor.armour_level_low();
        int64_t upper = type == 7 ? floor.weapon_level_high() : floor.armour_level_high();
        if (shift > 0)
            lower = clamp_i32(lower + shift);
        else if (shift < 0)
            upper = clamp_i32(upper + shift);
        int64_t level = lower < upper ? Xorshift::uniform_int(local, int32_t(lower), int32_t(upper)) : lower;
        double adjusted = std::nearbyint(double(level) - double(row.main_value()));
        const double limit = std::abs(double(btConfig::get_int_or(10, 99)));
        if (!std::isfinite(adjusted))
            adjusted = 0;
        item.level() = int32_t(std::clamp(adjusted, -limit, limit));
    }
    decide_identified(item, random, lock_mode, mode);
}

void initialize(item_t& item, const info::floorinf_t* floor, random64_t& random, int32_t difficulty,
                int32_t count, int32_t lock_mode, int32_t mode) {
    if (!item.is_unique()) {
        item.stack() = count;
        decide_identified(item, random, lock_mode, mode);
    } else if (floor) {
        roll_properties(item, *floor, random, difficulty, lock_mode, mode);
    } else {
        decide_identified(item, random, lock_mode, mode);
    }
}

void initialize_default(item_t& item, const info::floorinf_t* floor, random64_t& random, int32_t difficulty) {
    int32_t count = 1;
    if (!item.is_unique() && item.info)
        count = info::unitinf_t(item.info).initial_count();
    initialize(item, floor, random, difficulty, count, 0, 0);
}

} // namespace quillon::data
