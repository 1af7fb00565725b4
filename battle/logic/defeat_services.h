// The presenters the defeat presentation reaches through one record of hooks: the level and DP presenters,
// the darkness presenters, the hug release and the show orders of a non-player unit, each installed from the
// start. The settling of a dropped item and the conditions a fallen unit gives are direct calls.
#pragma once

#include "battle/logic/Presenters.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillon::battle::logic {

// What giving a condition to a unit came to: whether the unit holds it, and the ids it held before.
struct condition_resolution_t {
    bool given = false;
    std::vector<int32_t> ids;
};

struct defeat_services_t {
    // A unit's level record changed for a defeat: inside an action (with the engine's placement cell, or
    // none) and as orders (with the subject slot).
    std::function<void(act::action_t& action, const unit::unit_t& unit, const unit::unit_t& defeated,
                       const info::level_result_t& result, int32_t level_before, bool first,
                       const placement_cell_t* cell)>
        level_in_action;
    std::function<void(order_list_t& orders, const unit::unit_t& unit, const unit::unit_t& defeated,
                       const info::level_result_t& result, int32_t level_before, bool first,
                       subject_slot_t& subject)>
        level_orders;
    // The player gained DP: added to the gauge and shown in the action, or as orders for the player.
    std::function<void(act::action_t& action, int32_t amount)> dp_in_action;
    std::function<void(order_list_t& orders, unit::unit_t& player, int32_t amount)> dp_orders;
    // The floor's darkness ends when no unit holds passive 131 any more: as an order, or in an action.
    std::function<void(battle_state_t& state, order_list_t& orders, subject_slot_t& subject, bool flag)>
        show_dark;
    std::function<void(battle_state_t& state, act::action_t& action)> show_dark_in_action;
    // Releases the hug condition 0x24000007 of a unit: as orders, or in an action.
    std::function<void(order_list_t& orders, unit::unit_t& unit, subject_slot_t& subject)> release_hug;
    std::function<void(act::action_t& action, unit::unit_t& unit)> release_hug_in_action;
    // The orders (or suborders) that show a non-player unit again.
    std::function<void(order_list_t& orders, unit::unit_t& unit, subject_slot_t& subject, bool first)>
        show_npc;
    std::function<void(act::action_t& action, unit::unit_t& unit, bool first)> show_npc_in_action;
};

// The installed hooks (one record, window thread only).
defeat_services_t& defeat_services();
// Every hook back to its start (tests).
void reset_defeat_services();

// A dropped item's actor, shown by `command`, settles `seconds` after it stands raised (nothing without
// a command).
void present_sinking(battle_state_t& state, const std::shared_ptr<driver::has_push_t>& command,
                     unit::litem_t& item, double seconds);
// The condition the passive row names (its word at byte 20), given to a living unit that can receive it:
// whether the unit holds it afterwards, and the ids it held before (ascending).
condition_resolution_t defeat_condition_resolution(const std::shared_ptr<unit::unit_t>& unit,
                                                   const uint8_t* passive);

} // namespace quillon::battle::logic
