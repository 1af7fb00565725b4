// Whether an attack misses a target: decided once per attack and target and remembered, with the guard and
// evasion marks of the target's snapshot staying in force for the rest of the action.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace quillon::battle {
namespace unit {
class unit_t;
}

namespace logic {

class fighter_t;

// The attack's side of the check.
struct attack_data_t {
    const uint8_t* skill_row = nullptr; // the attack's "btSkill" row
    int32_t sure_hit = 0;               // of the attack's execution record: non-zero always hits
    // The inflict action's counter decision for this attack and the target (2: no guard).
    std::function<int32_t()> counter_decision;
};

// Per target unit (by identity): 1 a miss, 0 a hit.
using miss_memo_t = std::map<const unit::unit_t*, int32_t>;

// 1 when the attack misses the target, else 0. Chance draws come from the dungeon record's chance stream.
int32_t attack_misses(miss_memo_t& memo, fighter_t& target, const attack_data_t& attack);

} // namespace logic
} // namespace quillon::battle
