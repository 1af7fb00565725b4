// Range cells and reach: a range entry's offsets placed on the floor for a unit and filtered by walls,
// passability, rooms and connection; the reach tests around a unit; the line-of-fire test used when one party
// stands in a corridor; and a unit's greatest skill reach.
#pragma once

#include "battle/logic/range_table.h"
#include "battle/stratum/grid.h"

#include <cstdint>
#include <vector>

namespace quillon::battle {
class battle_state_t;
namespace unit {
class object_t;
class unit_t;
struct range_request_t;
} // namespace unit
} // namespace quillon::battle

namespace quillon::battle::logic {

using cell_list_t = std::vector<stratum::grid_point>;

// A margin around a unit and whether it applies (a negative margin counts as 0).
struct margin_request_t {
    int32_t margin = 0;
    int32_t flag = 0;
};

// Wall cells (off the floor included), and open cells in no room.
bool is_wall_cell(stratum::grid_point p);
bool is_corridor_cell(stratum::grid_point p);

// Offsets placed at the area's low corner (an unset offset gives an unset cell), the holder's cell added
// for a held unit, then the entry's floor filters.
cell_list_t place_range_cells(const offset_list_t& offsets, const rangeinf_t* entry, battle_state_t* state,
                              unit::unit_t* unit, const stratum::grid_rect& area, bool held,
                              bool with_holder);
// The normal attack's cells over every direction, and in one direction.
cell_list_t attack_range_cells(unit::unit_t& unit);
cell_list_t attack_cells_in_dir(unit::unit_t& unit, int32_t direction);
// A request's cells in one direction for a unit.
cell_list_t range_cells_at(const unit::range_request_t& request, unit::unit_t& unit, int32_t index,
                           int32_t direction, bool with_holder);
// The offsets of an id's volume-1 entry (not placed).
offset_list_t range_cells_by_id(int32_t range_id, int32_t index, int32_t direction);
// Whether a use of the skill row reaches along lines only.
bool line_only_for(const unit::unit_t& unit, const uint8_t* skill_row);
// The greatest reach in cells of the unit's skills (the ids of their "btSkill" rows).
int32_t max_skill_reach(const std::vector<int32_t>& skills, const unit::unit_t& unit);

bool overlaps_with_margin(const unit::unit_t& unit, const unit::object_t& object, int32_t margin);
bool in_chained_reach(const unit::unit_t& actor, const unit::unit_t& target, int32_t margin, bool use_held);
bool in_unit_reach(const unit::unit_t& unit, const unit::object_t& target, int32_t room_index,
                   const margin_request_t& request);
// Whether a target rectangle lies on the cells, and with `line` also in a line of fire from the unit when
// either stands in a corridor. Cells not sorted by (y, x) are sorted on a copy.
bool in_line_range(const unit::unit_t& unit, const stratum::grid_rect& target, bool line,
                   const cell_list_t& cells);
// The same over cells known to be sorted by (y, x).
bool in_line_range_sorted(const unit::unit_t& unit, const stratum::grid_rect& target, bool line,
                          const cell_list_t& cells);
// Sorts the cells and inserts the holder's low corner when the unit is held by a live holder.
void add_holder_cell(cell_list_t& cells, const unit::unit_t& unit);
// Every cell of an area, rows outer, sorted by (y, x).
cell_list_t rect_cells(const stratum::grid_rect& area);
// The area widened by m on every side (clamped to the coordinate range).
stratum::grid_rect widened_area(const stratum::grid_rect& area, int32_t m);
// Sorts by (y, x) and removes duplicates.
void sort_cells(cell_list_t& cells);

} // namespace quillon::battle::logic
