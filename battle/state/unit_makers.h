// What makes floor objects on the battle's floor with their actors: the items lying on cells, and the sinking
// of a dropped object's actor. The rules reach it through the battle state; the battle system answers for
// itself from the moment it is made.
#pragma once

#include "battle/stratum/grid.h"
#include "data/MasterRows.h"
#include "scene/driver.h"

#include <cstdint>
#include <memory>

namespace quillon::data {
struct item_t;
}

namespace quillon::battle {

namespace unit {
class lower_t;
class litem_t;
} // namespace unit

// An item made on a cell and its actor command.
struct made_lower_t {
    std::shared_ptr<unit::litem_t> object;
    driver::node_ptr command;
};

class unit_makers_t {
  public:
    virtual ~unit_makers_t() = default;

    // An item lying on a cell; items found on the floor (origins 0, 2 to 4, and 5 when still undecided) are
    // known at once when the dungeon remembers their id as identified.
    virtual made_lower_t add_item(const info::unitinf_t& row, stratum::grid_point cell, int32_t origin,
                                  data::item_t item,
                                  const std::shared_ptr<driver::container_t>& container) = 0;
    // The object's actor raised and, after the command waited for and a delay, sunk into the floor (nothing
    // without an actor command); the sinking command.
    virtual driver::node_ptr present_sinking(const driver::node_ptr& command, unit::lower_t& object,
                                             const driver::node_ptr& wait_for, double delay) = 0;

  protected:
    unit_makers_t() = default;
    unit_makers_t(const unit_makers_t&) = default;
    unit_makers_t& operator=(const unit_makers_t&) = default;
};

} // namespace quillon::battle
