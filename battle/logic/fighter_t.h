// The snapshot an effect computation takes of one unit (fighter_t) with a walk's move record, and the small
// utilities of the effect actions and the execution engine: parameter entries without one id, integers read
// from an array, id pairs.
#pragma once

#include "battle/stratum/grid.h"
#include "data/ParamSets.h"
#include "qlib/qdlDeserialize.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quillon::battle {
namespace unit {
class unit_t;
}

namespace logic {

// Where a walking unit went: the steps from its start cell, the flag (always 1), the start cell, and the
// cells the valets it passed through must move to.
struct move_record_t {
    int32_t steps = 0;
    uint8_t flag = 1;
    stratum::grid_point start{};
    std::map<int32_t, stratum::grid_point> displaced;
};

class fighter_t {
  public:
    // Flag bytes the effect computations and the miss check set.
    enum flag_t { guard_tried = 0, guarded = 1, evaded = 2, evaded_36 = 3, flag_count = 10 };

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

    // A unit's four statistics (the first its maximum life).
    using stats_t = std::array<double, 4>;

    std::shared_ptr<unit::unit_t> unit;
    double max_life = 0.0;
    uint8_t flags[flag_count] = {};
    std::unique_ptr<std::map<int32_t, int32_t>> conditions; // made when first needed
    unit::unit_t* unit_ptr = nullptr;
    int32_t is_enemy = 0; // 1 when the enemy-side flags are not 0
    int32_t side = 0;     // 2 for enemy flag bit 1, else is_enemy
    // The statistics when the snapshot was taken: the base, the base with the passive bonus, and what the
    // equipment adds on top; the effective statistics are the last two summed.
    stats_t base_stats{};
    stats_t stats{};
    stats_t stat_extras{};
    double working = 0.0;
    int32_t working_values[12] = {};
    bool done = false;
    bool pinch = false;
    bool guarding = false;
    bool is_protected = false; // the sanctuary rule shields the unit from the use (set by the engine)
    std::unique_ptr<move_record_t> move_record; // the walk's, taken by the engine at the end of the use
    uint8_t extra_bytes[2] = {};
    int32_t extra_ints[2] = {};
    // Whether the unit stands on a kind-5 trap, for the low corner (x, y) it was asked at.
    struct trap_5_cache_t {
        bool answer = false;
        int32_t x = 0;
        int32_t y = 0;
        bool valid = false;
    } trap_5;

    // What the effect actions leave for the engine to act on after the execution.
    double damage_total = 0.0;
    bool hit = false; // a damaging hit the unit reacts to
    bool conditions_changed = false;
    bool changed = false;         // a gauge of the unit was lowered
    bool condition_given = false; // a giving changed the unit's list
    bool gave_hold = false;       // the unit took hold of another
    bool mark_38 = false;
    bool moved = false;              // a warp moved the unit in this execution
    bool item_stolen = false;        // a theft took an item from the unit
    bool money_taken = false;        // a theft took money from the unit
    bool step_requested = false;     // on the actor: an effect asked the engine to report a step
    bool wants_condition_21 = false; // an effect asked for condition 0x24000015 on the unit
    bool log_flag_1 = false;         // an effect asked for battle message 0xcc about the unit
    bool log_flag_2 = false;         // an effect asked for battle message 0xcd about the unit
    bool exempt = false;             // a use a source started reaches the unit in any case
    int32_t first_bad_condition = 0; // the smallest bad condition that changed the list, 0 for none
    uint32_t bad_count = 0;
    // Units a split or a call for help brings: their unit rows, a ratio and the passive row that asked.
    struct spawn_record_t {
        std::vector<int32_t> rows;
        double ratio = 1.0;
        const uint8_t* passive = nullptr;
    };
    std::unique_ptr<spawn_record_t> split;
    std::unique_ptr<spawn_record_t> call;
    int32_t transform_to = 0; // the unit row the unit turns into, 0 for none
    std::shared_ptr<unit::unit_t> defeated_by;
    // Log lines shown with the unit's next damage, and the shared mute byte its damage lines carry (made by
    // the first such line).
    std::vector<std::u16string> pending_logs;
    std::shared_ptr<uint8_t> log_mute;
};

// The effective statistic i (0..3) of a snapshot.
inline double effective_stat(const fighter_t& fighter, size_t i) {
    return fighter.stats[i] + fighter.stat_extras[i];
}

// The engine's per-target record: the two result flags its stages set.
struct target_record_t {
    uint8_t results[2] = {};
};
// Either result flag is set.
bool any_result_flag(const target_record_t& record);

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
