// The decision makers' pieces over skill candidates and units: the candidate filters and finders, the target
// order, the registry passes that look for nearby units, and the per-unit dispatch of the non-player phase.
#pragma once

#include "battle/stratum/grid.h"
#include "battle/unit/unit_t.h"

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace quillon::battle {
class battle_state_t;
}

namespace quillon::battle::logic {

struct margin_request_t;

using candidate_list_t = std::vector<unit::attack_candidate_t>;

// The skill id of a candidate's use record (0 without one).
int32_t candidate_skill_id(const unit::attack_candidate_t& candidate);

// ---- filters (keeping the order of what remains) ----

// Keeps candidates whose row marks them (byte 84 bit 7 or byte 80 bit 6).
void keep_flagged_skills(candidate_list_t& candidates);
// Drops candidates without a use record and those whose skill has an attack record of type 2.
void drop_attack_skills(candidate_list_t& candidates);
// Keeps candidates with a use record whose skill has a row.
void keep_known_skills(candidate_list_t& candidates);
void drop_skill_id(candidate_list_t& candidates, int32_t skill_id);

// ---- finders (the first match, or null) ----

// A skill whose base skill (0x22FFFFFF: the unit's normal attack) is not the plain attack 0x22000001.
const unit::attack_candidate_t* find_special_skill(const candidate_list_t& candidates, unit::unit_t& unit);
const unit::attack_candidate_t* find_skill_b78(const candidate_list_t& candidates);
const unit::attack_candidate_t* find_use_by_id(const candidate_list_t& candidates, int32_t skill_id);
const unit::attack_candidate_t* find_skill_b84_5_attack(const candidate_list_t& candidates);
const unit::attack_candidate_t* find_skill_b84_4(const candidate_list_t& candidates);
const unit::attack_candidate_t* find_skill_b84_5(const candidate_list_t& candidates);
const unit::attack_candidate_t* find_skill_b84_5_marked(const candidate_list_t& candidates);

// ---- partitions (the order is not kept) ----

// Strong skills first (use weight of 100 or more, a row, byte 84 bit 7 clear); the first one after them.
candidate_list_t::iterator front_strong_skills(candidate_list_t& candidates);
// Values equal to `word` first; the first one after them.
std::vector<uint32_t>::iterator front_value(std::vector<uint32_t>& values, uint32_t word);

// ---- target order ----

struct target_context_t {
    std::function<bool(const unit::unit_t&)> test;
    stratum::float_point point{0.0f, 0.0f};
    int32_t direction = -1;
    stratum::grid_rect area{};
};
// The best candidate: passing the test, then facing the context direction from the context point, then
// nearer the context area; the earlier one on a tie. Null for an empty list.
unit::unit_t* better_target(const std::vector<unit::unit_t*>& candidates, const target_context_t& context);

// ---- registry passes ----

// Units whose area origin is within 4 steps of the reference area, in its room (the room of the reference
// area, or `room` when given), with a normal attack record: (the record, the unit).
void nearby_threats(battle_state_t& system, const stratum::grid_rect& reference, const int32_t* room,
                    std::vector<std::pair<const unit::normal_attack_t*, unit::unit_t*>>& out);
void unit_centres(battle_state_t& system, std::vector<stratum::float_point>& out);
// A registered unit, not skipped and not hidden, whose area overlaps the asking unit's widened by the margin.
bool anyone_near(battle_state_t& system, const unit::unit_t& asking, int32_t margin);
// A registered unit, not skipped and not hidden, in reach of the asking unit's action.
bool anyone_in_reach(battle_state_t& system, const unit::unit_t& asking, int32_t room_index,
                     const margin_request_t& request);

// ---- a unit's cell ----

// The cell index of a unit's area origin, -1 off the floor.
int32_t unit_cell_index(const unit::unit_t& unit);

} // namespace quillon::battle::logic
