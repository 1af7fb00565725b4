#include "battle/logic/presence_orders.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/logic/order_makers_effects.h"
#include "battle/unit/npc_unit_t.h"

#include <utility>
#include <vector>

namespace quillon::battle::logic {

void presence_order_list_t::hide(const unit::hide_order_t& order) {
    auto hide = std::make_shared<act::hide_t>();
    hide->unit = order.chain_unit_id;
    hide->target = order.unit_id;
    hide->holder = order.cell;
    hide->duration = order.level;
    hide->value = order.value;
    hide->option_a = order.flag;
    hide->wait_actor = order.keeps_second_flag;
    orders.push_back(std::move(hide));
}

void presence_order_list_t::show(int32_t unit_id, std::shared_ptr<int32_t> token) {
    auto show = std::make_shared<act::show_t>();
    show->unit = unit_id;
    show->target = unit_id;
    show->holder = token;
    orders.push_back(std::move(show));
}

void presence_order_list_t::waited_discard(std::shared_ptr<int32_t> token, double seconds) {
    auto discard = std::make_shared<act::waited_discard_t>();
    discard->objects.push_back(std::move(token));
    discard->delay = seconds;
    orders.push_back(std::move(discard));
}

void presence_order_list_t::discard(std::shared_ptr<int32_t> cell, int32_t chain_unit_id) {
    auto discard = std::make_shared<act::discard_t>();
    discard->unit = chain_unit_id;
    discard->objects.push_back(std::move(cell));
    orders.push_back(std::move(discard));
}

void presence_suborders_t::hides(int32_t unit_id, double level, std::weak_ptr<int32_t> cell) {
    auto hides = std::make_unique<act::hides_so<7>>();
    hides->entries.emplace_back(unit_id, level, std::move(cell));
    action.suborders.push_back(std::move(hides));
}

void presence_suborders_t::show(int32_t unit_id, std::shared_ptr<int32_t> token) {
    make_show_hide_so(action, {{unit_id, std::weak_ptr<void>(token)}}, false, false, 0);
}

void presence_suborders_t::timed_discard(std::shared_ptr<int32_t> token) {
    push_discard_object4(action, std::move(token));
}

void presence_suborders_t::discard(std::shared_ptr<int32_t> cell) {
    push_discard_object4(action, std::move(cell));
}

namespace {

// The live units of the watch list, its gone entries erased first (an update may add to the list).
std::vector<std::shared_ptr<unit::npc_unit_t>> watched_units() {
    std::vector<std::weak_ptr<unit::npc_unit_t>>& list = unit::presence_watch_list();
    std::erase_if(list, [](const std::weak_ptr<unit::npc_unit_t>& entry) { return entry.expired(); });
    std::vector<std::shared_ptr<unit::npc_unit_t>> live;
    live.reserve(list.size());
    for (const std::weak_ptr<unit::npc_unit_t>& entry : list)
        if (std::shared_ptr<unit::npc_unit_t> u = entry.lock())
            live.push_back(std::move(u));
    return live;
}

} // namespace

void update_watched_presence(unit::presence_orders_t& orders, const unit::presence_context_t* context) {
    for (const std::shared_ptr<unit::npc_unit_t>& u : watched_units())
        u->update_presence(orders, true, context);
}

void update_watched_presence_in_action(unit::presence_builder_t& builder) {
    for (const std::shared_ptr<unit::npc_unit_t>& u : watched_units())
        u->update_presence_in_action(builder);
}

} // namespace quillon::battle::logic
