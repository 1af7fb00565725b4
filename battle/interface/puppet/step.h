// How puppets read a scene step: the presentation's one reading (battle/interface/step.h).
#pragma once

#include "battle/interface/step.h"

namespace quillon::puppet {

// Timed work happens only on ticking (live) steps.
inline bool ticking(const inputter::state_t& step) {
    return Interface::live(step);
}
inline double step_time(const inputter::state_t& step) {
    return Interface::step_time(step);
}

} // namespace quillon::puppet
