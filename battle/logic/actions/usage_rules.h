// The non-player usage rules of the effect kinds: what a decision maker asks an effect row about a candidate
// before it chooses a skill (0 use; 1 do not use, and note the skill; 2 do not use).
#pragma once

#include <cstdint>

namespace quillon::battle {
namespace unit {
class unit_t;
}
namespace logic {

// A rule: (actor, candidate, effect row, the first verdict already reached in the scan: 0 none, 1 usable,
// 2 not usable) -> answer.
using usage_rule_t = int32_t (*)(const unit::unit_t& actor, const unit::unit_t& candidate,
                                 const uint8_t* effect, int32_t flag);

// The rule of an effect kind, or null for a kind without one.
usage_rule_t usage_rule_of(int32_t kind);
// The rule an effect row is asked by: only rows with bit 0x10 of byte 85 and without bit 0x20 of byte 86.
usage_rule_t usage_rule_for_row(const uint8_t* effect);

} // namespace logic
} // namespace quillon::battle
