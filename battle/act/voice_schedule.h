// The voices a unit of an action says: the kinds it was given and one drawn from its candidates, thinned of
// kinds that would say the same thing twice, timed at the hit, the finish or the end of the action.
#pragma once

#include "battle/act/unit_records.h"

#include <cstdint>
#include <vector>

namespace quillon::Interface {
class interface_t;
}

namespace quillon::battle::act {

class action_t;
struct lane_pair_t;
struct timing_t;

// The kinds a unit says, sorted: its given kinds and, when it has candidates other than a leading 0, the
// candidate `draw` picks (modulo their number); of the pairs (33, 34), (15, 16), (15, 17), (16, 17) the
// second goes when the first is there.
std::vector<int32_t> voice_kinds_of(const pre_unit_t& unit, uint32_t draw);

// Lays the unit's voices on the side lane: with option bit 0 kinds 12 and 13 at `offset` past the hit, with
// bit 1 kinds 33 and 34 at the finish, every other kind at the end, each alone. A silenced unit, or one whose
// master row has no voice, says nothing; the draw comes from the global random stream only when there are
// candidates.
void schedule_voices(const Interface::interface_t& iface, lane_pair_t& lanes, const action_t& action,
                     const timing_t& timing, const pre_unit_t& unit, double offset);

} // namespace quillon::battle::act
