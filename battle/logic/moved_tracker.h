// What the non-player phase needs to know about units and the floor between two looks: which units changed
// cell (the unit-cell tracker and the moved-meanwhile list), which target and facing a unit turns to, and
// what the player picked up from the floor, presented as orders.
#pragma once

#include "battle/logic/Presenters.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quillon::battle::unit {
class lower_t;
}

namespace quillon::battle::logic {

// The cell of every unit of the battle's unit map when the snapshot was taken.
class unit_cell_tracker_t {
  public:
    explicit unit_cell_tracker_t(battle_state_t& system);

    struct entry_t {
        std::weak_ptr<unit::unit_t> unit;
        int32_t cell = -1;
    };
    int32_t stamp = 0; // the unit map's change counter at the snapshot
    std::vector<entry_t> entries;
    int32_t words[4] = {}; // the caller's
    battle_state_t* system = nullptr;
    bool taken = false;
};

// The unit's cell index, -1 outside the grid.
int32_t tracked_cell_of(const unit::unit_t& unit);

// Empties the moved-meanwhile list; takes the cells again only when the unit map changed since.
void snapshot_unit_cells(unit_cell_tracker_t& tracker, battle_state_t& system);

// The units whose cell changed since the snapshot (mapped to their old cell), and those the moved-meanwhile
// list names (mapped to their current cell; `extra` then true). The list is emptied.
struct moved_units_t {
    std::map<std::shared_ptr<unit::unit_t>, int32_t> cells;
    bool extra = false;
};
moved_units_t collect_moved_units(unit_cell_tracker_t& tracker);

// The target a unit turns to and its facing: the target when it can be hit in the facing, else in the
// nearest turn (right before left, up to three eighths) unless the unit is blind; else none and the facing.
struct facing_choice_t {
    std::shared_ptr<unit::unit_t> target;
    int32_t direction = 0;
};
facing_choice_t choose_facing_target(unit::unit_t& actor, const unit::unit_t& other,
                                     const std::shared_ptr<unit::unit_t>& target, bool forced);

// The floor pick-up at a unit's cell: the objects taken into the inventory, those left, and its answer.
struct floor_pickup_t {
    std::vector<std::shared_ptr<unit::lower_t>> picked;
    std::vector<std::shared_ptr<unit::lower_t>> left;
    bool flag = false;
};
using floor_pickup_service_t = std::function<floor_pickup_t(unit::unit_t& unit)>;
// The battle's game-state view installs the pick-up; without one nothing is picked up.
void set_floor_pickup_service(floor_pickup_service_t service);
// Picks up what lies at the unit's cell and presents it: per picked object its pop-up, the removal of its
// actor, the pick-up sound and log line 9; per object left log line 109. The pick-up's answer.
bool pick_up_floor_items(order_list_t& orders, unit::unit_t& unit);

} // namespace quillon::battle::logic
