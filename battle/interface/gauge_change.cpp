#include "battle/interface/gauge_change.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillon::Interface {

namespace {

// A truncated whole number in 64 bits (NaN: 0), so that the differences below cannot overflow.
int64_t gauge_change_whole(double v) {
    if (std::isnan(v))
        return 0;
    constexpr double limit = 4.0e18;
    return int64_t(std::trunc(std::clamp(v, -limit, limit)));
}

int32_t narrowed(int64_t v) {
    return int32_t(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

int32_t gauge_change_t::shown_delta() const {
    const int64_t f = gauge_change_whole(from), t = gauge_change_whole(to), m = gauge_change_whole(max),
                  d = gauge_change_whole(delta);
    if (full && d < 0)
        return narrowed(std::min(d, -f));
    if (full && d > 0)
        return narrowed(std::max(d, m - f));
    if (d < 0 && t <= 0)
        return narrowed(std::min(d, -f));
    if (d > 0 && t >= m)
        return narrowed(std::max(d, m - f));
    return narrowed(t - f);
}

} // namespace quillon::Interface
