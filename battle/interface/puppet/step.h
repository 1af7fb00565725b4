// How the battle's presentation nodes read a scene step: whether it ticks, and by how much.
#pragma once

#include "scene/nodes.h"

namespace quillon::puppet {

// Timed work happens only on ticking steps: the scene runs (in front, not paused or blocked).
inline bool ticking(const inputter::state_t& step) {
    return step.running;
}
// The time a ticking step advances by (0 while the scene holds).
inline double step_time(const inputter::state_t& step) {
    return step.running_dt;
}

} // namespace quillon::puppet
