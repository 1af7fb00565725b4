// Placement and removal services: the floor objects of one data row taken off the floor, whether a unit may
// stand on a cell, putting an off-grid unit back on the nearest free cell around a goal (turning it toward
// the goal), a unit leaving the field and coming back with its hug ended, and the order that shows a unit on
// its cell at once.
#pragma once

#include "battle/stratum/grid.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quillon::data {
template <int N> class reserve_t;
}

namespace quillon::battle {
class battle_state_t;
namespace act {
class order_t;
class action_t;
} // namespace act
namespace unit {
class unit_t;
}
} // namespace quillon::battle

namespace quillon::battle::logic {

struct unit_presenters_t;

struct removed_objects_t {
    std::vector<int32_t> ids;
    bool removed = false;
};
// Takes every floor object whose current row has the id off the floor list (each replaced by the list's
// last entry, which is examined next); the list's revision moves only when something went.
removed_objects_t remove_floor_objects_of_row(battle_state_t& state, int32_t row_id);

// The same removal, then the orders that take each removed object's stage actor away, on behalf of the owner
// while it lives (else of no unit), in removal order.
void remove_floor_objects_with_actors(int32_t row_id, std::vector<std::shared_ptr<act::order_t>>& orders,
                                      battle_state_t& state, const std::weak_ptr<unit::unit_t>& owner);

// The unit a placement is about and the cell it refers to.
struct placement_reference_t {
    int32_t unit_id = 0;
    stratum::grid_point cell{0, 0};
};
struct placement_t {
    bool turned = false;
    bool placed = false;
    std::shared_ptr<unit::unit_t> unit;
};

// The unit may enter the cell and no unit of the battle stands on it.
bool is_free_cell(battle_state_t& state, const unit::unit_t& unit, stratum::grid_point cell);
// Puts a unit that is off the grid on the goal's centre (or the reference cell), else on the nearest free
// cell of the spiral turned toward the goal, else on the goal anyway; it then faces a diagonal goal.
placement_t place_unit(battle_state_t& state, const placement_reference_t& reference, unit::unit_t& unit,
                       const std::optional<stratum::grid_rect>& goal);
placement_t place_unit_by_id(battle_state_t& state, const placement_reference_t& reference,
                             const std::optional<stratum::grid_rect>& goal);
// Ends the hug the unit is in (held or holding): its hug condition goes, and the change is shown in the act
// record.
void end_hug_presented(act::action_t& action, unit::unit_t& unit);
// The same outside an action: the change is shown through the unit's presentation callbacks.
void end_hug_via_presenters(std::vector<std::shared_ptr<act::order_t>>& orders, unit::unit_t& unit,
                            unit_presenters_t* presenters);
// Takes a unit of the battle's unit map off the grid (to (-100, -100), its size kept) after ending its hug;
// the act record's acting unit takes its facing and that area.
void withdraw_actor(act::action_t& action, const std::shared_ptr<unit::unit_t>& unit);
// Puts a reserved unit back on the grid (at the act record's goal area, else near its recorded cell) and ends
// its hug; the act record's acting unit takes the area it got, and its facing when it turned.
void reenter_actor(battle_state_t& state, const data::reserve_t<3>& reservation, act::action_t& action);
// Puts the reference's unit (and a second unit) back on the grid near the reference cell, ending the first
// one's hug, and appends the orders that show each one placed (the first only when it was placed or turned).
void reenter_unit_with_move(battle_state_t& state, std::vector<std::shared_ptr<act::order_t>>& orders,
                            const placement_reference_t& reference,
                            const std::shared_ptr<unit::unit_t>& second,
                            const std::weak_ptr<unit::unit_t>& owner);
// Appends the order that puts the unit's actor on its cell at once, on behalf of the owner (0 without one).
void push_imm_move(const std::weak_ptr<unit::unit_t>& owner,
                   std::vector<std::shared_ptr<act::order_t>>& orders, const unit::unit_t& unit);

} // namespace quillon::battle::logic
