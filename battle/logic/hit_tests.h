// The hit tests of the effect actions that may fail on a target (attack, curse, appraisal, capture,
// unequipping), each answering a code (0 lands) and remembering it per target for the rest of the action.
#pragma once

#include "battle/unit/unit_t.h"

#include <cstdint>
#include <map>

namespace quillon::battle::logic {

class attack_t;
class curse_t;
class fighter_t;

// The per-action memo of a hit test: target unit id to its code.
using hit_memo_t = std::map<int32_t, int32_t>;

// The capture codes besides 0 (lands) and 1 (missed in a pinch).
namespace capture_code {
constexpr int32_t refused = -1;  // the target cannot be captured at all
constexpr int32_t resisted = -2; // a healthy target resisted
constexpr int32_t no_mode = -4;  // no battle mode is in force
} // namespace capture_code

// The target's capture record: the kind key counted in "cvalet", the attempt limit and the chance inputs.
struct capture_record_t {
    int32_t key = 0;
    int32_t limit = 0;
    unit::capture_params_t params;
};

// A curse (effect row: the check word at byte 32, the chance at byte 52; NaN means always): refused for a
// dead or protected target, for a checked curse on a target with passive 107, and for a chance without an
// equipped locked item in the party. `second_stream` picks the second of the two effect streams.
int32_t curse_hit(hit_memo_t& memo, const unit::unit_t& target, const uint8_t* effect, bool second_stream);
// An appraisal: as the curse, but its chance needs an item that still needs identification.
int32_t appraise_hit(hit_memo_t& memo, const unit::unit_t& target, const uint8_t* effect, bool second_stream);
// A capture of `target` by `actor` (null: nobody); counts the attempt in "cvalet" and draws from the
// capture stream.
int32_t capture_hit(hit_memo_t& memo, const unit::unit_t& target, const unit::unit_t* actor,
                    const capture_record_t& record);
// Unequipping (or knocking off) the player's equipment of the groups in `group_mask` (bit 0 weapon, 1
// armour, 2 the third group): refused unless one of them holds an item that may be taken off.
int32_t unequip_hit(hit_memo_t& memo, const unit::unit_t& target, uint32_t group_mask, float chance,
                    bool second_stream);

// The attack's evasion test (1 evaded, 0 hit): the attack miss check with the attack's skill row, sure to hit
// with a source row; a fighter without a unit evades.
int32_t attack_evasion(hit_memo_t& memo, fighter_t& target, attack_t& attack);
// The curse's test of a fighter: the curse hit on its unit, drawing on the second stream for an actor of the
// enemies' side; a fighter without a unit is missed.
int32_t curse_hit(hit_memo_t& memo, fighter_t& target, curse_t& curse);

} // namespace quillon::battle::logic
