// Passive and floor-object predicates of the battle logic: the chance test, the target passives that build
// the two suppression sets (kinds 87, 117, 162, 165 and 122) and the suppression they apply to passive rows,
// skill candidates and a decision maker's skill check, and the floor-object tests of the valet decision and
// the usage conditions.
#pragma once

#include "battle/logic/ai_candidates.h"
#include "battle/stratum/grid.h"
#include "qlib/Xorshift.h"

#include <cstdint>
#include <set>
#include <vector>

namespace quillon::battle {
class battle_state_t;
namespace unit {
class lower_t;
}
namespace act {
class action_t;
}
} // namespace quillon::battle

namespace quillon::battle::logic {

// x of 1 or more passes without a draw; x above 0 passes when above a fresh draw in [0, 1).
bool chance_passes(double x, Xorshift::xorshift_t<64>& random);

// The override bytes of the kind-122 rule: an ally's row applies at once when the second is clear; another
// unit's when bit 0 of the first is clear (rows with integer parameter 2) or the first is 0.
struct override_bytes_t {
    uint8_t first = 1;
    uint8_t second = 1;
};

// The two suppression sets of a unit, complete before either is applied.
struct suppression_sets_t {
    std::set<int32_t> first;
    std::set<int32_t> second;
};
suppression_sets_t collect_suppression_sets(unit::unit_t& unit, const override_bytes_t& override = {});

// The key a suppression set names a passive row by: integer parameter 1 for kinds 87, 116 and 130, the
// subject for kinds 140 and 141, else 0.
int32_t passive_row_key(const uint8_t* row);
// Removes the suppressed rows from a list of passive rows; a non-player unit's second set joins its decision
// maker's set instead.
void collect_skill_restrictions(unit::unit_t& unit, std::vector<const uint8_t*>& rows,
                                const override_bytes_t& override = {});
// Removes the suppressed skills from a candidate list (a non-player unit's second set only removes skills
// its decision maker's set holds too); the order of the rest is kept.
void restrict_candidates(unit::unit_t& unit, candidate_list_t& candidates,
                         const override_bytes_t& override = {});
// Mode 0 allows; a unit that is not a non-player unit is allowed; else a skill in the decision maker's set is
// allowed for a positive mode, one outside it for a negative mode.
bool npc_skill_allowed(int32_t skill_id, unit::unit_t& unit, int32_t mode);

// ---- floor objects ----

// The valet decision's proximity test: not a stop of kind 1014 nor a trap that has not gone off, within one
// cell of `cell` (Chebyshev below 2).
bool valet_near_object(const unit::lower_t& object, stratum::grid_point cell);
// The usage conditions' counts: traps of kind 4 on the floor ("trap"), or only those that went off already
// ("ignited-trap"); the distance from the player's area to an area (0 without a player).
uint32_t count_kind4_traps(battle_state_t& state, bool ignited_only = false);
uint32_t distance_to_player(battle_state_t& state, const stratum::grid_rect& area);

// Sets off every trap of the floor that has not gone off: each shows its actor going off and logs its line
// with the trap's name. Answers the number of traps set off.
int32_t present_trap_ignition(battle_state_t& state, act::action_t& action);

} // namespace quillon::battle::logic
