// The non-player phase that answers one input of the player (the player's command, the reactions, every
// valet's and enemy's turn in a fixed schedule, the turn end), the turn-end guard, and the answers a test
// may give in place of the phase's calls to the decision makers, the engine and the turn boundaries.
#pragma once

#include "battle/act/context_t.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace quillon::battle {
class battle_state_t;
struct pending_reaction_t;
namespace act {
class action_t;
}
namespace unit {
class unit_t;
}
} // namespace quillon::battle

namespace quillon::battle::logic {

class unit_cell_tracker_t;
struct moved_units_t;

// Written by a command: 1 asks for the weapon flick.
using FLICK_WEAPON = int32_t;

// The player's command: appends its orders, leaves its act action in the holder; true when it succeeded.
using command_t = std::function<bool(act::order_list_t&, std::shared_ptr<act::action_t>&, FLICK_WEAPON&)>;

// Counts the step and the turn and closes the turn with a turn-end order, exactly once: when the phase ends,
// or while an exception leaves it.
class turn_end_guard_t {
  public:
    // Reserves room for the orders of a turn (units x 120 / 100) and clears the player's command fields.
    turn_end_guard_t(battle_state_t& state, act::order_list_t& orders);
    ~turn_end_guard_t();
    turn_end_guard_t(const turn_end_guard_t&) = delete;
    turn_end_guard_t& operator=(const turn_end_guard_t&) = delete;

    // The step counter ("turn" element 5) and the turn counter (element 6, with the battle turn of
    // element 1) grow when their flags are set; the turn end {count_step, count_turn} is appended.
    void finish() noexcept;
    bool finished() const { return done; }

    bool count_step = true;
    bool count_turn = true;

  private:
    battle_state_t* battle;
    act::order_list_t* orders;
    bool done = false;
};

// The state of one run of the phase, as the unit steps and the hooks see it.
struct npc_phase_t {
    npc_phase_t(battle_state_t& state, unit::unit_t& reference) : battle(state), reference(reference) {}

    battle_state_t& battle;
    unit::unit_t& reference; // the player unit that gave the input
    act::order_list_t orders;
    std::set<int32_t> acted; // object ids that had their turn in this phase
    std::weak_ptr<unit::unit_t> current_actor;
    std::weak_ptr<unit::unit_t> last_actor;
    std::shared_ptr<act::action_t> act_action; // the latest act action of the phase
    FLICK_WEAPON flick = 0;
    bool someone_acted = false;
    bool reaction_flag = false;
    bool stop = false; // the player was moved onto a trap
    bool skip_others = false;
    bool arrival = false; // a floor object under the player still has to be handled
    int32_t view_marker = 0;
    size_t before = 0; // orders when the current turn loop began
    int32_t round = 0; // the round of the schedule entry that runs
    // Units of a follow-up round that get only their floor-tile effects (extra action mode -1).
    std::vector<std::shared_ptr<unit::unit_t>> second_list;
    // The cells of the units when the phase began (taken again before every non-player step).
    std::shared_ptr<unit_cell_tracker_t> tracker;
    // The meddling record the command runs with (held while it runs).
    std::shared_ptr<void> held;
};

// The answer of one turn of a non-player unit: the decision's code and whether the orders grew.
struct npc_turn_result_t {
    int32_t code = 0;
    bool grew = false;
};

// Answers a test gives in place of the phase's calls to the decision makers, the engine and the turn
// boundaries: a member that is set replaces that one call while it is set; an empty member leaves the game's
// own call. The phase's calls are, in the order of the members: `begin_player_turn_full`,
// `follow_up_moved_units`, `run_reaction`, `prepare_npc_step`, `dispatch_npc_action`, `finish_npc_step`,
// `process_valet_turn_start`, `process_enemy_turn_start`, `apply_follow_up_tile_effects`, the two turn orders
// of npc_order.h, the floor's time stop and `run_end_of_phase`.
struct npc_phase_hooks_t {
    using unit_ref = unit::unit_t&;
    using weak_unit = const std::weak_ptr<unit::unit_t>&;

    // The player's turn start, run by the input controller before it takes a command; the caller plays the
    // orders.
    std::function<act::order_list_t(battle_state_t& state)> begin_player_turn;
    // The units that changed cell are followed up (`in_command`: after the player's command): 1 when the
    // player itself changed cell, -1 when the player's view must be refreshed, else 0.
    std::function<int32_t(npc_phase_t& phase, const moved_units_t& moved, bool in_command)>
        follow_up_moved_units;
    // Carries one reaction out (aim, request, strike roll unless the reactor is the player, the command).
    std::function<void(npc_phase_t& phase, const pending_reaction_t& reaction, unit_ref reactor,
                       unit_ref target)>
        run_reaction;
    // Before a non-player unit decides: the pending valet call is carried out (the placed valet may become
    // the current actor) and the unit-cell snapshot is taken.
    std::function<void(npc_phase_t& phase, unit_ref unit)> before_npc_action;
    // The decision of a non-player unit: positive when it acted through the engine, negative when it moved or
    // held its place, 0 when nothing happened.
    std::function<int32_t(npc_phase_t& phase, unit_ref unit, int32_t mode, int32_t pass, bool may_act,
                          bool may_move, bool valet_flag)>
        dispatch_npc_action;
    // After the decision: the moved units are followed up, the player's view refreshed, and `stop` set when
    // the player was pushed onto a trap.
    std::function<void(npc_phase_t& phase, unit_ref unit, int32_t result)> after_npc_action;
    // Turn starts of the side whose round begins, and the floor-tile effects of a unit of the second list
    // (`skipped`: time stands still for it).
    std::function<void(npc_phase_t& phase, unit_ref valet, bool full)> valet_turn_start;
    std::function<void(npc_phase_t& phase, unit_ref enemy)> enemy_turn_start;
    std::function<void(npc_phase_t& phase, unit_ref unit, bool skipped)> tile_effects;
    // The order of the units of a round.
    std::function<bool(npc_phase_t& phase, weak_unit a, weak_unit b)> valet_order_less;
    std::function<bool(npc_phase_t& phase, weak_unit a, weak_unit b)> enemy_order_less;
    // Whether time stands still on the floor.
    std::function<bool(npc_phase_t& phase)> time_stopped;
    // The end-of-phase floor updates: the view refresh always, the rest (reinforcements, countdowns,
    // reservations) when `full`.
    std::function<void(npc_phase_t& phase, bool full)> end_of_phase;
};

// The test's answers (every member empty unless a test set it).
npc_phase_hooks_t& npc_phase_hooks_for_testing();
// Empties every member: the game's own calls again.
void reset_npc_phase_hooks_for_testing();

// The player's turn start (`begin_player_turn_full`, or the test's answer).
act::order_list_t begin_player_turn(battle_state_t& state);

// Whether the battle's input controller holds a request of the player's still to be served (false without a
// controller).
bool has_pending_request(const battle_state_t& state);

// The non-player phase after one input of `unit` (the player): the command (not on `resume`), the reaction
// to it, every valet's and enemy's turn in the schedule, the end-of-phase updates and the turn end.
act::order_list_t run_npc_phase(unit::unit_t& unit, const command_t& command, bool skip_npcs, bool resume);

// ---- pieces of the phase (shared with the unit steps and the tests) ----

// 0 for no second turn, 1 for a follow-up round in every turn, -1 for one only after a main round without
// an action.
int32_t extra_action_mode(const unit::unit_t& unit);
// One step of a non-player unit (`mode` 0 plain, 1 with a second action, 2 in a follow-up round): the
// decision with the controller's marks of what it did; the decision's result.
int32_t run_npc_step(npc_phase_t& phase, unit::unit_t& unit, int32_t mode, int32_t pass, bool may_act,
                     bool may_move);
// One turn of a unit in the phase's turn loop.
npc_turn_result_t run_npc_turn(npc_phase_t& phase, unit::unit_t& unit, int32_t pass, bool may_act);
// Whether a unit gets the turn start of a follow-up round; units of mode -1 go to the second list instead.
bool follow_up_filter(npc_phase_t& phase, const std::shared_ptr<unit::unit_t>& unit);
// Whether a passive row of kind 127 lets the unit act again after the act action.
bool passes_follow_on(const uint8_t* passive_row, const unit::unit_t& unit, const act::action_t& action);

// The unit map's own reference to the unit (empty for a unit nothing holds).
std::shared_ptr<unit::unit_t> shared_unit(unit::unit_t& unit);

// The controller record's names the phase reads and writes.
bool& acted_this_pass(unit::unit_t& unit);
bool& moved_this_pass(unit::unit_t& unit);
bool& moved_this_turn(unit::unit_t& unit);
bool& just_arrived(unit::unit_t& unit);
bool& boosted(unit::unit_t& unit);

} // namespace quillon::battle::logic
