// How a unit's level change after a defeat is shown: the level-up record, the level texts with the skills the
// new level teaches, and the effect over each unit that learned one; inside an action or as orders. And how
// the conditions a fallen unit's passives gave to another unit are shown, in the same two forms.
#pragma once

#include "battle/logic/Presenters.h"
#include "battle/stratum/grid.h"
#include "qlib/basic_string.h"

#include <cstdint>
#include <map>
#include <vector>

namespace quillon::battle::logic {

// The texts of a level change (text 4 for a loss, text 3 for a gain, text 5 per learned skill) and the
// units that learned a skill with the area their effect shows on (a valet's moved onto the placement cell).
struct level_texts_t {
    std::vector<basic_string_t<char16_t>> texts;
    std::map<int32_t, stratum::grid_rect> learned;
};
level_texts_t compose_level_texts(const info::level_result_t& result, int32_t level_before,
                                  const unit::unit_t& unit, const placement_cell_t* cell);
// Inside an action: the level-up record, the texts as log lines and effect 345 per learner.
void present_level(act::action_t& action, const unit::unit_t& unit, const info::level_result_t& result,
                   int32_t level_before, bool first, const placement_cell_t* cell);
// Outside an action: the level change order, the texts as log orders and placed effects 345.
void present_level_orders(order_list_t& orders, const unit::unit_t& unit, const info::level_result_t& result,
                          subject_slot_t& subject, int32_t level_before, bool first);

// The conditions a defeated unit gave to `unit`: text 229 naming it, the message of each row (whether the
// unit holds it now, `current_ids`, and held it before, `result_ids`; both ascending) and the actor's new
// marks. Inside an action, then as orders.
void present_conditions(act::action_t& action, const unit::unit_t& unit,
                        const std::vector<const info::conditioninf_t*>& conditions,
                        const std::vector<int32_t>& result_ids, const std::vector<int32_t>& current_ids);
void present_condition_orders(order_list_t& orders, const subject_slot_t& subject, const unit::unit_t& unit,
                              const std::vector<const info::conditioninf_t*>& conditions,
                              const std::vector<int32_t>& result_ids,
                              const std::vector<int32_t>& current_ids);

} // namespace quillon::battle::logic
