// Enemy spawning: one enemy of a row at a cell, the race distributer of the floor, random enemies near a
// position or on candidate cells, and the enemies standing on a floor at its start.
#pragma once

#include "battle/state/distributer.h"
#include "battle/state/unit_makers.h"
#include "battle/stratum/grid.h"
#include "data/MasterRows.h"
#include "qlib/Xorshift.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace quillon::battle {
class battle_state_t;
namespace unit {
class unit_t;
}
} // namespace quillon::battle

namespace quillon::battle::logic {

// The seed words of a unit spawned on a cell: the battle's seed words turned by the cell, so one cell always
// gives the same words (the unit's own seeds then differ by its id).
std::array<uint32_t, 4> spawn_seed_words(const Xorshift::xorshift_t<128>& seeds, stratum::grid_point cell);
// An enemy of a row at a cell (a variant-B row's replacement chain followed while it reaches new rows):
// registered in the unit map, with its actor unless the request says none.
made_unit_t add_enemy(battle_state_t& state, const info::unitinf_t& row, stratum::grid_point cell,
                      int32_t direction, const enemy_request_t& request);
// The longest watch motion of the battle's watching units grows to the unit's (when its actor has one).
void note_watch_motion(battle_state_t& state, unit::unit_t& unit);
// The race distributer, made on first use. When empty and a floor row is current it is filled with {the
// row's weight, the race the floor table's header row names} for every column the row weighs above 0, and
// prepared (a floor table without its header row leaves it empty).
race_distributer_t& races(battle_state_t& state);
// A group of random enemies near a position (unset: in rooms anywhere), without actors; the units made, in
// order.
std::vector<std::shared_ptr<unit::unit_t>> spawn_enemies(battle_state_t& state, stratum::grid_point position,
                                                         int32_t start, int32_t count, bool force,
                                                         float chance);
// The enemies of the floor's start: kind 1 makes its first one strong, kind 2 all of them with btConfig
// 86's chance, on cells near the player's room; count INT32_MIN reads the floor row.
bool add_initial_enemies(battle_state_t& state, int32_t kind, int32_t count);
// A starting enemy with a kind-84 passive may doze off at once (its disguise entry's chance: the largest
// float at byte 32 of those rows) and then shows as the unit it appears as.
void disguise_initial_enemy(battle_state_t& state, const made_unit_t& made);

} // namespace quillon::battle::logic
