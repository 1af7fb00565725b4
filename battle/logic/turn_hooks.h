// The small routines the deciders, the non-player phase and the player's turn end share: where a warping
// unit reappears, the queries over the registered units, cell helpers, the countdown of reserved effects,
// item identification, the player's turn-end hooks, the AI's subjects hook and the non-player removal steps.
#pragma once

#include "battle/logic/Presenters.h"
#include "battle/stratum/grid.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace quillon::data {
struct item_t;
template <int N> class reserve_t;
} // namespace quillon::data

namespace quillon::battle::act {
class subject_t;
class suborder_t;
} // namespace quillon::battle::act

namespace quillon::battle::logic {

class ai_t;
struct margin_request_t;

// ---- warp candidates ----

// Where a warping unit stands (its area origin and facing) and where it shall appear; an unknown target cell
// is (0x80000000, 0x80000000).
struct warp_edges_t {
    stratum::grid_point current{0, 0};
    int32_t current_dir = 0;
    stratum::grid_point target{0, 0};
    int32_t target_dir = 0;
};
// Toward an anchor unit: its remembered position and facing (the "dung2" record's map of unit ids), else its
// area origin and facing.
warp_edges_t warp_edges_to_anchor(const unit::unit_t& anchor, const unit::unit_t& warping);
// Toward the player: the position and facing the "dung2" record remembers for the player.
warp_edges_t warp_edges_to_player(const unit::unit_t& warping);
// The cell of an index, or (0x80000000, 0x80000000) for an index at or past the floor's cell count.
stratum::grid_point decode_cell_index(uint32_t index);

// ---- registry queries (walks of the registered units) ----

// Units of the registry in reach of the asking unit's action, by their cell-link distance from a reference
// point; units whose skip flag is set or that are hidden are left out.
void units_by_reach(battle_state_t& system, const unit::unit_t& asking, stratum::grid_point reference,
                    int32_t room_index, const margin_request_t& request,
                    std::multimap<int32_t, unit::unit_t*>& out);
void for_each_unit(battle_state_t& system, const std::function<void(unit::unit_t&)>& visit);
// The units registered before `unit` on its area origin; true when `unit` was reached.
bool same_cell_units_before(battle_state_t& system, const unit::unit_t& unit,
                            std::vector<unit::unit_t*>& out);
bool any_unit(battle_state_t& system, const std::function<bool(unit::unit_t&)>& predicate);
// Another unit the asking unit may target as a threat (kind 2) within its normal attack's cells.
bool threat_in_range(battle_state_t& system, unit::unit_t& asking);
// Each callback with its reference unit and every registered unit other than that reference.
using pair_visit_t = std::function<void(unit::unit_t& reference, unit::unit_t& unit)>;
void pairwise_visit(battle_state_t& system, unit::unit_t& first, const pair_visit_t& first_visit,
                    unit::unit_t& second, const pair_visit_t& second_visit);
// The non-player phase's status routine for every registered unit.
void status_step_all(battle_state_t& system, const std::function<void(unit::unit_t&)>& status);
// The first unit of the unit map, other than `asking`, whose area overlaps `area` and that blocks movement.
// An ally carrying ally bit 0x02 with no hug that the asking ally may pass (`may_pass`, the swap test of the
// two) is skipped. Null when none blocks.
unit::unit_t*
blocking_unit_in_area(battle_state_t& system, const unit::unit_t& asking, const stratum::grid_rect& area,
                      const std::function<bool(const unit::unit_t& asking, unit::unit_t& other)>& may_pass);
// The ids of the registered units living (life 1.0 or more) as an action starts.
void living_unit_ids(battle_state_t& system, std::vector<int32_t>& out);

// ---- cells ----

// The cell lies in the area widened by one cell on every side.
bool cell_near_area(const stratum::grid_rect& area, stratum::grid_point cell);
// |dx| <= 1 and |dy| <= 1 (a cell is adjacent to itself).
bool cells_adjacent(stratum::grid_point a, stratum::grid_point b);
// The cells of a list of indexes, in list order.
std::vector<stratum::grid_point> cells_of_indexes(const std::vector<int32_t>& indexes);

// ---- reserved effects ----

// Once per turn end: every pending reservation counts down by 2 (by 1 when its owner is on the floor and its
// passives of kinds 27 and 28 yield a value); at 0 or less `run` runs it and it is removed. Entries without
// a reservation are removed at once.
void count_down_reservations(battle_state_t& system,
                             const std::function<void(data::reserve_t<0>& reservation)>& run);

// ---- identification ----

// Whether an item needs identification: an id, and unidentified without the identified flag, or neither
// flag on a row that is not known by default.
bool needs_identification(const data::item_t& item);
// Floor items that need identification and that `accept` takes become identified and are reported (through
// `report`, or as footer suborders of an action or of a suborder list); the items the enemies carry are then
// identified the same way without a report.
using identify_predicate_t = std::function<bool(int32_t item_id)>;
void identify_items(battle_state_t& system, const identify_predicate_t& accept,
                    const std::function<void(unit::litem_t& object, data::item_t& item)>& report);
void identify_items(battle_state_t& system, const identify_predicate_t& accept, act::action_t& action);
void identify_items(battle_state_t& system, const identify_predicate_t& accept,
                    std::vector<std::unique_ptr<act::suborder_t>>& suborders);

// ---- the player's turn-end hooks ----

// What the non-player phase runs after the player's command: the order vector, the act action slot and the
// weapon-flick value; false: the phase goes on.
using turn_end_hook_t =
    std::function<bool(order_list_t& orders, std::shared_ptr<act::action_t>& action, int32_t& flick)>;
constexpr uint32_t wait_action_id = 0x10000082;
// The walk and the hug release share their action id.
constexpr uint32_t walk_action_id = 0x10000081;
constexpr uint32_t hug_release_action_id = walk_action_id;
// The wait: the player's last action becomes the wait and it stands still (facing, in place).
turn_end_hook_t make_wait_hook(battle_state_t& system, int32_t direction, bool run_in_place);
// The walk of a unit (the player): its last action becomes the walk, and for a direction up to 8 it takes one
// step through take_step (the confusion stagger, the side step and the walk interrupt apply). A direction
// the unit cannot step toward (a wall, a unit) only turns it where it stands.
turn_end_hook_t make_walk_hook(unit::unit_t& unit, int32_t direction);
// The hug release: the last action becomes the release, and for a direction up to 8 the player's hug ends
// toward it: the player turns to the direction (8 keeps its facing) and the hug-end order shows it standing
// on its own cell again with that facing.
turn_end_hook_t make_hug_release_hook(battle_state_t& system, int32_t direction);

// ---- the AI's subjects hook ----

// Installed by the AI's action attempt on its use: with `remember_target`, a remembered target cell that no
// subject's recorded area covers is forgotten; with `self_action`, a use whose every subject is the acting
// unit itself (or that reached nobody) notes the battle's turn as the unit's blind rest turn. Empty for a
// unit without a controller or with neither flag.
std::function<void(const std::vector<act::subject_t>& subjects)>
make_ai_subjects_hook(unit::unit_t& acting, bool remember_target, bool self_action);

// ---- the non-player removal steps ----

// A request of the non-player phase to remove a unit: its defeat kind and its precondition.
struct removal_request_t {
    int32_t defeat_kind = 0;
    std::function<bool()> precondition;
};
// Nothing without a request; else the unit's chain units are revealed and it is shown leaving.
void present_npc_leaving(order_list_t& orders, unit::unit_t& unit, subject_slot_t& subject,
                         const std::vector<removal_request_t>& requests);
// Nothing without a request or when the first request's precondition refuses; else the unit's chain units
// are revealed and it is removed as a defeat of the request's kind with no cause, kept on the floor.
void present_npc_removal(order_list_t& orders, unit::unit_t& unit, subject_slot_t& subject,
                         const std::vector<removal_request_t>& requests);

} // namespace quillon::battle::logic
