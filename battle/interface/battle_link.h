// What the battle presentation asks of the battle it shows, through one link the battle installs. Until it
// does, the link answers as a battle without units would.
#pragma once

#include "battle/stratum/grid.h"
#include "scene/driver.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillon::Interface {

// A battle unit as the presentation reads it: the race of its master row and its two flag bytes (the party
// flags; bits 2 and 3 of the first and bit 2 of the second mark its size class).
struct battle_unit_look_t {
    int32_t race = 0;
    uint8_t first_flags = 0;
    uint8_t second_flags = 0;
};

class interface_t;

// A battle unit as it stands: its id, its area and its facing.
struct unit_stand_t {
    int32_t id = 0;
    stratum::grid_rect area{};
    int32_t facing = -1;
};

class battle_link_t {
  public:
    virtual ~battle_link_t() = default;
    // The battle unit of an id, or none.
    virtual std::optional<battle_unit_look_t> find_unit(int32_t unit) {
        (void)unit;
        return std::nullopt;
    }
    // The cells a skill's range covers from an origin area toward a direction (an unset coordinate is
    // 0x80000000); none.
    virtual std::vector<stratum::grid_point>
    skill_range_cells(int32_t skill, const stratum::grid_rect& origin, int32_t direction) {
        (void)skill, (void)origin, (void)direction;
        return {};
    }
    // The first word of the player unit's current master row (0 without a battle or a player unit).
    virtual int32_t player_master_id() { return 0; }
    // Reveals every cell of the radar (or, with false, takes back every cell's reveal) and redraws it; the
    // radar of the floor the battle holds by default.
    virtual void reveal_radar(bool reveal);
    // The radar map takes the cells (indices) in: each is walked and revealed; the held floor's radar by
    // default.
    virtual void touch_radar(const std::vector<int32_t>& cells);
    // The floor's size in cells for the radar, (0, 0) without a floor. The radar map of the floor the battle
    // holds answers by default, as do the two below (they do nothing without a floor).
    virtual stratum::grid_point radar_floor_size();
    // Draws the floor's radar map at a zoom, in the lower right corner of the layout or centred.
    virtual void radar_draw(float zoom, bool centred);
    // Redraws the floor's radar map from the cells' flags.
    virtual void radar_refresh();
    // A battle unit is held by the presentation as the battle's own object (`std::shared_ptr<void>`, or
    // weakly); the link reads it. Its id, area and facing now (nothing known: unit 0).
    virtual unit_stand_t unit_stand(const std::shared_ptr<void>& unit) {
        (void)unit;
        return {};
    }
    // Runs `entry` with the unit standing on `cell` facing `facing` (its area keeps its size), then puts
    // its own area and facing back; runs it on the unit as it stands.
    virtual void run_placed(const std::shared_ptr<void>& unit, stratum::grid_point cell, int32_t facing,
                            const std::function<void()>& entry) {
        (void)unit, (void)cell, (void)facing;
        entry();
    }
    // Chains the battle scene's command that makes the unit's actor after `node`, beside the chain, and
    // answers `node`; no actor is made.
    virtual driver::node_ptr enter_unit_actor(const interface_t& iface, const driver::node_ptr& node,
                                              const std::shared_ptr<void>& unit) {
        (void)iface, (void)unit;
        return node;
    }
};

// The installed link, or the one with the default answers.
battle_link_t& battle_link();
// Installs a link (null: the default answers again).
void set_battle_link(std::shared_ptr<battle_link_t> link);

} // namespace quillon::Interface
