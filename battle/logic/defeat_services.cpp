#include "battle/logic/defeat_services.h"

#include "battle/logic/actions/condition_actions.h"
#include "battle/logic/btFloorRewards.h"
#include "battle/logic/dp_gauge.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/floor_states.h"
#include "battle/logic/level_presenter.h"
#include "battle/logic/presence_orders.h"
#include "battle/logic/unit_presenters.h"
#include "battle/logic/view_presenters.h"
#include "battle/state/battle_state.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/npc_unit_t.h"
#include "data/MasterTables.h"
#include "qlib/HookRegistry.h"
#include "scene/driver.h"

#include <climits>
#include <optional>

namespace quillon::battle::logic {

namespace {

// The presenters the bridge builds itself are installed from the start.
defeat_services_t default_services() {
    defeat_services_t services;
    services.level_in_action = [](act::action_t& action, const unit::unit_t& unit, const unit::unit_t&,
                                  const info::level_result_t& result, int32_t level_before, bool first,
                                  const placement_cell_t* cell) {
        present_level(action, unit, result, level_before, first, cell);
    };
    services.level_orders = [](order_list_t& orders, const unit::unit_t& unit, const unit::unit_t&,
                               const info::level_result_t& result, int32_t level_before, bool first,
                               subject_slot_t& subject) {
        present_level_orders(orders, unit, result, subject, level_before, first);
    };
    services.show_dark = [](battle_state_t& state, order_list_t& orders, subject_slot_t& subject, bool flag) {
        show_dark(state, orders, subject, flag);
    };
    services.show_dark_in_action = show_dark_suborder;
    install_dp_presenters(services);
    services.release_hug = [](order_list_t& orders, unit::unit_t& unit, subject_slot_t& subject) {
        release_hug_orders(orders, unit, subject);
    };
    services.release_hug_in_action = release_hug_in_action;
    // A unit the presence rule hid shows again at once (the rule's forced show); others only lose the mark.
    services.show_npc = [](order_list_t& orders, unit::unit_t& unit, subject_slot_t&, bool first) {
        if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit); npc && npc->tracked) {
            presence_act_orders_t list(orders);
            npc->emit_show(list, first, nullptr);
        }
    };
    services.show_npc_in_action = [](act::action_t& action, unit::unit_t& unit, bool first) {
        if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit); npc && npc->tracked) {
            presence_suborders_t builder(action);
            npc->emit_show_in_action(builder, first);
        }
    };
    return services;
}

} // namespace

defeat_services_t& defeat_services() {
    static defeat_services_t services = default_services();
    return services;
}
QUILLON_HOOK("battle", "defeat_services.level_in_action", defeat_services().level_in_action,
             defeat_services().level_in_action = default_services().level_in_action);
QUILLON_HOOK("battle", "defeat_services.level_orders", defeat_services().level_orders,
             defeat_services().level_orders = default_services().level_orders);
QUILLON_HOOK("battle", "defeat_services.dp_in_action", defeat_services().dp_in_action,
             defeat_services().dp_in_action = default_services().dp_in_action);
QUILLON_HOOK("battle", "defeat_services.dp_orders", defeat_services().dp_orders,
             defeat_services().dp_orders = default_services().dp_orders);
QUILLON_HOOK("battle", "defeat_services.show_dark", defeat_services().show_dark,
             defeat_services().show_dark = default_services().show_dark);
QUILLON_HOOK("battle", "defeat_services.show_dark_in_action", defeat_services().show_dark_in_action,
             defeat_services().show_dark_in_action = default_services().show_dark_in_action);
QUILLON_HOOK("battle", "defeat_services.release_hug", defeat_services().release_hug,
             defeat_services().release_hug = default_services().release_hug);
QUILLON_HOOK("battle", "defeat_services.release_hug_in_action", defeat_services().release_hug_in_action,
             defeat_services().release_hug_in_action = default_services().release_hug_in_action);
QUILLON_HOOK("battle", "defeat_services.show_npc", defeat_services().show_npc,
             defeat_services().show_npc = default_services().show_npc);
QUILLON_HOOK("battle", "defeat_services.show_npc_in_action", defeat_services().show_npc_in_action,
             defeat_services().show_npc_in_action = default_services().show_npc_in_action);

void reset_defeat_services() {
    defeat_services() = default_services();
}

void present_sinking(battle_state_t& state, const std::shared_ptr<driver::has_push_t>& command,
                     unit::litem_t& item, double seconds) {
    present_sinking(state, std::dynamic_pointer_cast<driver::node_t>(command), item, nullptr, seconds);
}

condition_resolution_t defeat_condition_resolution(const std::shared_ptr<unit::unit_t>& unit,
                                                   const uint8_t* passive) {
    condition_resolution_t out;
    if (!unit || !passive)
        return out;
    const int32_t id = info::passiveinf_t(passive).i32(20);
    const std::optional<info::conditioninf_t> row = info::condition_row(id);
    if (!row)
        return out;
    const fighter_t target(unit);
    if (!can_receive_condition(target, row->data(), nullptr))
        return out;
    out.ids = add_condition_to_unit(*unit, row->data(), 0, INT32_MIN, 0, nullptr).before;
    out.given = unit->has_condition(id);
    return out;
}

} // namespace quillon::battle::logic
