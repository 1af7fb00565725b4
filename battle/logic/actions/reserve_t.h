// Reservation actions: kinds 87, 88 and 89 book a plain reservation, a floor-object reservation or the
// acting unit's absence for some turns, or cancel bookings of their kind and id.
#pragma once

#include "battle/logic/effect_action.h"

namespace quillon::battle::logic {

template <int N> class reserve_t : public action_t, public has_global_before_compute_t {
    static_assert(N >= 1 && N <= 3, "reservations have kinds 1 to 3");

  public:
    using action_t::action_t;
    // Books (turn count at byte 36 of 0 or more) or cancels (below 0); always true.
    bool before_compute(fighters_t& fighters) override;
};

extern template class reserve_t<1>;
extern template class reserve_t<2>;
extern template class reserve_t<3>;

// The countdown of t turns: 2t + 1, held at the largest int for t of 2^30 or more.
int32_t reservation_count(int32_t turns);

} // namespace quillon::battle::logic
