// A non-player unit's approach toward an area: the neighbour steps ranked by distance and by the units that
// could strike each cell, the route out of its room, the next cell along a shared corridor, and a plain
// greedy step; and the corridor path between two cells of one corridor.
#pragma once

#include "battle/logic/Presenters.h"
#include "battle/stratum/grid.h"

#include <cstdint>
#include <vector>

namespace quillon::battle::logic {

struct blocker_map_t;

// Two cells of one corridor: the cells between them in walk order, whether the target comes first in that
// order, and the corridor cell next to the start on the target's side (-1 when there is none). Valid when
// both lie on one link whose cells between them hold no avoided cell; one or no cell between gives a valid
// empty list.
struct corridor_path_t {
    bool valid = false;
    std::vector<stratum::grid_no> between;
    bool target_first = false;
    stratum::grid_no next = -1;
};
corridor_path_t corridor_path(stratum::grid_no from, stratum::grid_no to,
                              const std::vector<stratum::grid_no>& avoided);

// One step of the unit toward the rectangle: 1 when it stepped (or a fallback held its place), -1 when the
// neighbour ranking chose to stay, 0 when nothing was done. `blocked` (optional) tells whether a unit the
// unit could hit blocks its corridor; `cache` collects the units that block each tested direction.
int32_t approach_area(order_list_t& orders, unit::unit_t& unit, int32_t mode, bool must_move, bool hit_check,
                      bool local_first, int32_t room, const stratum::grid_rect& target, bool* blocked,
                      blocker_map_t* cache);
int32_t approach_unit(order_list_t& orders, unit::unit_t& unit, int32_t mode, bool must_move, bool hit_check,
                      bool local_first, int32_t room, const unit::unit_t& other, bool* blocked,
                      blocker_map_t* cache);

} // namespace quillon::battle::logic
