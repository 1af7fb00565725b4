// How a unit of an action presents its hit: the HP change on its gauges and as a number when the hit
// lands, the cost an action took from a target, and the miss of a target the action did not reach.
#pragma once

#include "battle/act/unit_records.h"
#include "scene/driver.h"

#include <cstdint>

namespace quillon::sound {
struct voice_t;
}

namespace quillon::Interface {
class interface_t;
class gauge_change_t;
} // namespace quillon::Interface

namespace quillon::battle::act {

class action_t;
struct lane_pair_t;
struct timing_t;

// A voice request of a speaker's row id (its low 16 bits and the byte above them) and a voice kind.
sound::voice_t voice_of(int32_t speaker, int32_t kind);

// The gauges of a unit (kind bit 0 the player, bit 1 a valet) and its footer, then its number over the
// second area (less an extra amount that follows 0.4 s later); answers the last node.
driver::node_ptr present_hp_change(Interface::interface_t& iface, driver::node_ptr node, UNIT_ID unit,
                                   uint32_t kind, const stratum::grid_rect& first,
                                   const stratum::grid_rect& second, const Interface::gauge_change_t* change,
                                   bool number_flag, double extra);

// The unit's change on the side lane, lasting until anchor 4 by the skill's timing bits; a subject also its
// cost and its miss. True when a change was shown.
bool apply_timed(Interface::interface_t& iface, lane_pair_t& lanes, timing_t& timing, action_t& action,
                 unit_t& unit);

} // namespace quillon::battle::act
