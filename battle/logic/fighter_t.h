// The snapshot an effect computation takes of one unit (fighter_t), and the small utilities of the effect
// actions and the execution engine: parameter entries without one id, integers read from an array, id pairs.
#pragma once

#include "data/ParamSets.h"
#include "qlib/qdlDeserialize.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace quillon::battle {
namespace unit {
class unit_t;
}

namespace logic {

class fighter_t {
  public:
    // Flag bytes the effect computations and the miss check set.
    enum flag_t { guard_tried = 0, guarded = 1, evaded = 2, flag_count = 10 };

    explicit fighter_t(std::shared_ptr<unit::unit_t> unit);
    ~fighter_t();
    fighter_t(const fighter_t&) = delete;
    fighter_t& operator=(const fighter_t&) = delete;

    // The unit's life limited by the snapshot's maximum life.
    double clamp_life() const;
    // Lets the unit re-fit its life; when it reports a change the maximum life is read again.
    void refresh_max_life();
    // The unit's life is below 1.0.
    bool is_down() const;

    std::shared_ptr<unit::unit_t> unit;
    double max_life = 0.0;
    uint8_t flags[flag_count] = {};
    std::unique_ptr<std::map<int32_t, int32_t>> conditions; // made when first needed
    unit::unit_t* unit_ptr = nullptr;
    int32_t is_enemy = 0; // 1 when the enemy-side flags are not 0
    int32_t side = 0;     // 2 for enemy flag bit 1, else is_enemy
    double working = 0.0;
    int32_t working_values[12] = {};
    bool done = false;
    bool pinch = false;
    bool guarding = false;
    uint8_t extra_bytes[2] = {};
    int32_t extra_ints[2] = {};
    // Whether the unit stands on a kind-5 trap, for the low corner (x, y) it was asked at.
    struct trap_5_cache_t {
        bool answer = false;
        int32_t x = 0;
        int32_t y = 0;
        bool valid = false;
    } trap_5;
};

// The entries of the parameter set `id` (bit 23 cleared) without those whose row id is `excluded` (0 keeps
// every entry), in their order.
std::vector<data::unit_candidate_t> list_entries_except(int32_t id, int32_t excluded);
// The next element of an array as an int: the default at the end (the cursor stays), and for null, boolean or
// values that do not convert (the cursor moves on).
int32_t next_array_int(data::tagged_value_t::array_cursor_t& cursor, int32_t def);
// {a's id, b's id}.
std::vector<int32_t> two_unit_ids(const unit::unit_t& a, const unit::unit_t& b);

} // namespace logic
} // namespace quillon::battle
