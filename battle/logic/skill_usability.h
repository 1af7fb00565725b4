// Skill usability: whether a skill row passes a unit's bars, whether the unit may use it (bars, kind-40
// passives, hugs, full life), whether the player or a valet can afford it (MP and TP), and whether it is
// usable now
// (living valets, kept-progress valets, the DP gauge and the valets kept off the floor).
#pragma once

#include <cstdint>

namespace quillon::battle::unit {
class unit_t;
}

namespace quillon::battle::logic {

// Whether a skill row passes a bar word (0 passes everything).
bool skill_passes_bars(const uint8_t* skill_row, uint32_t bars);
bool can_use_skill(const unit::unit_t& unit, const uint8_t* skill_row);
// The player's MP and TP are compared whatever unit asks.
bool can_afford_skill(const unit::unit_t& unit, const uint8_t* skill_row);
// A valet's skill costs the party's TP (the player's) and nothing of its MP: the TP requirement is asked
// whatever the target mask says, since the valet pays it whenever the skill is used.
bool can_valet_afford_skill(const unit::unit_t& unit, const uint8_t* skill_row);
// With `skip`, only the DP gauge is asked.
bool is_usable_now(const unit::unit_t& unit, const uint8_t* skill_row, bool skip);
// Whether a skill row's kind marks its target information (kinds 2, 9, 11, 18, 34; kind 4 by its
// condition's row; kind 8 by a negative parameter).
bool skill_target_info_flag(const uint8_t* skill_row);

} // namespace quillon::battle::logic
