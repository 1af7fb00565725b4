// The small helpers the execution engine and the command runs share: the strike roll, the double strike's
// motion labels, identifying items, the direction and distance rules that pick targets and emission cells,
// the cells of a hidden actor, passive and condition lists, the target mask, and the breakage count.
#pragma once

#include "battle/stratum/grid.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace quillon::battle {
namespace act {
class action_t;
class order_t;
} // namespace act
namespace unit {
class unit_t;
}

namespace logic {

class exec_request_t;
class fighter_t;

// Whether the unit's kind-132 passive asks for its own strike, and whether it turns to a random direction.
struct strike_roll_t {
    uint8_t passive_132 = 0;
    uint8_t random_direction = 0;
};
strike_roll_t roll_strike(const unit::unit_t& unit, const exec_request_t* request);

// Relabels the motion of the act action a run of a double strike just appended (the first or the second
// strike); true when it did.
bool mark_double_strike_motion(const std::vector<std::shared_ptr<act::order_t>>& orders,
                               const unit::unit_t& unit, size_t count_before, bool first);

// Marks every held item of the id known and remembers the id as identified; true when it was not yet
// remembered.
bool identify_item_kind(int32_t id);
void mark_item_known(int32_t id);

// The direction from the actor to the target (0..7), the target's turned-round facing when both share an
// area, or -1; the area a unit is aimed at (its holder's while it is held).
int32_t direction_to_target(const unit::unit_t& actor, const unit::unit_t& target);
stratum::grid_rect direction_area_of(const unit::unit_t& unit);
// The squared distance from the centre of the actor's area to the centre of a cell.
float distance_to_actor(const unit::unit_t& actor, stratum::grid_point cell);
// The cell of the acting unit's recorded area an effect leaves from, as its centre.
stratum::float_point emission_point(const act::action_t& action, stratum::grid_point reference,
                                    const uint8_t* effect);
// Whether cell a is nearer the reference than b (Manhattan, then Euclidean).
bool closer_to_reference(stratum::grid_point a, stratum::grid_point b, stratum::grid_point reference);
// The cell indices of a hidden actor's area for a reflectable row (-1 for cells off the grid).
std::deque<int32_t> cells_of_actor(const uint8_t* effect, const unit::unit_t& actor);
// The rows of a kind (each as many times as it is held): mode 1 always, mode 0 only when the unit has one.
std::vector<const uint8_t*> passives_of_kind(const unit::unit_t& unit, int32_t mode, int32_t kind);
bool some_condition_missing(const std::vector<int32_t>& ids, const fighter_t& fighter);
bool no_condition_present(const std::vector<int32_t>& ids, const fighter_t& fighter);
// Whether the effect row's target mask admits the snapshot's unit.
bool mask_admits_fighter(const fighter_t& fighter, const uint8_t* effect);

// How many of n fragile pieces break (0 to min(n, 3)), on the dungeon record's breakage stream.
uint32_t break_count(uint32_t n);

} // namespace logic
} // namespace quillon::battle
