#include "battle/logic/presence_orders.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/logic/order_makers_effects.h"
#include "battle/unit/npc_unit_t.h"

#include <utility>
#include <vector>

namespace quillon::battle::logic {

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

void update_watched_presence(unit::presence_orders_t& orders, bool force,
                             const unit::presence_context_t* context) {
    for (const std::shared_ptr<unit::npc_unit_t>& u : watched_units())
        u->update_presence(orders, force, context);
}

void update_watched_presence_in_action(unit::presence_builder_t& builder) {
    for (const std::shared_ptr<unit::npc_unit_t>& u : watched_units())
        u->update_presence_in_action(builder);
}

} // namespace quillon::battle::logic
