// The bomb placement (kind 45): a number of bomb units set on free cells of the floor, nearest to the actor
// first, kept off the cells next to units that block like objects for as long as the picks allow; with the
// usage rule that stops a non-player unit while enough such units stand on the floor.
#pragma once

#include "battle/logic/actions/summon_calls.h"
#include "battle/stratum/grid.h"

#include <cstdint>
#include <map>
#include <vector>

namespace quillon::battle::logic {

class take_bomb_t : public base_call_t, public has_global_before_compute_t {
  public:
    using base_call_t::base_call_t;
    bool before_compute(fighters_t& fighters) override;
};

int32_t take_bomb_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                             int32_t flag);

// Cells by their distance key, each list sorted by row, then column.
using distance_buckets_t = std::map<int32_t, std::vector<stratum::grid_point>>;
// Removes every cell of the area from every bucket.
void remove_area_from_buckets(distance_buckets_t& buckets, const stratum::grid_rect& area);
// Appends every cell of the area, row by row.
void append_area_cells(std::vector<stratum::grid_point>& cells, const stratum::grid_rect& area);

} // namespace quillon::battle::logic
