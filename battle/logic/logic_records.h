// The small records the execution engine and the effect actions hand on: the unit pair and motion records,
// the dropped-thing entries, and the adoption of a summoned unit's valet record.
#pragma once

#include "battle/act/act_records.h"
#include "battle/logic/logic_helpers.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

namespace quillon::battle::unit {
class unit_t;
}

namespace quillon::battle::logic {

// ---- unit pairs (acting unit, other unit, a leading 0, a value word and a kind word) ----

weak_pair_record_t make_unit_pair(unit::unit_t& actor, unit::unit_t& other);
weak_pair_record_t make_unit_pair_with(unit::unit_t& actor, unit::unit_t& other, int32_t value, int32_t kind);
// The unit named twice.
weak_pair_record_t make_self_pair(unit::unit_t& unit, int32_t value, int32_t kind);

// ---- the motion record of an act action ----

using cell_pair_t = act::cell_pair_t;
using motion_record_t = act::motion_record_t;

// The record is handed to the act action's `motion_record` slot, which frees an earlier one.
std::unique_ptr<motion_record_t> make_motion_record(int32_t unit, float angle, cell_pair_t a, cell_pair_t b,
                                                    cell_pair_t c, const std::shared_ptr<void>& shared,
                                                    float first, float second, double span, uint8_t flag);
// The short form: the second pair is stored again as the third, and `word` takes the place of the 0.
std::unique_ptr<motion_record_t> make_motion_record(int32_t unit, float angle, cell_pair_t a, cell_pair_t b,
                                                    const std::shared_ptr<void>& shared, float first,
                                                    float second, double span, uint8_t flag, int32_t word);

// ---- dropped things ----

// One dropped thing of a kind, owned (weakly) by `owner`; no target and no value.
act::drop_entry_t make_drop_entry(int32_t kind, const std::shared_ptr<void>& owner,
                                  std::shared_ptr<void>&& object, const std::pair<int32_t, int32_t>& words);
// The same with a target and a value.
act::drop_entry_t make_drop_entry(int32_t kind, int32_t target, int32_t value,
                                  const std::shared_ptr<void>& owner, std::shared_ptr<void>&& object,
                                  const std::pair<int32_t, int32_t>& words);

// One dropped piece of equipment: the moved pair (the item and its shown object), the copied pair of words,
// the owner (weakly) and a word.
struct equip_drop_entry_t {
    std::pair<std::shared_ptr<void>, std::shared_ptr<void>> moved;
    std::pair<int32_t, int32_t> copied;
    std::weak_ptr<void> owner;
    int32_t word = 0;
};
equip_drop_entry_t make_equip_drop_entry(std::pair<std::shared_ptr<void>, std::shared_ptr<void>>&& moved,
                                         const std::pair<int32_t, int32_t>& copied,
                                         const std::shared_ptr<void>& owner, int32_t word);

// ---- summoned valets ----

// The summoner's growth a summoned unit takes over: level, best experience and experience.
struct summoner_growth_t {
    int32_t level = 1;
    int32_t best = 0;
    int32_t experience = 0;
};
// -1 when the unit row is missing or lacks data flag 0x04 of byte 73; 0 when the roster has no record of the
// id; else the record takes the growth and the answer is 1.
int32_t adopt_summoned_valet(int32_t valet_id, const summoner_growth_t& growth);

} // namespace quillon::battle::logic
