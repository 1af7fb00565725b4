// Questions the game asks the master tables: experience curve and level changes, a master's skills at a
// level, the skills a deviltry value opens with their cost curve, target masks and a threshold table.
#pragma once

#include "data/MasterRows.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace quillon::info {

struct level_result_t {
    int32_t kind = 0; // a level_result value
    int32_t previous_best = 0;
    int32_t best = 0;
    bool operator==(const level_result_t&) const = default;
};
namespace level_result {
constexpr int32_t new_best = 2;
constexpr int32_t up = 1;
constexpr int32_t down = -1;
constexpr int32_t unchanged = 0;
} // namespace level_result

// Total experience for a level: 0 below level 1, INT_MAX at or past the end of "btLevel".
int32_t exp_for_level(int32_t level);

// A skill slot of a loaded master or deviltry row; valid until the tables are invalidated.
struct skill_ref_t {
    const uint8_t* slot = nullptr;
    int32_t value = 0;
    bool active = true;
    skill_slot_t view() const { return skill_slot_t(slot); }
};

// The skills the master of a unit teaches at a level (and youriki rank).
std::vector<skill_ref_t> skills_for_level(int32_t unit_id, int32_t level, int32_t rank);

// The skills a deviltry value opens and the cost curve over them.
struct deviltry_set_t {
    std::vector<skill_ref_t> entries;
    int32_t max_cost = 0;
    std::map<int32_t, float> cost_rates;

    // Builds the set of `value`. Completes marked deviltry rows in the loaded table (window thread only).
    static deviltry_set_t build(uint32_t value);
    // Replaces the held set (destroying the old one).
    static void reset(std::unique_ptr<deviltry_set_t>& holder,
                      std::unique_ptr<deviltry_set_t> next = nullptr);
};

// The value of the first of up to six {int16 threshold, int16 value} entries whose threshold is at least
// x; reading stops at a threshold of 0. `def` when no entry matches.
int16_t step_value_for(int32_t x, const uint8_t* table, int16_t def);

} // namespace quillon::info

namespace quillon::data {

// A unit's level record: level, best level reached, running experience total.
struct level_t {
    int32_t level = 1;
    int32_t best = 1;
    int32_t experience = 0;

    level_t() = default;
    level_t(int32_t l, int32_t b, int32_t e) : level(l), best(b), experience(e) {}
    // {1, 1, 0}, then set to `new_level` with the largest cap.
    explicit level_t(int32_t new_level);

    // Clamps the experience into the level's range (mode 1 starts it from 0) and raises the best level.
    void normalize(int32_t mode);
    info::level_result_t set_level(int32_t new_level, int32_t maximum, int32_t mode);
    // Experience max(e, 0); the level of the last "btLevel" row it reaches (at least 1) set under `cap`.
    info::level_result_t set_exp(int64_t e, int32_t cap);
    bool operator==(const level_t&) const = default;
};

// A cost a payer with `amount` pays for a signed cost byte: v itself when v >= 0, else the larger of the
// amount and -v.
inline int32_t resolve_cost(int8_t v, int32_t amount) {
    return v >= 0 ? int32_t(v) : std::max(amount, -int32_t(v));
}

// Level caps: kind 0 configuration entry 6, kind 2 32767, any other kind entry 8 (100 when absent).
int32_t level_limit(int32_t kind);

// Whether a unit with flag bytes f0, f1 is accepted by a 32-bit target mask.
struct target_mask_t {
    static bool accepts(uint32_t mask, uint8_t f0, uint8_t f1);
};

// 2 when bit 0x02 of the record's second byte is set, 1 when any bit is, else 0.
int32_t mark_level(const uint8_t* record);

} // namespace quillon::data
