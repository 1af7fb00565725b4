// The helper passes of the effect actions: the summoning candidates of the drop tables, the reference units
// of a list, the registry passes the warp, walk and summoning actions make over the units, the cremation
// tally of the party's items and the presence update of the awake non-player units.
#pragma once

#include "battle/logic/weighted_pick.h"
#include "battle/stratum/grid.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace quillon::data {
struct item_t;
}

namespace quillon::battle {
class battle_state_t;
namespace unit {
class unit_t;
class npc_unit_t;
class presence_orders_t;
} // namespace unit
} // namespace quillon::battle

namespace quillon::battle::logic {

// Fills `table` with the unit rows a summoning at `level` may call from group `group` (values: unit row ids)
// and adds their weights to `total`: first the difficulty's drop table under the dungeon mode's bit, then the
// mode's own table for ids the first did not look at. Units of types 6 to 11 of the group only.
void summon_candidates(int32_t level, int32_t group, weighted_table_t& table, double& total);

// Keeps, in order, the living units that carry the data flag or passive 134.
void keep_reference_units(std::vector<std::shared_ptr<unit::unit_t>>& units);

// ---- registry passes (every live unit of the object registry in key order) ----

// Units with life 1.0 or more.
void collect_living_units(battle_state_t& system, std::set<std::shared_ptr<unit::unit_t>>& out);
// Each unit with a running number, raised before each insertion; a unit already there keeps its number.
void number_units(battle_state_t& system, std::map<std::shared_ptr<unit::unit_t>, int32_t>& out,
                  int32_t& number);
// Each unit with its area origin; a unit new to the map is lifted off the grid (its area becomes
// (-1, -1, size - 1, size - 1)) until a warp places it again.
void lift_units(battle_state_t& system, std::map<std::shared_ptr<unit::unit_t>, stratum::grid_point>& out);
// Each race id of the units' own rows, first met, with the unit's direction and its origin's cell index (-1
// off the floor).
void index_unit_origins(battle_state_t& system, std::map<int32_t, std::pair<int32_t, int32_t>>& out);
// Every non-player unit.
void collect_npc_units(battle_state_t& system, std::vector<std::shared_ptr<unit::npc_unit_t>>& out);
// The first living unit whose area holds the cell, or none.
std::shared_ptr<unit::unit_t> living_unit_on(battle_state_t& system, stratum::grid_point cell);
// Every unit.
void collect_units(battle_state_t& system, std::vector<unit::unit_t*>& out);

// ---- items ----

// The cremation tally of one owner: the count of its unflagged ashes items (record 0x21000062) and each such
// item with its count.
struct cremation_tally_t {
    int32_t total = 0;
    std::vector<std::pair<int32_t, const data::item_t*>> items;
    // Counts the item when it qualifies; never stops a walk (answers false).
    bool add(const data::item_t& item);
};

// ---- presence ----

// The presence update of every non-player unit the battle keeps awake; expired entries are removed.
void update_awake_presence(battle_state_t& system, unit::presence_orders_t& orders, bool force);

} // namespace quillon::battle::logic
