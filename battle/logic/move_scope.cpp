#include "battle/logic/move_scope.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/context_t.h"
#include "battle/act/state_orders.h"
#include "battle/logic/markers.h"
#include "battle/logic/move_follow_up.h"
#include "battle/logic/moved_tracker.h"
#include "battle/logic/npc_decision.h"
#include "battle/logic/presence_orders.h"
#include "battle/logic/view_presenters.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/radar.h"
#include "battle/state/battle_state.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/controllers.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/MasterRows.h"

#include <algorithm>
#include <set>
#include <utility>

namespace quillon::battle::logic {

sight_t sight_of(const unit::unit_t& unit) {
    const perception_t p = perception_of(unit);
    return {p.margin, p.blind};
}

void update_scope_and_markers(unit::unit_t& unit, int32_t cell, const sight_t& sight, bool force_a,
                              bool force_b, const scope_callback_t& on_scope,
                              const scoped_callback_t& on_scoped) {
    std::shared_ptr<pc_t> pc = unit.get_pc();
    if (!pc || !unit.state)
        return;
    battle_state_t& system = *unit.state;
    const int32_t room = cell >= 0 ? stratum::cell_link_at(stratum::cell_point(cell)) : -1;
    scoped_t scoped;
    scoped.unit = &unit;
    scoped.view.previous = &pc->shown_markers;
    scoped.view.marker_mode = &pc->marker_mode;
    // A scope of another range is let go with the view's discards.
    auto release = [&] {
        scoped.view.discards.push_back(std::move(pc->scope));
        pc->scope.reset();
    };
    if (pc->scope && *pc->scope != uint32_t(sight.range))
        release();
    if (!sight.blind && room != -1) {
        if (pc->scope) {
            release();
            update_markers_in_range(scoped.view, system, unit, sight.range, pc->marker_cells, room);
        } else if (force_a || force_b) {
            update_markers_in_range(scoped.view, system, unit, sight.range, pc->marker_cells, room);
        }
    } else {
        if (!pc->scope) {
            pc->scope = std::make_shared<uint32_t>(uint32_t(sight.range));
            on_scope(unit, sight.range, pc->scope, force_a);
        }
        update_all_markers(scoped.view, system, unit, sight.range);
    }
    if (on_scoped)
        on_scoped(std::move(scoped));
}

void push_scope_order(order_list_t& orders, const unit::unit_t& unit, int32_t range,
                      const std::shared_ptr<uint32_t>& scope) {
    auto order = std::make_shared<act::scope_t>();
    order->unit = unit.id;
    order->kind = range;
    order->holder = scope;
    order->visible = false;
    orders.push_back(std::move(order));
}

void flush_scoped(scoped_t&& scoped, order_list_t& orders, const std::vector<int32_t>& ids, bool inside,
                  int32_t mode, bool force) {
    if (!scoped.unit)
        return;
    order_list_t made;
    flush_pending_view(made, *scoped.unit, scoped.view, inside, mode, force);
    for (std::shared_ptr<act::order_t>& order : made) {
        if (auto* top = dynamic_cast<act::toppable_t*>(order.get())) {
            top->unit = 0;
            top->units.assign(ids.begin(), ids.end());
        }
        orders.push_back(std::move(order));
    }
}

void with_scope(order_list_t& orders, unit::unit_t& unit, int32_t cell, const sight_t& sight, bool force_a,
                bool force_b) {
    const std::vector<int32_t> ids{unit.id};
    update_scope_and_markers(
        unit, cell, sight, force_a, force_b,
        [&orders](unit::unit_t& u, int32_t range, const std::shared_ptr<uint32_t>& scope, bool) {
            push_scope_order(orders, u, range, scope);
        },
        [&](scoped_t&& scoped) {
            flush_scoped(std::move(scoped), orders, ids, false, sight.blind ? 1 : 2, force_a || force_b);
        });
}

void with_scope_suborders(act::action_t& action, unit::unit_t& unit, int32_t cell, const sight_t& sight,
                          bool force_a, bool force_b) {
    update_scope_and_markers(
        unit, cell, sight, force_a, force_b,
        [&action](unit::unit_t&, int32_t range, const std::shared_ptr<uint32_t>& scope, bool) {
            auto suborder = std::make_unique<act::scope_so>();
            suborder->kind = range;
            suborder->holder = scope;
            action.suborders.push_back(std::move(suborder));
        },
        [&](scoped_t&& scoped) {
            flush_pending_view_in_action(action, scoped.view, 0, sight.blind ? 1 : 2, force_a || force_b);
        });
}

void update_rooms_after_move(unit::unit_t& player, int32_t new_cell, int32_t old_cell, const sight_t& sight,
                             const std::function<void(bool)>& on_aura) {
    const int32_t new_room = new_cell >= 0 ? stratum::room_of_cell(new_cell) : -1;
    try_counter_passive(player, player.get_log(), on_aura);
    if (new_cell >= 0) {
        if (!sight.blind && new_room != -1)
            radar_enter_room(new_room);
        radar_visit(stratum::cell_point(new_cell), sight.blind ? 0 : 1);
    }
    record_move_history(player.get_log(), old_cell, new_cell,
                        player.state ? player_action_count(*player.state) : 0);
    if (old_cell < 0)
        return;
    const int32_t old_room = stratum::room_of_cell(old_cell);
    if (old_room == -1)
        return;
    const std::vector<stratum::grid_no>& exits = stratum::room_at(old_room);
    if (new_room == -1 && new_cell != old_cell && new_cell >= 0 &&
        std::binary_search(exits.begin(), exits.end(), new_cell))
        if (std::shared_ptr<pc_t> pc = player.get_pc())
            pc->door_cell = new_cell;
    // The enemies left in the room remember the exits the player did not take.
    if (old_room == new_room || !player.state)
        return;
    for (const auto& [id, u] : player.state->units) {
        auto* enemy = dynamic_cast<unit::enemy_unit_t*>(u.get());
        if (!enemy || stratum::cell_link_at(enemy->area.low) != old_room)
            continue;
        ai_t& ai = *enemy->get_ai();
        for (const stratum::grid_no exit : exits)
            if (exit != new_cell)
                remember_entrance(ai, exit);
    }
}

void refresh_valet_turns(order_list_t& orders, unit::unit_t& player, int32_t new_cell, int32_t old_cell,
                         bool force_a, bool force_b) {
    const sight_t sight = sight_of(player);
    update_rooms_after_move(player, new_cell, old_cell, sight,
                            [&](bool on) { push_change_aura(orders, player, on, force_a); });
    presence_act_orders_t presence(orders);
    update_watched_presence(presence, true, nullptr);
    with_scope(orders, player, new_cell, sight, force_a, force_b);
}

void after_player_move_suborders(act::action_t& action, unit::unit_t& player, int32_t new_cell,
                                 int32_t old_cell) {
    if (new_cell != old_cell && player.state)
        alert_all_enemies(*player.state);
    const sight_t sight = sight_of(player);
    update_rooms_after_move(player, new_cell, old_cell, sight, [&](bool on) {
        auto aura = std::make_unique<act::change_aura_so>();
        aura->unit = player.id;
        const std::pair<float, float> scale = player.passive_119_scale();
        aura->aura = {2, scale.first, scale.second};
        aura->on = on;
        action.suborders.push_back(std::move(aura));
    });
    presence_suborders_t presence(action);
    update_watched_presence_in_action(presence);
    with_scope_suborders(action, player, new_cell, sight, false, true);
}

uint8_t& player_state_word(condition_record_t& record) {
    return record.base[2];
}

void update_player_state_word(order_list_t& orders, unit::unit_t& player) {
    auto* own = dynamic_cast<unit::player_unit_t*>(&player);
    if (!own || !player.state)
        return;
    condition_record_t& record = player.state->condition_record;
    // The word is a byte of the record: the passives' bits above it have no place in the floor's union.
    const uint8_t bits = uint8_t(own->passive_16_mask());
    if (bits == player_state_word(record))
        return;
    const uint32_t was = record.combined;
    player_state_word(record) = bits;
    record.recompute();
    if (record.combined == was)
        return;
    auto order = std::make_shared<act::upd_marker_t>();
    order->unit = player.id;
    order->all = true;
    order->marker_mode = int32_t(record.combined);
    orders.push_back(std::move(order));
}

void update_marker_orders(unit::unit_t& player) {
    order_list_t orders;
    try_counter_passive(player, player.get_log(),
                        [&](bool on) { push_change_aura(orders, player, on, true); });
    const int32_t cell = tracked_cell_of(player);
    refresh_valet_turns(orders, player, cell, cell, false, true);
    update_player_state_word(orders, player);
    if (!orders.empty() && player.state && player.state->presentation &&
        player.state->presentation->implement)
        act::play_orders(*player.state->presentation, orders);
}

namespace {

// The player's view of a unit that moved, recomputed and handed to the callback (the view's bookkeeping is
// the flush the callback makes of it).
void update_view_of_mover(unit::unit_t& mover, int32_t new_room, int32_t old_room, bool stayed,
                          const scoped_callback_t& on_scoped) {
    battle_state_t& battle = *mover.state;
    const std::shared_ptr<unit::player_unit_t> player = battle.player();
    if (!player)
        return;
    const std::shared_ptr<pc_t> pc = player->get_pc();
    const sight_t sight = sight_of(*player);
    scoped_t scoped;
    scoped.unit = player.get();
    scoped.view.previous = &pc->shown_markers;
    scoped.view.marker_mode = &pc->marker_mode;
    if (pc->scope) {
        update_marker_of(scoped.view, *player, sight.range, mover, enemy_reveal_mode());
        on_scoped(std::move(scoped));
        return;
    }
    const int32_t player_room = stratum::cell_link_at(player->area.low);
    if (player_room == -1 || !(stayed || (player_room == new_room) != (player_room == old_room)))
        return;
    update_markers_in_range(scoped.view, battle, *player, sight.range, pc->marker_cells, player_room);
    on_scoped(std::move(scoped));
}

} // namespace

void update_npc_after_move(unit::unit_t& unit, int32_t new_cell, int32_t old_cell, bool with_markers,
                           const scoped_callback_t& on_scoped, const std::function<void(bool)>& on_aura) {
    auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit);
    if (!npc || !unit.state)
        return;
    battle_state_t& battle = *unit.state;
    const info::unitinf_t row(unit.current_row());
    if (row.data() && (row.flags70() & 0x02))
        battle.blocking_cells[0].reset();
    const int32_t new_room = new_cell >= 0 ? stratum::room_of_cell(new_cell) : -1;
    const int32_t old_room = old_cell >= 0 ? stratum::room_of_cell(old_cell) : -1;
    const std::shared_ptr<ai_t> ai = npc->get_ai();
    if (with_markers)
        update_view_of_mover(unit, new_room, old_room, new_cell == old_cell, on_scoped);
    try_counter_passive(unit, *ai, on_aura);
    if (row.data() && (row.flags74() & 0x01))
        for (const auto& [id, other] : battle.units) {
            if (!other || other.get() == &unit || !other->current_row() ||
                !(info::unitinf_t(other->current_row()).item_flags2() & 0x40) ||
                !rects_overlap(other->area, unit.area))
                continue;
            if (!battle.covered_units)
                battle.covered_units = std::make_unique<std::set<int32_t>>();
            battle.covered_units->insert(other->id);
        }
    record_move_history(*ai, old_cell, new_cell, npc_action_count(battle));
    if (unit.enemy_flags() & 0x02) {
        const std::shared_ptr<unit::unit_t> target = current_target(unit);
        ai->target_cell = target ? tracked_cell_of(*target) : -1;
    }
    if (old_cell >= 0 && new_room != -1 && new_room != old_room) {
        const std::vector<stratum::grid_no>& entrances = stratum::room_at(new_room);
        if (std::binary_search(entrances.begin(), entrances.end(), old_cell))
            remember_entrance(*ai, old_cell);
    }
}

void update_npc_after_move_orders(order_list_t& orders, unit::unit_t& unit, int32_t new_cell,
                                  int32_t old_cell, bool with_markers) {
    update_npc_after_move(
        unit, new_cell, old_cell, with_markers,
        [&orders](scoped_t&& scoped) {
            const unit::unit_t& viewer = *scoped.unit;
            const sight_t sight = sight_of(viewer);
            const std::vector<int32_t> ids{viewer.id};
            flush_scoped(std::move(scoped), orders, ids, false, sight.blind ? 1 : 2, false);
        },
        [&orders, &unit](bool on) { push_change_aura(orders, unit, on, false); });
}

} // namespace quillon::battle::logic
