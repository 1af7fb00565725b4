// The target rules of the non-player action attempt: what a forced use cannot aim at, the nearest targets,
// the units the skill spares (the player, passive-121 kinds, the acting unit), the self use of passive 99,
// linked units, full-life units of a healing use, units immune to every condition the use inflicts, the
// passive-116 and -130 conditions and the reach pruning; with the acceptance and reach tests of a candidate
// unit.
#pragma once

#include "battle/logic/npc_decision.h"
#include "battle/logic/target_resolution.h"
#include "qlib/Xorshift.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace quillon::battle::unit {
class complete_resist_passives_t;
}

namespace quillon::battle::logic {

class warpable_t;

// What the rules of one candidate skill know of the attempt.
struct ai_rule_context_t {
    ai_rule_context_t(unit::unit_t& actor, const uint8_t* skill, unit::unit_t* reference, bool forced,
                      const warpable_t* warp, Xorshift::xorshift_t<64>* copy_a);

    unit::unit_t& actor;
    const uint8_t* skill; // the skill's first row
    unit::unit_t* reference;
    bool confused;
    bool forced;
    bool apply_121;
    const warpable_t* warp;
    perception_t perception;
    Xorshift::xorshift_t<64>* copy_a;
    // Whether the actor has a kind-116 / kind-130 row naming the skill.
    bool has_116 = false;
    bool has_130 = false;
    // 0 until asked, then +1 or -1 (kept for the attempt).
    int32_t reach_by_width_cache = 0;
};

bool accepts_target(const ai_rule_context_t& c, const unit::unit_t& candidate);
bool reaches_target(const ai_rule_context_t& c, const unit::unit_t& candidate);
bool spared_by_passive_121(const ai_rule_context_t& c, const unit::unit_t& candidate);
bool is_healing_use(const ai_rule_context_t& c);
bool reach_by_width(ai_rule_context_t& c);

// The conditions a use inflicts (the kind-4 rows of the skill that take part in the judgement) and the
// acting unit's family table that knows which kinds resist them completely. Both stay empty unless the actor
// judges by data (its row's byte 69 bit 6 clear), the skill is of AI class B alone (byte 84 bit 5 without
// bit 7) and the use is neither forced nor confused; the set stays empty too unless the skill's own kind
// is 4.
struct inflicted_conditions_t {
    std::set<int32_t> ids;
    std::shared_ptr<unit::complete_resist_passives_t> table;
};
inflicted_conditions_t inflicted_conditions(const ai_rule_context_t& c);

// Whether a kind-116 or kind-130 row of the actor naming the skill matches the unit (a row matches when the
// unit lacks its condition with switch 0, has it otherwise).
bool passive_row_matches(const uint8_t* row, int32_t skill_id, const unit::unit_t& unit);
bool has_rows_naming(const unit::unit_t& actor, int32_t kind, int32_t skill_id);

// Removes the cells of the area and the empty entries and the entries of the unit from every record.
void remove_unit_from_records(std::vector<target_area_t>& records, int32_t unit_id,
                              const stratum::grid_rect& area);

// Runs the rules in their order over the records of one direction.
void apply_target_rules(ai_rule_context_t& c, int32_t direction, std::vector<target_area_t>& records);

} // namespace quillon::battle::logic
