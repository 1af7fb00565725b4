// What a defeat does beside its rewards: the settling of a dropped item and the conditions a fallen unit's
// passives give.
#pragma once

#include "battle/logic/Presenters.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quillon::battle::logic {

// What giving a condition to a unit came to: whether the unit holds it, and the ids it held before.
struct condition_resolution_t {
    bool given = false;
    std::vector<int32_t> ids;
};

// A dropped item's actor, shown by `command`, settles `seconds` after it stands raised (nothing without
// a command).
void present_sinking(battle_state_t& state, const std::shared_ptr<driver::has_push_t>& command,
                     unit::litem_t& item, double seconds);
// The condition the passive row names (its word at byte 20), given to a living unit that can receive it:
// whether the unit holds it afterwards, and the ids it held before (ascending).
condition_resolution_t defeat_condition_resolution(const std::shared_ptr<unit::unit_t>& unit,
                                                   const uint8_t* passive);

} // namespace quillon::battle::logic
