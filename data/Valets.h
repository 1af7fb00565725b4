// Valets: the roster records and their maps ("dvalet", "avalet", "cvalet", "vyriki", "ryriki", "bexp",
// "build"), creation with the carry-over of a stored build, levels and experience, best experience, the
// build-up paid from the experience pool, youkon points, youriki and youriki ranks, and the battle HP kept
// per valet. No operation fails loudly: an id of 0 or an absent valet gives the neutral answer.
#pragma once

#include "data/GameRecords.h"
#include "data/MasterRows.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quillon::data {

// The valet level cap: configuration entry 7, else entry 8, else 99; read once for the process.
int32_t max_level();
// Forgets the cap read (tests).
void reset_max_level_for_testing();

// ---- lookup and creation ----

valet_t* peek_valet(int32_t id);
// The same, for changing: "dvalet" counts as changed (also when the id is absent).
valet_t* find_valet(int32_t id);
bool valet_exists(int32_t id);

struct valet_lookup_t {
    valet_t* record = nullptr;
    bool created = false;
};
// The existing record, or a new one for a unit-table row: base level applied, then lowered to `level` when
// that is below it (the base level's experience is kept as best experience), a stored build carried over.
valet_lookup_t find_or_create_valet(int32_t id, int32_t level);
// find_or_create_valet, and the id's capture count is dropped whenever a record results.
valet_lookup_t add_valet(int32_t id, int32_t level);
// Inserts (active) or erases an id of "avalet": whether it was new, or the number erased; 0 for id 0.
int32_t avalet_lookup(int32_t id, bool active);

// ---- levels and experience ----

int32_t valet_level(int32_t id);
// The experience still needed for the next level; 0 at the cap, past the level table or without a valet.
int32_t remaining_exp(int32_t id);

// ---- best experience ----

int32_t best_exp_of(int32_t unit);
void record_unit_best(const valet_t& record);
void record_valet_best(int32_t id);
int32_t valet_best_level(int32_t id);

// Raises a valet to its best experience for the duration of an operation; restore() puts its own
// experience back (recording the raised one as best first when asked).
struct valet_best_guard_t {
    int32_t id = 0;
    int32_t saved_exp = 0;
    bool record = false;
    void restore() const;
};
valet_best_guard_t raise_valet_to_best(int32_t id, bool record);

// ---- build-up ----

// Index L: the cost of the level-up that reaches level L (index 0 is 0). Built on first use; the game-state
// reset empties it. Every value saturates at INT32_MAX.
const std::vector<int32_t>& buildup_cost_table();
void clear_buildup_cost_table();
// Running totals of the level-ups from `from` up to `to` (entry k: k level-ups), starting with 0; with
// within_pool, cut before the first total above the experience pool (ivalue 3). Saturates at INT32_MAX.
std::vector<int32_t> cumulative_buildup_costs(int32_t from, int32_t to, bool within_pool);
std::vector<int32_t> valet_buildup_costs(int32_t id, bool within_pool);
// n level-ups of the valet's best experience paid from the pool; none when refused (nothing changes).
std::optional<info::level_result_t> buildup_valet(int32_t id, int32_t n);

// ---- youkon ----

// The youkon pool (ivalue 4) set to value clamped to [0, max(entry 186, 0)]; returns new minus old.
int32_t set_youkon(int32_t value);
// Slot 0-3 of the valet, or for index 4 the sum of slots 1-3; 0 without a valet.
int32_t valet_youkon_points(int32_t id, int32_t index);
// The valet's four slots, or a shared all-zero record.
const int32_t* valet_youkon_record(int32_t id);
int32_t valet_youkon_limit(int32_t id, int32_t index);
int32_t valet_youkon_add_cost(int32_t id, int32_t index, int32_t n);

// ---- youriki and youriki ranks ----

int32_t valet_youriki(int32_t id);
int32_t youriki_requirement(int32_t rank);
int32_t youriki_cap();
// Stores value clamped to [0, youriki_cap()] (0 erases the key) unless it equals `old`; returns the change.
int32_t set_valet_youriki(int32_t id, int32_t old, int32_t value);
int32_t highest_skill_rank(int32_t id);
int32_t valet_youriki_rank(int32_t id);
int32_t store_valet_youriki_rank(int32_t id, int32_t old, int32_t value);
int32_t set_valet_youriki_rank(int32_t id, int32_t value);

struct youriki_rank_plan_t {
    int32_t code = 0; // 1 reachable, -1 reachable only up to the limit, 0 nothing to do or not affordable
    int32_t cost = 0;
    int32_t required_youriki = 0;
    int32_t new_rank = 0;
    bool operator==(const youriki_rank_plan_t&) const = default;
};
youriki_rank_plan_t plan_youriki_rank(int32_t id, int32_t from, int32_t to);
youriki_rank_plan_t try_set_valet_youriki_rank(int32_t id, int32_t rank);
youriki_rank_plan_t valet_youriki_rank_range(int32_t id, int32_t n);
struct youriki_raise_t {
    int32_t done = 0;
    bool ok = false;
};
// Raises the rank by up to n when the youriki and the pool allow it (paying from the pool).
youriki_raise_t raise_valet_youriki_rank(int32_t id, int32_t n);

// ---- battle HP ----

// The HP of the valet's battle state; 0.0 for id 0; the largest finite double without a state.
double valet_hp_of(int32_t id);
bool set_valet_hp(int32_t id, double hp);
double max_hp_at_level(const info::unitinf_t& row, int32_t level);
double valet_max_hp(int32_t id);
// hp after the passives of the valet at its level and youriki rank (0 and 0 without a valet).
double valet_max_hp_with_passives(int32_t id, double hp);

} // namespace quillon::data
