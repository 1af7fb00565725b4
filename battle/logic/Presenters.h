// The presentation bridge's callback records and presenters: how battle logic reports a defeat's rewards,
// level changes, drops and conditions, and the subject rule every state-changing order is filled by. The
// presenters turn the reports into act orders (outside an action) or suborders of the act action.
#pragma once

#include "data/MasterQueries.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillon::driver {
class has_push_t;
}
namespace quillon::info {
class conditioninf_t;
}

namespace quillon::battle {
class battle_state_t;
class system_t;
namespace unit {
class unit_t;
class litem_t;
} // namespace unit
namespace act {
class order_t;
class action_t;
} // namespace act

namespace logic {

// An order vector of the act sequencer.
using order_list_t = std::vector<std::shared_ptr<act::order_t>>;
// The subject slot: the acting unit or null; it decides how orders made outside an action chain.
using subject_slot_t = const unit::unit_t*;

// The subjects of a state-changing order: a unit alone is the single subject with chaining flags (0, 1); a
// unit with a partner gives single subject 0, the list {unit, partner} and chaining flags (0, 0).
struct subjects_t {
    int32_t single = 0;
    std::vector<int32_t> list;
    uint8_t follow_last = 0;
    uint8_t fresh_wait = 1;

    static subjects_t of(int32_t unit_id, int32_t partner_id = 0) {
        if (partner_id == 0)
            return {unit_id, {}, 0, 1};
        return {0, {unit_id, partner_id}, 0, 0};
    }
};

// What a defeat reports, in the order the defeat processing receives the members. Every member is filled.
struct defeat_callbacks_t {
    std::function<void(const unit::unit_t& receiver, const unit::unit_t& defeated, int32_t amount)> on_exp;
    std::function<void(int32_t race, const unit::unit_t& defeated, int32_t amount)> on_youriki;
    std::function<void(const unit::unit_t& defeated, int32_t amount)> on_pool;
    std::function<void(int32_t amount)> on_dp;
    std::function<void(const unit::unit_t& unit, const unit::unit_t& defeated,
                       const info::level_result_t& result, int32_t level_before, bool first)>
        on_level;
    std::function<void(const unit::unit_t& defeated, const std::shared_ptr<unit::litem_t>& item,
                       const std::shared_ptr<driver::has_push_t>& push, std::shared_ptr<void>&& token)>
        on_item_drop;
    std::function<void(const unit::unit_t& defeated, const unit::unit_t& unit,
                       const std::vector<const info::conditioninf_t*>& conditions,
                       const std::vector<int32_t>& result_ids, const std::vector<int32_t>& current_ids)>
        on_conditions;
    std::function<void()> on_dark_end;
};

// The execution engine's reward step: the same meanings as in defeat_callbacks_t.
struct reward_callbacks_t {
    std::function<void(const unit::unit_t& receiver, const unit::unit_t& defeated, int32_t amount)> on_exp;
    std::function<void(const unit::unit_t& unit, const unit::unit_t& defeated,
                       const info::level_result_t& result, int32_t level_before, bool first)>
        on_level;
    std::function<void(int32_t race, const unit::unit_t& defeated, int32_t amount)> on_youriki;
    std::function<void(const unit::unit_t& defeated, int32_t amount)> on_pool;
};

// A placement cell of the engine: x and y are its second and third words.
struct placement_cell_t {
    int32_t kind = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// Presenters (the bridge's unit presenters define them).
// A defeat inside an action: fills the in-action callbacks and runs the defeat processing.
void present_defeat_in_action(act::action_t& action, unit::unit_t& acting, unit::unit_t& defeated,
                              const uint8_t* record, int32_t defeat_kind, const placement_cell_t* cell);
// A defeat outside an action, then the removal order of the defeated unit.
void present_unit_removal(order_list_t& orders, unit::unit_t* cause, unit::unit_t& defeated,
                          int32_t defeat_kind, subject_slot_t& subject, int32_t removal_style,
                          bool keep_on_floor);
// The engine's reward step for one defeated unit.
void present_action_rewards(act::action_t& action, unit::unit_t& acting, unit::unit_t& defeated,
                            int32_t defeat_kind);

// Shows a change of a unit's condition list in an act record (kinds -1, 0 and 5): the ids before and after
// and the ids added, through the unit's presenters inside an action.
void present_condition_change(act::action_t& action, unit::unit_t& unit, const std::vector<int32_t>& before,
                              const std::vector<int32_t>& after, const std::vector<int32_t>& added,
                              int32_t kind);
// What a test shows in place of the presenters above; none puts them back.
using condition_change_presenter_t =
    std::function<void(act::action_t& action, unit::unit_t& unit, const std::vector<int32_t>& before,
                       const std::vector<int32_t>& after, const std::vector<int32_t>& added, int32_t kind)>;
void set_condition_change_presenter_for_testing(condition_change_presenter_t presenter);

// The presentation callbacks a unit's changes are shown through outside an action (the bridge's own record).
struct unit_presenters_t;
// Binds a change of a unit's condition list (ids before and after) to its presentation callbacks (none: the
// plain set), which add their orders to the vector.
void bind_unit_presenters(order_list_t& orders, unit::unit_t& unit, const std::vector<int32_t>& before,
                          const std::vector<int32_t>& after, unit_presenters_t* presenters);
// What a test binds in place of the callbacks above; none puts them back.
using unit_presenter_binder_t =
    std::function<void(order_list_t& orders, unit::unit_t& unit, const std::vector<int32_t>& before,
                       const std::vector<int32_t>& after, unit_presenters_t* presenters)>;
void set_unit_presenter_binder_for_testing(unit_presenter_binder_t binder);

} // namespace logic
} // namespace quillon::battle
