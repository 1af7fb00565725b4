#include "battle/logic/move_follow_up.h"

#include "battle/act/state_orders.h"
#include "battle/logic/btFloor.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/controllers.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/unit_t.h"

#include <utility>

namespace quillon::battle::logic {

namespace {

constexpr int32_t tile_row = 1014;

// The floor's definition lets the passive work on every cell (bit 1 of its second byte).
bool active_everywhere(battle_state_t& state) {
    const std::optional<info::floorinf_t> row = state.floor_row();
    return row && (floor_terrain(*row)[1] & 0x02) != 0;
}

} // namespace

void record_move_history(log_t& controller, int32_t old_cell, int32_t new_cell, uint32_t count) {
    if (controller.mark_a == int32_t(count)) {
        controller.mark_a = -1;
        controller.mark_b = count;
        controller.recent.clear();
    } else {
        push_recent(controller.recent, old_cell, footprint_capacity);
    }
    push_recent(controller.recent, new_cell, footprint_capacity);
    controller.turn_flag = true;
}

uint32_t player_action_count(const battle_state_t& state) {
    return state.turn.element[5];
}

uint32_t npc_action_count(const battle_state_t& state) {
    return state.turn.element[6];
}

void remember_entrance(ai_t& controller, int32_t cell) {
    push_recent(controller.remembered_cells, cell, route_capacity);
}

std::shared_ptr<unit::unit_t> current_target(unit::unit_t& unit) {
    const auto* npc = dynamic_cast<const unit::npc_unit_t*>(&unit);
    if (!npc || !npc->ai)
        return nullptr;
    std::shared_ptr<unit::unit_t> target = npc->ai->chase_target.lock();
    return target && target->alive() ? target : nullptr;
}

tile_passive_t tile_passive_state(unit::unit_t& unit, log_t& controller, bool has_79) {
    int32_t state = -1;
    if (has_79 && unit.state) {
        if (active_everywhere(*unit.state)) {
            state = 1;
        } else {
            unit.state->lowers.refresh_index();
            const bool on_tile = unit.state->lowers.objects_at(
                unit.area, [](unit::lower_t& object) { return object.row_id() == tile_row; });
            state = on_tile ? 1 : -1;
        }
    }
    if (controller.tile_state == state)
        return {state > 0, false};
    controller.tile_state = state;
    return {state > 0, true};
}

bool try_counter_passive(unit::unit_t& unit, log_t& controller, const std::function<void(bool)>& callback) {
    const bool has_79 = unit.has_passive(79);
    if (!has_79 && controller.tile_state <= 0)
        return false;
    const tile_passive_t state = tile_passive_state(unit, controller, has_79);
    if (!state.changed)
        return false;
    callback(state.active);
    return true;
}

void push_change_aura(order_list_t& orders, const unit::unit_t& unit, bool on, bool waited) {
    auto order = std::make_shared<act::change_aura_t>();
    order->unit = unit.id;
    order->target = unit.id;
    order->chain = waited;
    order->wait_actor = !waited;
    const std::pair<float, float> scale = unit.passive_119_scale();
    order->aura = {2, scale.first, scale.second};
    order->on = on;
    orders.push_back(std::move(order));
}

} // namespace quillon::battle::logic
