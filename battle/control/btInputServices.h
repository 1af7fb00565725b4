// Small services beside the battle's input controller: the compass names of the eight grid directions, the
// latch that keeps one input for a short while, and the step to the next double above a value.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace quillon::battle {

// Appends the name of a direction (0 "North", clockwise to 7 "NW"; -1 "Unknown"; any other "DIR(n)").
std::u16string& direction_name(std::u16string& out, int32_t direction);

// One input kept with the time it was latched; it counts only while it is young.
struct input_latch_t {
    // How long a latched value counts, in seconds of the system timer.
    static constexpr double max_age = 0.3;

    double stamp = -std::numeric_limits<double>::infinity();
    uint16_t value = 0;

    // Latches the value now.
    void set(uint16_t latched);
    // The value when at most max_age has passed since it was latched, else 0; the latch is emptied.
    void take(uint16_t& out);
};

// The next representable double above x (the smallest subnormal above either zero; NaN and +infinity stay).
double next_double_above(double x);

} // namespace quillon::battle
