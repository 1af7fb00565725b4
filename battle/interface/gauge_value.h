// The animated number behind the battle's gauges and numbers: it rolls toward its target, fast while far and
// slowing as it nears, and snaps within one.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace quillon::Interface {

struct gauge_value_t {
    int32_t target = std::numeric_limits<int32_t>::min();
    double displayed = std::numeric_limits<double>::quiet_NaN();
    bool animating = false;

    // A fresh value shows at once (true when its whole part changed); a jump shows at once and reports a
    // change on the next step; otherwise the value starts rolling.
    bool set(int32_t value, bool jump) {
        target = value;
        if (std::isnan(displayed)) {
            displayed = value;
            animating = false;
            return true;
        }
        if (jump) {
            displayed = value;
            animating = true;
            return true;
        }
        animating = double(value) != displayed;
        return false;
    }
    // One step of the roll; true when the whole part of the shown value changed.
    bool step(double dt) {
        if (!animating)
            return false;
        const double d = double(target) - displayed;
        if (std::fabs(d) < 1.0) {
            displayed = target;
            animating = false;
            return true;
        }
        const double before = std::trunc(displayed);
        const double move = std::fmin(std::fabs(d), std::pow(std::fabs(d), 0.75) * dt * 15.0);
        displayed += d < 0.0 ? -move : move;
        return std::trunc(displayed) != before;
    }
};

} // namespace quillon::Interface
