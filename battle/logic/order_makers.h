// The shared makers through which the battle logic fills act orders and suborders: the subject rule of the
// state-changing orders, log orders and log-line pushers, discards, scopes, footers and actor conditions, the
// level change and placed effects, the all-units condition refresh, the flush of a unit's pending view
// changes, and the registry passes that flash units or look for reference units.
#pragma once

#include "battle/logic/Presenters.h"
#include "battle/stratum/grid.h"
#include "qlib/basic_string.h"

#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <vector>

namespace quillon::battle {
class battle_state_t;
}
namespace quillon::battle::act {
class toppable_t;
}
namespace quillon::battle::unit {
class npc_unit_t;
}

namespace quillon::battle::logic {

// The subject rule: without a partner the unit alone with chaining flags (0, 1); with one the list (unit,
// partner) with (0, 0).
void apply_subject_rule(act::toppable_t& order, int32_t unit_id, int32_t partner_id);
// The partner a subject slot names (0 for none).
int32_t partner_of(const subject_slot_t& subject);

// ---- log orders and lines ----

using text_t = basic_string_t<char16_t>;
// A log order of a unit with the subject rule (the slot's unit as the partner).
std::shared_ptr<act::order_t> make_log_order(const unit::unit_t& unit, const subject_slot_t& subject,
                                             const text_t& text);
// A log order without subjects, chaining flags (0, 0).
std::shared_ptr<act::order_t> make_free_log(const text_t& text);
// A log order of the unit alone, chaining flags (0, 0).
std::shared_ptr<act::order_t> make_unit_log(const unit::unit_t& unit, const text_t& text);
// A log order without subjects and chaining flags (0, 1).
std::shared_ptr<act::order_t> make_plain_log(const text_t& text);
// A log line of the action at anchor 3, 4 or 8 (the other anchors are the effect actions' own).
void push_show_log8(act::action_t& action, text_t text);
void push_show_log4(act::action_t& action, text_t text);
void push_show_log3(act::action_t& action, text_t text);
// The action lets go of a handle at anchor 7.
void push_discard_object7(act::action_t& action, std::shared_ptr<void> handle);

// ---- state orders ----

std::shared_ptr<act::order_t> make_footer(const unit::unit_t& unit, int32_t partner_id, const text_t& footer);
std::shared_ptr<act::order_t> make_actor_condition(const unit::unit_t& unit, int32_t partner_id,
                                                   std::vector<int32_t> conditions);
// A scope order of a unit: chaining flags (0, 0) and the flag byte set.
std::shared_ptr<act::order_t> make_scope(const unit::unit_t& unit, int32_t kind,
                                         std::shared_ptr<void> holder);
// Pushes a scope order: with `flag` the direct form, else chaining flags (0, 1) and the flag byte clear.
void push_scope(order_list_t& orders, const unit::unit_t& unit, int32_t kind, std::shared_ptr<void> holder,
                bool flag);
// Lets go of a handle once the unit's chain reaches it: chaining flags (0, 0); the waited form (0, 1).
std::shared_ptr<act::order_t> make_discard(const unit::unit_t& unit, std::shared_ptr<void> handle);
std::shared_ptr<act::order_t> make_waited_discard(const unit::unit_t& unit, double wait,
                                                  std::shared_ptr<void> handle);
// The level change of a unit (its area, its side bits, the pinch, the flag and the result's kind).
std::shared_ptr<act::order_t> make_change_lv(const subject_slot_t& subject, const unit::unit_t& unit,
                                             int32_t level, double life, double max_life, int32_t in_pinch,
                                             bool flag, const info::level_result_t& result);
// A one-shot effect on a unit's area (source and target alike).
std::shared_ptr<act::order_t> make_placed_singly_od(const subject_slot_t& subject, int32_t effect_id,
                                                    int32_t unit_id, const stratum::grid_rect& area);
// The all-units condition refresh: the shared field conditions are dropped, then every unit of the unit map
// pushes its kind-32 condition ids and kind-95 modifiers (no subject, chaining flags (0, 1)).
void refresh_all_unit_conditions(battle_state_t& state, order_list_t& orders);

// ---- pending view changes ----

// A unit's view changes gathered by the turn cycle or an action.
struct pending_view_t {
    struct hide_t {
        int32_t unit = 0;
        double duration = 0.0;
        std::weak_ptr<const void> holder;
    };
    std::vector<std::shared_ptr<void>> discards;
    std::map<int32_t, int32_t> markers; // the new marker set
    bool dirty = false;
    int32_t* marker_mode = nullptr;                 // the unit's current marker mode
    std::map<int32_t, int32_t>* previous = nullptr; // the unit's marker set shown last
    uint8_t flag = 0;
    std::vector<hide_t> hides;
};
// Pushes the hides, discards, marker mode and marker set that changed; `inside` chains them into an action's
// play. Without a marker mode the current mode is only reset to 0.
void flush_pending_view(order_list_t& orders, const unit::unit_t& unit, pending_view_t& view, bool inside,
                        int32_t new_mode, bool force);
// The same with the orders' single subject given by id.
void flush_pending_view_of(order_list_t& orders, int32_t unit_id, pending_view_t& view, bool inside,
                           int32_t new_mode, bool force);
void flush_pending_view(order_list_t& orders, const unit::unit_t& unit, pending_view_t& view, bool inside);
// The marker steps both flush forms share: an empty new set clears the one shown last, a forced refresh or a
// different set marks the record dirty; the set shown next, remembered as the one shown last.
void note_marker_changes(pending_view_t& view, bool force);
std::shared_ptr<std::set<int32_t>> take_marker_set(pending_view_t& view);

// ---- registry passes ----

void flash_units_in_action(battle_state_t& state, act::action_t& action);
void flash_units_as_orders(battle_state_t& state, order_list_t& orders);
// A reference unit: living and carrying the data flag or passive 134.
bool is_reference_unit(const unit::unit_t& unit);
bool reference_unit_exists(battle_state_t& state);
std::vector<std::shared_ptr<unit::npc_unit_t>> reference_units(battle_state_t& state);

} // namespace quillon::battle::logic
