// The presenters and battle services the defeat presentation reaches through one record of hooks: the level,
// condition and DP presenters, the settling of a dropped item, the scaled amounts of the configuration, the
// darkness presenters, the hug release and the show orders of a non-player unit. Whoever builds a service
// installs it here; until then each hook answers its default (nothing is shown, amounts are 0). The level,
// DP and hug-release presenters are installed from the start.
#pragma once

#include "battle/logic/Presenters.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillon::battle::logic {

// What applying a condition to a unit reported.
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
    // A defeated unit's passives gave conditions to a unit.
    std::function<void(act::action_t& action, const unit::unit_t& defeated, const unit::unit_t& unit,
                       std::vector<const info::conditioninf_t*> conditions,
                       const std::vector<int32_t>& result_ids, const std::vector<int32_t>& current_ids)>
        conditions_in_action;
    std::function<void(order_list_t& orders, const unit::unit_t& defeated, const unit::unit_t& unit,
                       std::vector<const info::conditioninf_t*> conditions,
                       const std::vector<int32_t>& result_ids, const std::vector<int32_t>& current_ids)>
        conditions_orders;
    // The player gained DP: added to the gauge and shown in the action, or as orders for the player.
    std::function<void(act::action_t& action, int32_t amount)> dp_in_action;
    std::function<void(order_list_t& orders, unit::unit_t& player, int32_t amount)> dp_orders;
    // A dropped item's actor settles over `seconds`.
    std::function<void(system_t& system, unit::litem_t& item, double seconds)> sinking;
    // The configuration amount `id` scaled for the battle (0 while nobody installed the scaling).
    std::function<int32_t(system_t& system, int32_t id)> config_amount;
    // The floor's darkness ends when no unit holds passive 131 any more: as an order, or in an action.
    std::function<void(system_t& system, order_list_t& orders, subject_slot_t& subject, bool flag)> show_dark;
    std::function<void(system_t& system, act::action_t& action)> show_dark_in_action;
    // Releases the hug condition 0x24000007 of a unit: as orders, or in an action.
    std::function<void(order_list_t& orders, unit::unit_t& unit, subject_slot_t& subject)> release_hug;
    std::function<void(act::action_t& action, unit::unit_t& unit)> release_hug_in_action;
    // The orders (or suborders) that show a non-player unit again.
    std::function<void(order_list_t& orders, unit::unit_t& unit, subject_slot_t& subject, bool first)>
        show_npc;
    std::function<void(act::action_t& action, unit::unit_t& unit, bool first)> show_npc_in_action;
    // The condition a passive row names, applied to a unit: whether it was given, and the ids reported.
    std::function<condition_resolution_t(system_t& system, unit::unit_t& unit, const uint8_t* passive)>
        resolve_condition;
};

// The installed hooks (one record, window thread only).
defeat_services_t& defeat_services();
// Every hook back to its start (tests).
void reset_defeat_services();

// The hooks' answers: each calls the installed hook, or does its default.
int32_t config_amount(system_t& system, int32_t id);
void present_sinking(system_t& system, unit::litem_t& item, double seconds);
condition_resolution_t defeat_condition_resolution(system_t& system, unit::unit_t& unit,
                                                   const uint8_t* passive);

} // namespace quillon::battle::logic
