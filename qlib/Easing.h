// quillon::ease_by_type: the 32 numbered easing curves of progress values.
#pragma once

#include <cstdint>

namespace quillon {

// Maps t through curve `type` (1 to 31); any other type returns t. t is not clamped.
double ease_by_type(uint32_t type, double t);

} // namespace quillon

// A curve that ignores its argument and returns 1 (curve 31).
inline float EaseConstOne(float) {
    return 1.0f;
}
