// Records of the smaller save sections: the last battle result, the streak-damped random streams of "rdrp",
// valets and their stored builds, and the camp shortcuts.
#pragma once

#include "data/MasterQueries.h"
#include "qlib/Xorshift.h"

#include <array>
#include <cstdint>
#include <utility>

namespace quillon::data {

// The last battle's result ("result" section); code -1 means none. (Named apart from qlib's conversion
// result template, which holds the plain name in this namespace.)
struct last_result_t {
    int32_t code = -1;
    int32_t value = 0;
    uint32_t flags = 0;
    bool boss_alive = false;
    bool operator==(const last_result_t&) const = default;
};

// A random stream whose draws are damped against long runs of one result.
struct streak_rng_t {
    Xorshift::xorshift_t<64> state;
    bool last = false;
    int32_t streak = 0;

    // Seeds from a fresh random value, with no streak.
    void reseed();
    // One damped draw with probability p.
    bool roll(double p) { return roll(p, last, streak, state); }
    // The same draw with the streak kept apart from the generator.
    static bool roll(double p, bool& last, int32_t& streak, Xorshift::xorshift_t<64>& generator);
    // Maps q through the bands; true when the streak has reached the band's threshold.
    static bool adjust(double& q, int32_t streak);
};

// A stored valet build, carried over to a valet of the same race number.
struct valet_build_t {
    int32_t best_exp = 0;
    int32_t youriki = 0;
    int32_t youriki_rank = 0;
    int32_t unused = 0;
    int32_t youkon[3] = {0, 0, 0}; // kinds 1, 2, 3
    bool operator==(const valet_build_t&) const = default;
};

// A valet of the roster.
struct valet_t {
    int32_t unit = 0;
    int32_t youkon_points[4] = {0, 0, 0, 0}; // slots 1-3 used; slot 0 reads 0
    uint8_t transient = 0;
    level_t level;
    bool operator==(const valet_t&) const = default;

    // Level changes under the valet cap (see data/Valets.h).
    info::level_result_t set_level(int32_t new_level, int32_t mode);
    // Experience (floored at 0) and the level derived from it under the valet cap.
    info::level_result_t add_exp(int32_t delta);
    void normalise(int32_t mode);
    // Battle growth: stores the three values as they are and reports the change.
    info::level_result_t assign_growth(int32_t new_level, int32_t new_best, int32_t experience);
    // The level of the unit's best experience, or the current level when higher.
    int32_t best_level() const;
    // B (entry 187) less the points of the other kinds; B itself for index 4.
    int32_t youkon_limit(int32_t index) const;
    // The experience cost of raising slot `index` to `target` (limited); 0 without entry 188.
    int32_t youkon_cost(int32_t index, int32_t target) const;
};

// The ten camp shortcut slots.
using shortcuts_t = std::array<std::pair<int32_t, int32_t>, 10>;

} // namespace quillon::data
