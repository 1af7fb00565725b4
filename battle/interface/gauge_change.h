// The HP change a unit record carries: the gauge's value before and after, its maximum, the change the
// battle logic computed, and the change a pop-up number shows of it.
#pragma once

#include <cstdint>

namespace quillon::Interface {

class gauge_change_t {
  public:
    // The change to show. A hit that empties the gauge shows at least the whole remaining value (an overkill
    // the larger computed damage); a heal that fills it at least the missing amount; `full` asks for that
    // swing whenever the computed change is not 0. Every value is truncated to a whole number first.
    int32_t shown_delta() const;

    double from = 0.0;
    double to = 0.0;
    double max = 0.0;
    double delta = 0.0; // negative for damage; may exceed what the gauge can show
    bool full = false;
    int32_t footer_flag = 0;
    bool pinch = false;  // the unit was in a pinch after the change
    bool spared = false; // the change would have beaten a unit that is kept at 1
};

} // namespace quillon::Interface
