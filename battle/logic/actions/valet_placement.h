// Valets entering and leaving the floor in play: a valet made on the floor and announced inside an effect
// action or by stand-alone orders, a valet drawn from a parameter set, and valets withdrawn or departing.
#pragma once

#include "battle/logic/Presenters.h"
#include "battle/logic/actions/capture_actions.h"
#include "battle/logic/effect_action.h"
#include "battle/stratum/grid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillon::battle::logic {

// What the battle is asked to make: the unit id and the id of its source, where to put it (near an area, or
// exactly on a cell), the cell that keeps its actor hidden while it lives, and whether it arrives by the
// plain summon (text id 1).
struct valet_spawn_request_t {
    int32_t unit_id = 0;
    int32_t source_id = 0;
    std::optional<stratum::grid_rect> position;
    std::optional<stratum::grid_point> cell;
    std::shared_ptr<int32_t> hide_cell;
    bool plain = false;
};
// A valet maker in place of the battle's own: whether it takes a valet of the unit id now, and the valet it
// made and registered (none when it found no cell). Without one (tests install theirs) the battle calls the
// valet as the scripts do, hidden while the request's hide cell lives.
struct valet_maker_t {
    std::function<bool(battle_state_t&, int32_t unit_id)> can_add;
    std::function<std::shared_ptr<unit::unit_t>(battle_state_t&, const valet_spawn_request_t&)> add;
};
void set_valet_maker_for_testing(valet_maker_t maker);

struct spawned_valet_t {
    std::shared_ptr<int32_t> hide_cell;
    std::shared_ptr<unit::unit_t> unit;
};
// Makes a valet (near the first living member when no area is given); its controller starts the turn as
// having acted and moved, and it is queued as moved.
spawned_valet_t spawn_valet(int32_t unit_id, int32_t source_id, const stratum::grid_rect* position,
                            const stratum::grid_point* cell, battle_state_t& system, int32_t text_id);

// The arrival line: kind 1 with a text id other than 0 and 1 names the source, kind 2 always, else plain.
std::u16string valet_arrival_text(int32_t kind, const unit::unit_t& unit, int32_t text_id);

// A valet made inside an action: a fighter of it joins the fighters (owned by `made`), its hide cell and
// panel become suborders and its arrival a log line.
std::shared_ptr<unit::unit_t>
add_valet_to_action(battle_state_t& system, act::action_t& act, fighters_t& fighters,
                    std::vector<std::unique_ptr<fighter_t>>& made, int32_t unit_id, int32_t source_id,
                    const stratum::grid_rect* position, const stratum::grid_point* cell, int32_t kind,
                    int32_t text_id, fighter_t** out = nullptr);

// A valet made outside an action, announced by orders; with a preceding order its arrival effect and panel
// wait for that order's unit.
std::shared_ptr<unit::unit_t> place_valet(battle_state_t& system, order_list_t& orders, int32_t unit_id,
                                          int32_t source_id, const stratum::grid_point* cell, int32_t text_id,
                                          const act::order_t* preceding);

// A valet drawn from a parameter set onto a remembered cell with a remembered growth.
struct valet_change_record_t {
    stratum::grid_point cell{0, 0};
    growth_t growth;
    int32_t set_id = 0;
    int32_t excluded = 0;
};
std::shared_ptr<unit::unit_t> place_random_valet(battle_state_t& system, order_list_t& orders,
                                                 const valet_change_record_t& change,
                                                 const act::order_t* preceding);

// Takes valets off the floor inside an action (their stored records kept with life 0).
void withdraw_valets(battle_state_t& system, act::action_t& act,
                     std::vector<std::shared_ptr<unit::unit_t>>& units, bool quiet);
// The departure of a unit at the end of its time, as orders: a valet is dismissed (its stored record kept
// with life 0), an enemy leaves the floor; each with its line, its departure effect and its removal.
bool valet_departure_orders(order_list_t& orders, unit::unit_t& unit, subject_slot_t context);
bool enemy_departure_orders(order_list_t& orders, unit::unit_t& unit, subject_slot_t context);
// Valets whose time is up depart one after the other, letting go of their hugs first.
void valets_depart(order_list_t& orders, const std::vector<std::shared_ptr<unit::unit_t>>& valets,
                   subject_slot_t context);
// Drops the valet's lent condition when a passive of kind 134 keeps it.
void drop_passive_134_condition(unit::unit_t& unit);

} // namespace quillon::battle::logic
