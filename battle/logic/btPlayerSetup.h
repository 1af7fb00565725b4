// The player unit of a battle: the cached lookup, its creation (life carried over, stage entrance, entrance
// line, retirement of an earlier player, gauges) and the script's set-up with the party's valets.
#pragma once

#include "battle/state/unit_makers.h"
#include "battle/stratum/grid.h"
#include "battle/unit/object_t.h"
#include "scene/driver.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace quillon::battle {
class battle_state_t;
namespace unit {
class unit_t;
class player_unit_t;
} // namespace unit
} // namespace quillon::battle

namespace quillon::battle::logic {

// What the script's set-up of the player made: the player's actor command and each valet's.
struct set_player_result_t {
    bool success = false;
    std::map<std::shared_ptr<unit::unit_t>, driver::node_ptr> valets;
    driver::node_ptr player_command;
};

// The cached player, else the first unit with player-side bit 0x01 (cached, also when none).
std::shared_ptr<unit::player_unit_t> find_player(battle_state_t& state);
int32_t player_id(battle_state_t& state);
// Places the player (an unset coordinate: the middle of a room picked from rng_locate without moving it)
// with its valets; fails on an unknown row or, for an unset position, a floor without rooms.
set_player_result_t set_player(battle_state_t& state, int32_t row_id, stratum::grid_point position,
                               int32_t facing, int32_t keep_life);
// Makes the player of a row (modes: 0 and 2 allow the entrance line, 0 and 1 show the entrance; 5 the
// script's set-up) and retires any earlier player.
made_unit_t create_player(battle_state_t& state, int32_t row_id, stratum::grid_point position, int32_t facing,
                          int32_t mode);
// After the set-up: the player's and the registered units' states refreshed into their actor commands, and
// the conditions of the party's valets that are not on the floor dropped.
void refresh_after_set_player(battle_state_t& state, const set_player_result_t& result);
// A unit's conditions that do not outlast a battle leave (it takes its own row again); with `extra` and
// once asked for (game variable 22), skill 0x01000055's conditions are given again. The changed look and
// condition marks go into `sink` when there is one.
void refresh_unit_state(battle_state_t& state, unit::unit_t& unit, const driver::node_ptr& sink, bool extra);
// The player's own action of a kind ({row id, 0, kind}) when its row offers actions and it may act.
std::vector<unit::action_entry_t> player_special_actions(battle_state_t& state, int32_t kind);

} // namespace quillon::battle::logic
