// Cell entry and stepping: whether a unit may stand on a rectangle of cells, take one step (no cutting past
// a wall's corner), which direction it takes when the wanted one is blocked, and whether a unit of a row may
// be placed at a position at all. None of these changes the battle.
#pragma once

#include "battle/stratum/grid.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace quillon::battle {
class battle_state_t;
namespace unit {
class unit_t;
class npc_unit_t;
class lower_t;
} // namespace unit
} // namespace quillon::battle

namespace quillon::battle::logic {

// Where a caller collects the hidden units that block a way, under its key (the map is made on first use).
struct blocker_map_t {
    int32_t key = 0;
    std::unique_ptr<std::unordered_map<int32_t, std::vector<std::shared_ptr<unit::npc_unit_t>>>> map;
};

// Whether every cell of the rectangle can be stood on (an empty rectangle can; cells off the held floor
// cannot).
bool area_passable(const stratum::grid_rect& rect);
// Each starts before the other ends on both axes.
bool rects_overlap(const stratum::grid_rect& a, const stratum::grid_rect& b);
// The rectangle moved by a direction's offset (no move outside 0..7).
stratum::grid_rect moved_rect(const stratum::grid_rect& rect, int32_t direction);

// Occupancy modes: 0 the party's order rule for player-side units, 1 the player's (valets out of a hug give
// way), 2 terrain only, any other only units of object rows give way to rows with the entry flag.
bool can_stand_on(unit::unit_t& unit, int32_t mode, const stratum::grid_rect& rect,
                  blocker_map_t* blockers = nullptr);
bool can_stand_at(unit::unit_t& unit, int32_t mode, stratum::grid_point position,
                  blocker_map_t* blockers = nullptr);
// One step toward a rectangle in direction d; step mode 3 uses occupancy mode 3, else the player's or the
// party's rule. A diagonal needs both side rectangles passable.
bool can_step_to(unit::unit_t& unit, const stratum::grid_rect& destination, int32_t direction,
                 int32_t step_mode);
bool can_step(unit::unit_t& unit, int32_t direction, int32_t step_mode);
// The direction to take for a wanted one (and its wanted angle in radians, NaN for none), or -1.
int32_t choose_step_direction(unit::unit_t& unit, int32_t direction, float angle = std::nanf(""));
// The neighbour of a direction, t eighth-turns toward the wanted angle, when the unit may stand there; -1
// within one degree of the direction or without an angle.
int32_t slide_direction(float angle, int32_t direction, unit::unit_t& unit, int32_t turn);

// Whether a unit of a row (its id, size and entry mode) may be placed with its low corner at a position: mode
// 1 keeps off units (object rows give way to rows with the entry flag), modes 3 to 12 keep off floor objects
// (those the predicate names, when one is given) and object rows, other modes look at terrain only; with
// avoid_exits a corridor cell beside a room and a room cell beside one of its exits are refused.
using lower_predicate_t = std::function<bool(unit::lower_t&)>;
bool can_enter_cell(battle_state_t& state, stratum::grid_point position, int32_t row_id, int32_t size,
                    int32_t mode, bool avoid_exits, const lower_predicate_t& predicate = nullptr);

} // namespace quillon::battle::logic
