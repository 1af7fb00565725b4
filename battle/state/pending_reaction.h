// A reaction the execution engine queues for the non-player phase: who answers whom, with which skill and
// announcement.
#pragma once

#include <cstdint>
#include <memory>

namespace quillon::battle {

namespace unit {
class unit_t;
}

struct pending_reaction_t {
    std::weak_ptr<unit::unit_t> reactor;
    std::weak_ptr<unit::unit_t> target;
    // The unit id named in the announcement; not 0 also spares the reactor its readiness tests.
    int32_t subject = 0;
    // The skill's effect row; null: the reactor's normal attack.
    const uint8_t* skill = nullptr;
    int32_t text = 0; // announcement text id
    // A call for help: the reactor walks to this cell index instead of using a skill (-1: a use).
    int32_t move_cell = -1;
    // The use is aimed at the target; false: the reactor's own targeting decides (a counter skill may ask).
    bool aimed = true;
};

} // namespace quillon::battle
