// The follow-ups that replace a struck unit by new units (transformation, splitting, division), and the
// clearing of the floor once the last special enemy is gone: reservations released, traps and enemies taken
// off the floor; the instant win of the debug console uses the same removal.
#pragma once

#include "battle/logic/Presenters.h"
#include "battle/stratum/grid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace quillon::info {
class unitinf_t;
}
namespace quillon::data {
template <int N> class reserve_t;
}
namespace quillon::battle {
class battle_state_t;
}
namespace quillon::battle::act {
class unit_t;
}

namespace quillon::battle::logic {

class fighter_t;

// A new unit of the battle made on a cell: its row, cell, facing, level, whether it counts as a special enemy
// (hostile bit 0x02) and as bit 0x04, and how its actor comes.
struct spawn_request_t {
    const uint8_t* row = nullptr;
    stratum::grid_point cell{0, 0};
    int32_t facing = 4;
    int32_t level = 1;
    bool special = false;
    bool bit_4 = false;
    // The new actor is kept hidden while this token lives: hidden at once, or faded out when `hide_at_once`
    // is clear.
    std::shared_ptr<int32_t> hold;
    bool hide_at_once = true;
    // Made without an actor: the act record brings it on stage (units summoned in play).
    bool no_actor = false;
    // 1: the floor's difficulty step is added to the level (units summoned in play); 0: the level as given.
    int32_t level_rule = 0;
};
// An enemy of the request's row made on its cell at its level under its level rule, with its actor as the
// request says (none without a row, or when the battle makes none); bit 0x04 sets the unit's type bit 0x400.
std::shared_ptr<unit::unit_t> spawn_unit(battle_state_t& state, const spawn_request_t& request);
// What a test makes in place of the enemy above (called only with a row); none puts the battle's maker back.
using unit_spawner_t =
    std::function<std::shared_ptr<unit::unit_t>(battle_state_t& state, const spawn_request_t& request)>;
void set_unit_spawner_for_testing(unit_spawner_t spawner);

// The presentation of a divided unit's going (the actor step of the battle system, or a show-and-hide pair
// while the actor has an active modifier); without one nothing is added.
using divided_presenter_t =
    std::function<void(act::action_t& action, unit::unit_t& victim, const std::shared_ptr<int32_t>& hold)>;
void set_divided_presenter(divided_presenter_t presenter);

// The three follow-ups of a struck victim, run in this order when the victim's snapshot asks for them.
void transform_victim(act::action_t& action, act::unit_t& subject, fighter_t& victim);
void split_victim(act::action_t& action, act::unit_t& subject, fighter_t& victim);
void divide_victim(act::action_t& action, act::unit_t& subject, fighter_t& victim);

// A reservation that ends (falls due or is released), as orders: a kind-2 booking's floor objects leave with
// their actors, a kind-3 booking's unit comes back near its cell; a kind-1 booking leaves nothing to do.
// `by` is the unit the orders are bound to while it lives. The caller removes the entry.
void carry_out_reservation(battle_state_t& state, order_list_t& orders, data::reserve_t<0>& reservation,
                           const std::weak_ptr<unit::unit_t>& by);

// Some unit of the battle with hostile bit 0x02 still has a life of 1 or more.
bool living_hostile_bit1_exists(battle_state_t& state);
// The floor objects created as traps (type word 4) leave the floor-object list; their ids in list order.
std::vector<int32_t> remove_floor_traps(battle_state_t& state);
// The same, each removal as an order that takes the object's actor away.
void remove_floor_traps_orders(order_list_t& orders, battle_state_t& state);

// The death callback of the engine, as the departure step calls it for each remaining enemy.
using departure_death_t = std::function<void(act::action_t& action, act::unit_t& subject,
                                             unit::unit_t* killer, unit::unit_t& unit)>;
// After a use in which special enemies left the battle alive: their reservations go; when none is left the
// floor is cleared of reservations, traps and enemies.
void departure_step(act::action_t& action, unit::unit_t& acting, const std::set<int32_t>& departed,
                    const departure_death_t& on_death);
// A special enemy died at a turn boundary: the same clearing, as orders.
void dead_to_hide(order_list_t& orders, unit::unit_t& dead, double time, const unit::unit_t* subject);
// The instant win: traps and every enemy removed (ordinary ones first), as orders.
void massacre_enemies(order_list_t& out, battle_state_t& state);

// The pending reservations run at once and removed, in list order (entries without an object just go): a
// floor-object booking takes its objects away in one erase, an absence booking puts its unit back. Only the
// bookings of the given owners, every booking, or the bookings of one unit.
void run_reservations_of(battle_state_t& state, const std::set<int32_t>& owners, act::action_t& action);
void run_all_reservations(battle_state_t& state, act::action_t& action);
void run_reservations_for_unit(unit::unit_t& unit, act::action_t& action);

} // namespace quillon::battle::logic
