// The orders that present a unit's movement on the grid: putting an actor on a cell at once, running it one
// step to a neighbouring cell and letting it run on the spot while the others move.
#pragma once

#include "battle/act/order_t.h"
#include "battle/stratum/grid.h"

#include <cstdint>
#include <limits>

namespace quillon::battle::act {

// +1 when the last lead move was diagonal, -1 when it was straight, 0 when none was seen since it was
// cleared (the turn end clears it). Window thread only.
extern int32_t last_lead_diagonal;

// Turns the unit's actor, puts it on the cell and lets it settle to the floor.
class imm_move_t : public toppable_t {
  public:
    imm_move_t(UNIT_ID unit, stratum::grid_point cell, int32_t direction);
    driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) override;

    UNIT_ID moving;
    stratum::grid_point cell;
    int32_t direction;
};

// Runs the unit's actor one step to a neighbouring cell.
class move_t : public busiable_t {
  public:
    move_t(UNIT_ID unit, stratum::grid_point cell, int32_t direction,
           double step_time = std::numeric_limits<double>::quiet_NaN(), bool lead = false,
           bool hold_fast_forward = false, int32_t speed_class = 0, UNIT_ID regard_unit = 0);
    void apply(context_t& context) override;
    // The seconds per cell of this step (updates last_lead_diagonal for a lead step).
    double seconds_per_cell();

    UNIT_ID unit;
    int32_t cell_x, cell_y; // the unit's new area origin
    int32_t direction;      // odd: a diagonal step
    double step_time;       // seconds per cell; NaN: automatic
    bool lead;              // sets the pace of the group that moves together
    bool hold_fast_forward;
    int32_t speed_class; // 0 normal, 1 fast, 2 fastest (automatic step time only)
    UNIT_ID regard_unit; // the camera follows it before the move; 0 for none
};

// Lets the unit's actor stand (or run on the spot) while the others move.
class still_t : public busiable_t {
  public:
    still_t(UNIT_ID unit, int32_t direction = -1, bool run_in_place = false);
    void apply(context_t& context) override;

    UNIT_ID unit;
    int32_t direction; // -1 keeps the facing
    bool run_in_place;
};

} // namespace quillon::battle::act
