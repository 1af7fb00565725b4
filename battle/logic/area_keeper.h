// A scope guard for the rules that move a unit's area while they test where it could stand: the area it had
// when the guard was made comes back on every exit.
#pragma once

#include "battle/unit/unit_t.h"

namespace quillon::battle::logic {

class area_keeper_t {
  public:
    explicit area_keeper_t(unit::unit_t& unit) : unit_(unit), saved_(unit.area) {}
    ~area_keeper_t() { unit_.area = saved_; }
    area_keeper_t(const area_keeper_t&) = delete;
    area_keeper_t& operator=(const area_keeper_t&) = delete;

  private:
    unit::unit_t& unit_;
    stratum::grid_rect saved_;
};

} // namespace quillon::battle::logic
