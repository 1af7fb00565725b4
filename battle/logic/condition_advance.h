// The per-turn condition advance: every unit's conditions tick down and expire, and the player's advance also
// counts the turn, ticks the traps' countdowns and the timed floor states; the advance's report becomes act
// orders through the presenters.
#pragma once

#include "battle/logic/Presenters.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillon::battle::unit {
class ltrap_t;
}

namespace quillon::battle::logic {

// What one advance did. The player's advance also fills the floor part.
struct condition_advance_t {
    bool changed = false;            // at least one condition expired
    std::vector<int32_t> old_ids;    // the condition ids before the first removal
    std::vector<int32_t> spread_ids; // expired ids that spread to the valets (player only; sorted, unique)
    bool is_player = false;          // the floor part below was filled
    bool states_expired = false;     // a timed floor state ran out
    uint32_t old_state_bits = 0;     // the timed states' bits just before the first expiry
    bool traps_expired = false;      // a trap's countdown ran out
    std::vector<std::shared_ptr<unit::ltrap_t>> expired_traps; // taken off the floor
    std::vector<std::shared_ptr<unit::ltrap_t>> ticking_traps; // still counting
};

// The shared body: the conditions tick (halved on a valet except condition 0x24000004, frozen ones kept
// while 0x24000009 holds, kind-56 passives speeding a condition up) and the skip word toggles for units with
// passives 27 and 28.
void advance_conditions_common(unit::unit_t& unit, condition_advance_t& result);
// The unit's advance; for the player also the turn counts, the per-turn list of the dungeon record, the skip
// flag, the traps' countdowns (not while time stands still) and the timed floor states.
condition_advance_t advance_conditions(unit::unit_t& unit);

// Restores the conditions passive 135 keeps, then (unless `skip`) advances and presents: the condition change
// and the unit's passive change, the floor states that ended, the traps that left and the footers of the
// ticking ones; for the player the expired spreading conditions leave the valets too.
void advance_and_present_conditions(unit::unit_t& unit, order_list_t& orders, subject_slot_t subject,
                                    bool skip);

// The unit's passive change appended to the orders: its actor shows the condition marks its passives now
// give.
void present_levelup_effects(order_list_t& orders, unit::unit_t& unit);

} // namespace quillon::battle::logic
