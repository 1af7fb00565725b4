// How the battle presentation reads a scene step: whether it is live (its timed work runs), whether it is
// forward (the scene is in front and takes input), and the time it advances by.
#pragma once

#include "scene/nodes.h"

namespace quillon::Interface {

// The scene runs: in front, not paused, not blocked.
inline bool live(const inputter::state_t& step) {
    return step.running;
}
// Live, the current top scene, its time not held.
inline bool forward(const inputter::state_t& step) {
    return step.accepts_input;
}
// The time a live step advances by (0 while the scene holds).
inline double step_time(const inputter::state_t& step) {
    return step.running_dt;
}

} // namespace quillon::Interface
