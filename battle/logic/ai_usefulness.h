// Whether an effect is worth using: the answer codes and the per-unit answer cache of the usefulness tests,
// the evaluation of direction groups and of one target, the test of each effect kind (the effects' usage
// rules), and the usage conditions of the "usage-rate" parameter sets (effect kind 65).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace quillon::battle {
class battle_state_t;
namespace unit {
class unit_t;
}
} // namespace quillon::battle

namespace quillon::battle::logic {

// Answers of a usefulness test.
enum usefulness_answer_t : int32_t { use_it = 0, objection = 1, no_use = 2, not_judged = 3 };

// (acting unit, candidate, effect record, group verdict) -> answer. The verdict is 0 while nobody of the
// group was judged, 1 when its first judged candidate answered use, 2 otherwise.
using usefulness_test_t = std::function<int32_t(unit::unit_t& actor, unit::unit_t* candidate,
                                                const uint8_t* record, int32_t verdict)>;
// A unit's answer for one effect record, kept while a skill is evaluated.
using usefulness_cache_t = std::map<const unit::unit_t*, int32_t>;

struct direction_group_t {
    int32_t direction = 0;
    int32_t uses = 0;
    std::vector<std::shared_ptr<unit::unit_t>> candidates;
};
struct target_entry_t {
    std::shared_ptr<unit::unit_t> unit;
    bool marked = false;
};

// 3 for an empty candidate or one the record's target mask refuses (not cached); the cached answer; else the
// test's answer, cached.
int32_t cached_usefulness(unit::unit_t& actor, const std::shared_ptr<unit::unit_t>& candidate,
                          const uint8_t* record, usefulness_cache_t& cache, const usefulness_test_t& test,
                          int32_t verdict);
// Judges every group with the actor facing its direction: uses raise the group's count, objections put the
// direction into the set; whether somebody was judged. The facing is restored.
bool evaluate_direction_groups(unit::unit_t& actor, std::vector<direction_group_t>& groups,
                               const uint8_t* record, usefulness_cache_t& cache,
                               const usefulness_test_t& test, std::set<int32_t>* objections,
                               bool player_first);
// Judges one target: a use marks it, an objection puts the actor's facing into the set; false when not
// judged.
bool evaluate_single_target(unit::unit_t& actor, target_entry_t& entry, const uint8_t* record,
                            usefulness_cache_t& cache, const usefulness_test_t& test,
                            std::set<int32_t>* objections);

// The usage conditions of the record's "usage-rate" set: 0 use it, 1 not now.
int32_t test_usage_condition(unit::unit_t& actor, unit::unit_t* candidate, const uint8_t* record,
                             int32_t verdict);
// The living units of the actor's side (the actor included); 0 for a unit of neither side.
uint32_t count_living_side_units(const unit::unit_t& actor, battle_state_t& state);

// The usefulness test of an effect kind: the usage conditions for kind 65, the effect's own usage rule for
// the other kinds that have one (a rule answers 3, not judged, for an empty candidate); an empty function
// for a kind without either.
usefulness_test_t usefulness_test_of(int32_t kind);
bool has_usefulness_test(int32_t kind);
// Whether the dispatch judges the record at all (byte 85 bit 4 set, byte 86 bit 5 clear, a test for its
// kind).
bool judged_record(const uint8_t* record);

// The effect rows of a skill as the engine runs them: its attack records (id with bit 23) and its use row.
std::vector<const uint8_t*> skill_effect_rows(const uint8_t* use_row);

} // namespace quillon::battle::logic
