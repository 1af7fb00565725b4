// The non-player units' step routines: the eight shuffled steps and trying a list of them, keeping away
// from points or a unit, one greedy step toward an area or a cell, following the footprints, wandering toward
// a room's entrances, keeping away from a unit inside a room, and the guard that puts a reserving unit on its
// reserved cell while a decision is made.
#pragma once

#include "battle/logic/Presenters.h"
#include "battle/stratum/grid.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quillon::battle::logic {

// One step: its direction (-1 stays), the area's new low corner and its cell index (-1 off the grid).
struct step_record_t {
    int32_t direction = -1;
    int32_t x = 0;
    int32_t y = 0;
    int32_t cell = -1;
};

// The record of a step of the unit's area toward a direction (-1: where it stands).
step_record_t step_record(const unit::unit_t& unit, int32_t direction);
// The steps 0..7 from the unit's area, shuffled with the unit's controller stream.
std::vector<step_record_t> shuffled_steps(unit::unit_t& unit);
// Takes the first step of the list the unit may make: 1; a stay record first: -1; none: 0.
int32_t try_steps(order_list_t& orders, unit::unit_t& unit, int32_t mode, int32_t kind,
                  const std::vector<step_record_t>& steps, int32_t search_mode);
// The same with the search mode of the decider's mode (3 for mode 2); whether a step was made or stayed.
bool try_steps(order_list_t& orders, unit::unit_t& unit, int32_t mode, int32_t kind,
               const std::vector<step_record_t>& steps);

// A step that keeps the unit farthest from the farthest of the points (eight-way in a room, four-way in a
// corridor); false when no point is given or no step can be made.
bool keep_distance_step(order_list_t& orders, unit::unit_t& unit, int32_t mode,
                        const std::vector<stratum::float_point>& points);
// Away from another unit and the party's registered units.
bool step_away(order_list_t& orders, unit::unit_t& unit, int32_t mode, const unit::unit_t& other);
// One greedy step toward a rectangle (staying counts unless `must_move`); with `kind` 1 a step onto a tile
// cell ranks behind staying. Whether the unit stepped or stayed.
bool step_toward_area(order_list_t& orders, unit::unit_t& unit, int32_t mode, bool must_move, int32_t kind,
                      const stratum::grid_rect& target);
bool walk_toward_cell(order_list_t& orders, unit::unit_t& unit, int32_t mode, bool must_move, int32_t kind,
                      stratum::grid_point cell);
// Along the footprints: cells off the trail first, then those found nearer its end; 0 for no footprints, 1
// for a step, -1 for none.
int32_t follow_trail(order_list_t& orders, unit::unit_t& unit, int32_t mode);
// Toward an entrance of the room (the one it walks toward while it stays an entrance, else a new one).
bool walk_in_room(order_list_t& orders, unit::unit_t& unit, int32_t mode, int32_t room);
// Toward the entrance of the room nearest the unit among those nearer to it than to the other unit.
bool keep_away_in_room(order_list_t& orders, unit::unit_t& unit, int32_t mode, int32_t room,
                       const unit::unit_t& other);

// While it lives, a special enemy with a kind-3 booking stands on the booked cell; it goes back when the
// guard is released or dropped.
class reserved_cell_guard_t {
  public:
    reserved_cell_guard_t() = default;
    reserved_cell_guard_t(reserved_cell_guard_t&& other) noexcept = default;
    reserved_cell_guard_t& operator=(reserved_cell_guard_t&& other) noexcept;
    ~reserved_cell_guard_t() { release(); }

    void release();
    explicit operator bool() const { return record_ != nullptr; }

  private:
    friend reserved_cell_guard_t relocate_reserved_unit(unit::unit_t& unit);
    struct record_t {
        std::weak_ptr<unit::unit_t> unit;
        int32_t x0 = 0;
        int32_t y0 = 0;
    };
    std::unique_ptr<record_t> record_;
};
reserved_cell_guard_t relocate_reserved_unit(unit::unit_t& unit);

// The controller names the routines walk by: footprints are the unit's recent cells (most recent first), the
// route its remembered room cells, the wander target the saved `ai_id` word (-1 for none).
int32_t wander_target(const unit::unit_t& unit);
void set_wander_target(unit::unit_t& unit, int32_t cell);

} // namespace quillon::battle::logic
