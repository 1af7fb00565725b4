// What makes units and floor objects on the battle's floor with their actors: the called valets, the traps
// and fixtures, the items lying on cells, the actors of the units the rules make and their looks, and the
// player's start presentation. The rules reach it through the battle state; the battle system answers for
// itself from the moment it is made.
#pragma once

#include "battle/stratum/grid.h"
#include "data/MasterRows.h"
#include "scene/driver.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quillon::data {
struct item_t;
}

namespace quillon::battle {

namespace unit {
class unit_t;
class player_unit_t;
class lower_t;
class litem_t;
} // namespace unit

// A unit made on the floor and its actor command (both empty when none was made).
struct made_unit_t {
    std::shared_ptr<unit::unit_t> unit;
    driver::node_ptr command;
};

// An item made on a cell and its actor command.
struct made_lower_t {
    std::shared_ptr<unit::litem_t> object;
    driver::node_ptr command;
};

// How a valet is called: next to the player (or onto `cell` when it is set), registered, in the unit map,
// with its actor, then (when asked) its cockpit panel; while `hold` lives its actor is kept hidden.
struct valet_request_t {
    int32_t carried = 0;
    bool keep_facing = false;
    std::shared_ptr<const void> hold;
    const stratum::grid_point* origin = nullptr;
    std::shared_ptr<driver::container_t> cockpit; // the panel waits until this container is gone
    stratum::grid_point cell = stratum::unset_point;
    uint8_t flag_byte = 0;
    bool keep_life = false;
};

// How an enemy is made: its level rule and stage level, its variants, its actor and how it shows.
struct enemy_request_t {
    int32_t level_rule = 1;
    int32_t level = INT32_MIN; // the stage level
    bool variant_a = false;
    bool variant_b = false;
    bool no_actor = false;
    // While this token lives the new actor is kept hidden (hidden at once when `show` is set, else faded
    // out); its actor command then goes to the second container without waiting.
    std::shared_ptr<const void> hold;
    bool show = false;
    int32_t binding_id = 0;
};

class unit_makers_t {
  public:
    virtual ~unit_makers_t() = default;

    // A valet of the row; empty when it is on the floor already, without a player or row, or without a cell.
    virtual made_unit_t call_valet(int32_t row_id, const valet_request_t& request) = 0;
    // A floor object of a trap or fixture row on a cell (item rows are refused): its trap number (0: the
    // row's), a reveal switch (> 0 shown, < 0 hidden, 0 as the row says). While `hold` lives its actor is
    // kept hidden (from the frame it appears); with `side` its actor command goes to the second container
    // without waiting.
    virtual std::shared_ptr<unit::lower_t> add_lower(const info::unitinf_t& row, stratum::grid_point cell,
                                                     int32_t parameter, int32_t reveal,
                                                     const std::shared_ptr<const void>& hold, bool side) = 0;
    // An item lying on a cell; items found on the floor (origins 0, 2 to 4, and 5 when still undecided) are
    // known at once when the dungeon remembers their id as identified. While `hold` lives its actor is kept
    // hidden; it then goes to the second container without waiting.
    virtual made_lower_t add_item(const info::unitinf_t& row, stratum::grid_point cell, int32_t origin,
                                  data::item_t item, const std::shared_ptr<const void>& hold) = 0;

    // The actor command of a unit placed: into the first container while the battle is set up; afterwards
    // after everything the first one drives now, or for an enemy into the second one when `side` is set.
    virtual driver::node_ptr show_unit_actor(unit::unit_t& unit) = 0;
    virtual driver::node_ptr show_enemy_actor(unit::unit_t& unit, bool side) = 0;
    // The unit's actor takes the body its bound row and body conditions give (disguise marker 3 or 0).
    virtual driver::node_ptr appearance_command(unit::unit_t& unit, int32_t marker) = 0;
    // The unit's condition marks (its kind-32 values and kind-95 modifiers); none when both are empty,
    // unless `always` (a change that may have emptied them).
    virtual driver::node_ptr condition_marks_command(unit::unit_t& unit, bool always) = 0;
    // The player's panel, conditions, entry voices, the MP step of a battle made with it, and the valet
    // panel.
    virtual void show_player_start(unit::player_unit_t& player) = 0;

  protected:
    unit_makers_t() = default;
    unit_makers_t(const unit_makers_t&) = default;
    unit_makers_t& operator=(const unit_makers_t&) = default;
};

} // namespace quillon::battle
