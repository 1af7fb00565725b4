// The non-player phase that answers one input of the player (the player's command, the reactions, every
// valet's and enemy's turn in a fixed schedule, the turn end), the turn-end guard, and the services through
// which the phase reaches the decision makers, the engine and the turn boundaries.
#pragma once

#include "battle/act/context_t.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace quillon::battle {
class system_t;
namespace act {
class action_t;
}
namespace unit {
class unit_t;
}
} // namespace quillon::battle

namespace quillon::battle::logic {

struct pending_reaction_t;

// Written by a command: 1 asks for the weapon flick.
using FLICK_WEAPON = int32_t;

// The player's command: appends its orders, leaves its act action in the holder; true when it succeeded.
using command_t = std::function<bool(act::order_list_t&, std::shared_ptr<act::action_t>&, FLICK_WEAPON&)>;

// Counts the step and the turn and closes the turn with a turn-end order, exactly once: when the phase ends,
// or while an exception leaves it.
class turn_end_guard_t {
  public:
    // Reserves room for the orders of a turn (units x 120 / 100) and clears the player's command fields.
    turn_end_guard_t(system_t& battle, act::order_list_t& orders);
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
    system_t* battle;
    act::order_list_t* orders;
    bool done = false;
};

// The state of one run of the phase, as the unit steps and the services see it.
struct npc_phase_t {
    npc_phase_t(system_t& battle, unit::unit_t& reference) : battle(battle), reference(reference) {}

    system_t& battle;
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
    // The services' own state for one phase (the unit-cell snapshot, a held meddling record).
    std::shared_ptr<void> tracker;
    std::shared_ptr<void> held;
};

// The answer of one turn of a non-player unit: the decision's code and whether the orders grew.
struct npc_turn_result_t {
    int32_t code = 0;
    bool grew = false;
};

// What the phase asks of the engine, the decision makers and the turn boundaries. Until they install
// themselves each answers as if nothing happened: nobody moved, no reaction ran, no unit decided anything.
class npc_phase_services_t {
  public:
    virtual ~npc_phase_services_t() = default;
    // The player's turn start, run by the input controller before it takes a command; the caller plays the
    // orders. The least one advances the action serial, resets every unit's turn marks, counts the player's
    // turn ("turn" element 4) and sets both sides' turn-start bytes.
    virtual act::order_list_t begin_player_turn(system_t& battle);
    // Clears the player controller's command fields (the current effect row, skill id and flag).
    virtual void clear_command_fields(system_t& battle) { (void)battle; }
    // The phase starts: the unit-cell snapshot is taken.
    virtual void begin(npc_phase_t& phase) { (void)phase; }
    // The command is about to run: the meddling record of the command is taken (released at `command_done`).
    virtual void begin_command(npc_phase_t& phase) { (void)phase; }
    virtual void command_done(npc_phase_t& phase) { phase.held.reset(); }
    virtual void flick_weapon(npc_phase_t& phase, unit::unit_t& player) { (void)phase, (void)player; }
    // After the command: the moved units are followed up; true when the player changed cell and a floor
    // object under it still has to be handled.
    virtual bool follow_up_command(npc_phase_t& phase) { return (void)phase, false; }
    // Carries one reaction out (aim, request, strike roll unless the reactor is the player, the command).
    virtual void run_reaction(npc_phase_t& phase, const pending_reaction_t& reaction, unit::unit_t& reactor,
                              unit::unit_t& target) {
        (void)phase, (void)reaction, (void)reactor, (void)target;
    }
    // Before a non-player unit decides: the pending valet call is carried out (the placed valet may become
    // the current actor) and the unit-cell snapshot is taken.
    virtual void before_npc_action(npc_phase_t& phase, unit::unit_t& unit) { (void)phase, (void)unit; }
    // The decision of a non-player unit: positive when it acted through the engine, negative when it moved
    // or held its place, 0 when nothing happened (the least answer).
    virtual int32_t dispatch_npc_action(npc_phase_t& phase, unit::unit_t& unit, int32_t mode, int32_t pass,
                                        bool may_act, bool may_move, bool valet_flag) {
        return (void)phase, (void)unit, (void)mode, (void)pass, (void)may_act, (void)may_move,
               (void)valet_flag, 0;
    }
    // After the decision: the moved units are followed up, the player's view refreshed, and `stop` set when
    // the player was pushed onto a trap.
    virtual void after_npc_action(npc_phase_t& phase, unit::unit_t& unit, int32_t result) {
        (void)phase, (void)unit, (void)result;
    }
    // Turn starts of the side whose round begins.
    virtual void valet_turn_start(npc_phase_t& phase, unit::unit_t& valet, bool full) {
        (void)phase, (void)valet, (void)full;
    }
    virtual void enemy_turn_start(npc_phase_t& phase, unit::unit_t& enemy) { (void)phase, (void)enemy; }
    // The floor-tile effects of a unit of the second list (`skipped`: time stands still for it).
    virtual void tile_effects(npc_phase_t& phase, unit::unit_t& unit, bool skipped) {
        (void)phase, (void)unit, (void)skipped;
    }
    // The order of the units of a round (the least order keeps the unit map's).
    virtual bool valet_order_less(npc_phase_t& phase, const std::weak_ptr<unit::unit_t>& a,
                                  const std::weak_ptr<unit::unit_t>& b) {
        return (void)phase, (void)a, (void)b, false;
    }
    virtual bool enemy_order_less(npc_phase_t& phase, const std::weak_ptr<unit::unit_t>& a,
                                  const std::weak_ptr<unit::unit_t>& b) {
        return (void)phase, (void)a, (void)b, false;
    }
    // Whether time stands still on the floor.
    virtual bool time_stopped(npc_phase_t& phase) { return (void)phase, false; }
    // The end-of-phase floor updates: the view refresh always, the rest (reinforcements, countdowns,
    // reservations) when `full`.
    virtual void end_of_phase(npc_phase_t& phase, bool full) { (void)phase, (void)full; }
};

// The installed services, or the least ones.
npc_phase_services_t& npc_phase_services();
// Installs services (not owned); null restores the least ones.
void set_npc_phase_services(npc_phase_services_t* services);

// Whether the battle's input controller holds a request of the player's still to be served (false without a
// controller).
bool has_pending_request(const system_t& battle);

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

// The controller record's names the phase reads and writes.
bool& acted_this_pass(unit::unit_t& unit);
bool& moved_this_pass(unit::unit_t& unit);
bool& moved_this_turn(unit::unit_t& unit);
bool& just_arrived(unit::unit_t& unit);
bool& boosted(unit::unit_t& unit);

} // namespace quillon::battle::logic
