#include "battle/control/btInputServices.h"

#include "qlib/SystemTimer.h"

#include <cmath>

namespace quillon::battle {

std::u16string& direction_name(std::u16string& out, int32_t direction) {
    static constexpr const char16_t* names[8] = {u"North", u"NE", u"East", u"SE",
                                                 u"South", u"SW", u"West", u"NW"};
    if (direction == -1)
        return out.append(u"Unknown");
    if (direction >= 0 && direction < 8)
        return out.append(names[direction]);
    const std::string number = std::to_string(direction);
    out.append(u"DIR(");
    out.append(number.begin(), number.end());
    return out.append(u")");
}

void input_latch_t::set(uint16_t latched) {
    stamp = SystemTimer::now();
    value = latched;
}

void input_latch_t::take(uint16_t& out) {
    out = SystemTimer::now() <= stamp + max_age ? value : 0;
    value = 0;
}

double next_double_above(double x) {
    return std::nextafter(x, std::numeric_limits<double>::infinity());
}

} // namespace quillon::battle
