// The player's command closures and the command runs: the per-command state reset before a command, the
// plain and the chained use of a request (a chained use runs twice), the direct runs the non-player phase and
// the controller use, and the weapon flick that follows a use.
#pragma once

#include "battle/logic/exec_engine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillon::battle {
class battle_state_t;
struct pending_reaction_t;
namespace unit {
class object_t;
}
} // namespace quillon::battle

namespace quillon::battle::logic {

struct moved_units_t;

using command_orders_t = std::vector<std::shared_ptr<act::order_t>>;
// A command closure: (the turn's orders, the use's act-action slot, the weapon-flick result) → whether the
// action was carried out.
using command_closure_t =
    std::function<bool(command_orders_t&, std::shared_ptr<act::action_t>&, FLICK_WEAPON&)>;

// Before each player command: the per-command counters of the "dung2" record go up by one, its flag is
// cleared and its per-command map emptied.
void reset_command_state(battle_state_t* state);
// The player controller's command fields (the current effect record, the current skill id and the flag)
// cleared; nothing without a player.
void clear_command_fields(battle_state_t& state);

// The closure of a request: empty (answers false) when the request names no record, chained when bit 7 of
// byte 82 of the deciding record (the second when there is one) is set, else plain. The unit and the request
// must outlive the closure.
command_closure_t make_command_closure(unit::unit_t& unit, exec_request_t& request);

// One command of a unit: 1 when the action was carried out, 0 when not, -1 when the unit stands on another
// cell afterwards.
int32_t run_unit_command(command_orders_t& orders, unit::unit_t& unit, exec_request_t& request,
                         const strike_roll_t* strike_roll, std::shared_ptr<void>* move_record,
                         bool random_direction);
// What a test runs in place of the follow-up of the units whose cell a command changed (the turn cycle's
// `follow_up_moved_units`): the use's act action when the engine made one (else null), the orders and the
// units moved. None puts the follow-up back.
using moved_follow_up_t =
    std::function<void(command_orders_t& orders, act::action_t* action, const moved_units_t& moved)>;
void set_moved_units_follow_up_for_testing(moved_follow_up_t follow_up);
// The same after the per-command state reset, without a strike roll.
int32_t start_unit_command(command_orders_t& orders, unit::unit_t& unit, exec_request_t& request,
                           std::shared_ptr<void>* move_record, bool random_direction);
// A request for a record (with two extra words and a flag byte) run as a fresh command.
int32_t run_record_command(command_orders_t& orders, unit::unit_t& unit, const uint8_t* record,
                           int32_t word_a, int32_t word_b, uint8_t flag);

// What the battle's game-state view prepares for the use of the weapon at an index of the item list: the
// unit that uses it and its two records; none when the use cannot be prepared.
struct weapon_use_t {
    std::shared_ptr<unit::object_t> holder;
    unit::unit_t* unit = nullptr;
    const uint8_t* record = nullptr;
    const uint8_t* item_record = nullptr;
};
using weapon_preparer_t = std::function<std::optional<weapon_use_t>(unit::unit_t& unit)>;
// Installs the view's preparation (empty: every preparation fails).
void set_weapon_preparer(weapon_preparer_t preparer);
// Carries out one queued reaction: a unit answering a call for help walks to its cell; any other reactor
// uses the reaction's skill (its normal attack when none), turned toward the target when the reaction is
// aimed (nothing happens when it cannot reach the target), through a command run.
void run_reaction(command_orders_t& orders, const pending_reaction_t& reaction, unit::unit_t& reactor,
                  unit::unit_t& target);

// The skill of a floor object (a trap) under the player, run for the object through the engine as the
// player's use marked with the object when it goes off (`fire`). Answers -1 once the player has fallen or
// left the object's cell or the battle is decided (the rest of the objects under the player is dropped),
// else the engine's answer (0 when it did not go off).
int32_t run_floor_skill(command_orders_t& orders, unit::unit_t& player, int32_t object_id,
                        const uint8_t* object_row, const uint8_t* skill_row, bool fire);

// The weapon-flick follow-up: the unit turns round, uses its weapon, and turns back (also when the use
// throws); true when the weapon was used.
bool flick_weapon(command_orders_t& orders, unit::unit_t& unit);

} // namespace quillon::battle::logic
