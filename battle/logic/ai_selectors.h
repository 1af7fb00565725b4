// The non-player action attempt's direction selectors (the player, the linked unit, valets, hostile units,
// any unit), the pick of one target among several candidates, the tie rule among the remaining directions,
// the final target of the chosen direction and the chooser of follow-up skills.
#pragma once

#include "battle/logic/ai_usefulness.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace quillon::battle::unit {
class unit_t;
}

namespace quillon::battle::logic {

// One valid direction of a candidate skill: the units it reaches (first occurrence order) and the unit a
// selector chose there.
struct direction_targets_t {
    int32_t direction = -1;
    std::vector<std::shared_ptr<unit::unit_t>> units;
    std::weak_ptr<unit::unit_t> chosen;
};
using direction_list_t = std::vector<direction_targets_t>;

// What the selectors judge a candidate unit by while one skill is evaluated: the switch (some effect row
// judged somebody over the directions), the skill's effect rows and their answer caches.
struct judgement_t {
    bool on = false;
    std::vector<const uint8_t*> rows;
    std::map<const uint8_t*, usefulness_cache_t> caches;
};
// Makes a judgement the one the selectors use while it lives (one skill at a time).
class judgement_scope_t {
  public:
    explicit judgement_scope_t(judgement_t& judgement);
    ~judgement_scope_t();
    judgement_scope_t(const judgement_scope_t&) = delete;
    judgement_scope_t& operator=(const judgement_scope_t&) = delete;

  private:
    judgement_t* previous_;
};
// Whether the skill's effects are of use on the unit: yes with the switch off or when no row judges it;
// otherwise only when a row found a use and none objected. A row judges by its kind's usefulness test; a
// trap-seeding row (kind 63) finds a use on every unit its target mask admits.
bool judge_target_use(unit::unit_t& actor, const std::shared_ptr<unit::unit_t>& unit);

// Each keeps, in order, the entries whose units include one of its kind and records the chosen target.
direction_list_t select_player_directions(unit::unit_t& actor, const direction_list_t& entries);
direction_list_t select_linked_directions(unit::unit_t& actor, const direction_list_t& entries);
direction_list_t select_valet_directions(unit::unit_t& actor, const direction_list_t& entries);
direction_list_t select_hostile_directions(unit::unit_t& actor, const direction_list_t& entries);
direction_list_t select_any_directions(unit::unit_t& actor, const direction_list_t& entries);
direction_list_t select_flagged_hostile_directions(unit::unit_t& actor, const direction_list_t& entries);

// One unit of the candidates for direction d (none for none): a confused or blind actor draws; otherwise
// units of another family than the actor's go first, then a valet takes the best, others draw on rng1.
std::shared_ptr<unit::unit_t> pick_target(unit::unit_t& actor, int32_t direction,
                                          const std::vector<std::shared_ptr<unit::unit_t>>& candidates);
// The candidate at (low word of rng1 after one step) mod n; rng1 advances for good.
std::shared_ptr<unit::unit_t> random_target(unit::unit_t& actor,
                                            const std::vector<std::shared_ptr<unit::unit_t>>& candidates);
// The family of a master-row kind id (ids above 299 lowered by 200, then divided by 10).
uint32_t unit_family(const unit::unit_t& unit);

// The tie rule over several remaining directions by the skill row's use id.
void break_direction_ties(const uint8_t* row, direction_list_t& entries);
// The chosen target of the committed entry once the selectors are done (see the target pick).
void settle_final_target(unit::unit_t& actor, const unit::unit_t* reference, const uint8_t* row,
                         direction_targets_t& entry);

// The follow-up skill row named by the skill's kind-50 row (a draw on rng2 between two), or null.
const uint8_t* next_follow_up(const uint8_t* skill_row, unit::unit_t& actor);

} // namespace quillon::battle::logic
