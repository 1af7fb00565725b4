// The player's sight scope and floor markers after a move: the scope shown in corridors and while blind,
// released in a lit room; the markers of the floor's objects recomputed for the new place; the flush that
// turns what changed into orders for the units of a scope; and the rooms and radar after the player moved.
#pragma once

#include "battle/logic/order_makers.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillon::battle {
struct condition_record_t;
}

namespace quillon::battle::logic {

// What a scope update produced: the released scopes (discarded with the view's discards) and the markers
// recomputed, in the unit's pending view.
struct scoped_t {
    unit::unit_t* unit = nullptr; // whose view it is
    pending_view_t view;
};

// How far a unit sees: its range in cells, and whether it is blind.
struct sight_t {
    int32_t range = 0;
    bool blind = false;
};
// The unit's sight: its perception margin, or (0, blind) with passive 29.
sight_t sight_of(const unit::unit_t& unit);

// A new scope was made for the unit: (unit, range, the shared scope, force).
using scope_callback_t = std::function<void(unit::unit_t& unit, int32_t range,
                                            const std::shared_ptr<uint32_t>& scope, bool force)>;
using scoped_callback_t = std::function<void(scoped_t&& scoped)>;

// After the unit (the player) came to `cell` (-1 off the grid): a scope of another range is released; in a
// lit room the scope goes and the markers in range are recomputed (without a scope only when forced); blind
// or in a corridor a scope is made (the scope callback must be set) and every marker is recomputed. The
// scoped callback, when set, receives what changed.
void update_scope_and_markers(unit::unit_t& unit, int32_t cell, const sight_t& sight, bool force_a,
                              bool force_b, const scope_callback_t& on_scope,
                              const scoped_callback_t& on_scoped);

// A scope order for the unit: the range and the shared scope, shown.
void push_scope_order(order_list_t& orders, const unit::unit_t& unit, int32_t range,
                      const std::shared_ptr<uint32_t>& scope);

// The flush of a scope's pending view as orders: hides, discards, the marker mode, the marker set, each with
// no single unit and the scope's unit ids as its list.
void flush_scoped(scoped_t&& scoped, order_list_t& orders, const std::vector<int32_t>& ids, bool inside,
                  int32_t mode, bool force);

// The scope update with order-building callbacks: the scope order, then the markers flushed for the unit
// (mode 2 seeing, 1 blind).
void with_scope(order_list_t& orders, unit::unit_t& unit, int32_t cell, const sight_t& sight, bool force_a,
                bool force_b);

// The same inside a running action: the scope and the markers as suborders of the action.
void with_scope_suborders(act::action_t& action, unit::unit_t& unit, int32_t cell, const sight_t& sight,
                          bool force_a, bool force_b);

// The player came from `old_cell` to `new_cell`: its tile passive is tested (a change heard by the aura
// callback), a seeing player explores the room it entered, the radar marks the cell walked (and, seeing, the
// cells around it), and a passage cell entered from a room's exit becomes the player's door cell.
void update_rooms_after_move(unit::unit_t& player, int32_t new_cell, int32_t old_cell, const sight_t& sight,
                             const std::function<void(bool)>& on_aura);
// The same with its aura as an order (waited with `force_a`), the presence of the watched units brought up
// to date, then the scope and markers where the player now stands.
void refresh_valet_turns(order_list_t& orders, unit::unit_t& player, int32_t new_cell, int32_t old_cell,
                         bool force_a, bool force_b);
// After the player moved during an action: a step alerts every enemy, and the same updates join the action
// as sub-orders (the aura, the watched units' presence, the scope and the markers).
void after_player_move_suborders(act::action_t& action, unit::unit_t& player, int32_t new_cell,
                                 int32_t old_cell);
// The player's own state bits (its kind-16 passives) kept in the floor's state record: the word, and its
// refresh, which recomputes the floor's union and, when that changed, appends the marker update order.
uint8_t& player_state_word(condition_record_t& record);
void update_player_state_word(order_list_t& orders, unit::unit_t& player);
// The player's view brought up to date where it stands, and its own state bits in the floor's union, the
// orders played at once (none when nothing changed).
void update_marker_orders(unit::unit_t& player);

// After a non-player unit moved from `old_cell` to `new_cell` (-1 off the grid): the cells of the units that
// block like objects are taken again when it is one; with `with_markers` and a player, the player's view of
// it is recomputed (under a scope: its own marker; in a lit room, when it stayed, came in or left the
// player's room: the markers around the player) and handed to the scoped callback, which must be set then;
// its tile passive is tested (a change heard by the aura callback); a unit that covers others records the
// ones it stands over; its footprints go on under the turn count; a unit of the special rules keeps its
// target's cell; and a unit that came into a room through one of its entrances remembers that entrance.
void update_npc_after_move(unit::unit_t& unit, int32_t new_cell, int32_t old_cell, bool with_markers,
                           const scoped_callback_t& on_scoped, const std::function<void(bool)>& on_aura);
// The same with the aura and the player's markers as orders.
void update_npc_after_move_orders(order_list_t& orders, unit::unit_t& unit, int32_t new_cell,
                                  int32_t old_cell, bool with_markers);

} // namespace quillon::battle::logic
