// Queries over the battle's registered units: living counts, lookups by btUnit id, the watch list, the
// targetable members, the leader, the members before and after a unit, the order key, and whether (and where)
// a valet can be called.
#pragma once

#include "battle/state/btMembers.h"
#include "battle/stratum/grid.h"
#include "data/MasterRows.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quillon::battle {
class battle_state_t;
namespace unit {
class unit_t;
class player_unit_t;
} // namespace unit
} // namespace quillon::battle

namespace quillon::battle::logic {

// A unit is living at a life of 1 or more. Walks erase expired entries only when outermost.
int32_t count_living_members(battle_state_t& state);
bool has_members(battle_state_t& state, bool living_only);
// Whether a unit of the btUnit id is on the floor (its weak pointer lives; with the switch, it is living).
bool watch_reached(const battle_state_t& state, int32_t row_id, bool living_only);
// Whether a watched unit still lives: the watch list loses, from its newest end, every entry that died or
// expired, up to the newest living one.
bool any_watch_reached(battle_state_t& state);
std::shared_ptr<unit::unit_t> member_by_id(const battle_state_t& state, int32_t row_id, bool living_only);
// The registered units in order, without those with passive 131.
std::vector<std::shared_ptr<unit::unit_t>> targetable_members(battle_state_t& state, bool living_only);
// The first living member, else the living player, else none.
std::shared_ptr<unit::unit_t> leader(battle_state_t& state);
// The order key of a unit: {-1, 0} for the player, {2147483647, 0} without a key or a player-side byte.
order_key_t registry_key_of(const battle_state_t& state, const unit::unit_t& unit);
// The member before a unit (none qualifying: the player), the one after it, and the first member.
std::shared_ptr<unit::unit_t> member_before(battle_state_t& state, const unit::unit_t& unit,
                                            bool living_player, bool living_members);
std::shared_ptr<unit::unit_t> member_after(battle_state_t& state, const unit::unit_t& unit, bool living_only);
std::shared_ptr<unit::unit_t> first_member(battle_state_t& state, bool living_only);

// Whether a valet of the btUnit id can be called: none of it on the floor, a player and the row.
struct valet_call_check_t {
    int32_t code = 0;
    std::shared_ptr<unit::player_unit_t> player;
    std::optional<info::unitinf_t> row;
};
valet_call_check_t valet_call_check(const battle_state_t& state, int32_t row_id);
bool can_call_valet(const battle_state_t& state, int32_t row_id);
// The cell a called valet takes: among the first ring of the spiral from the origin (turned toward the
// direction) the enterable cell nearest the goal by Chebyshev distance, the first on ties; failing that the
// first enterable cell further out.
std::optional<stratum::grid_point> valet_call_cell(battle_state_t& state, const info::unitinf_t& row,
                                                   stratum::grid_point origin, int32_t direction,
                                                   stratum::grid_point goal);

} // namespace quillon::battle::logic
