// The execution engine: one use of a skill, an item or a normal attack by one battle unit, from its
// announcement through its targets, its effect actions and their outcome per victim to the act action it
// appends; and the action's random state.
#pragma once

#include "battle/logic/engine_helpers.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace quillon::battle {
namespace act {
class action_t;
class order_t;
class subject_t;
class unit_t;
} // namespace act
namespace logic {
class warping_t;
}
namespace unit {
class unit_t;
// The engine's warp slot holds the logic's warping; callers may name it from here too.
using warping_t = logic::warping_t;
} // namespace unit

namespace logic {

class action_t;
class exec_request_t;
class fighter_t;

// The weapon-flick result a run leaves: 1 asks for the flick follow-up.
using FLICK_WEAPON = int32_t;

// The run flags every engine run reads.
enum run_flag_t : uint8_t { run_first = 0x01, run_last = 0x02, run_chained = 0x04 };

// The random state of one action: the skill id it was made for and one 64-bit state.
struct action_random_t {
    uint32_t skill_id = 0;
    uint64_t state = 0;
};
// The published default seed of the 64-bit generator.
constexpr uint64_t default_action_seed = 88172645463325252ull;
// State 0 for skill 0; for 0x220000F6 and 0x220000F7 one 64-bit draw from the actor's controller's action
// generator (made on first use from the actor's seed advanced by 4 steps); else the default seed.
action_random_t make_action_random(int32_t skill_id, unit::unit_t& actor);

// What a test answers in place of the engine's dead-or-alive step (`defeat_or_alive`), called as the engine
// calls it: (action, the unit's act record, its dead-or-alive value, its reason, the unit that beat it or
// none, the unit, the forced flag, a shared unit); true when the unit is dead. None puts the step back.
using doa_callback_t = std::function<bool(act::action_t&, act::unit_t&, int32_t&, int32_t&, unit::unit_t*,
                                          unit::unit_t&, bool, const std::shared_ptr<unit::unit_t>&)>;
void set_doa_callback_for_testing(doa_callback_t callback);

// The auto-capture action the engine adds to a player-side use that throws nothing (its flag: the use
// attacks and the actor is the player): the falling capture (`make_auto_capture_action`).
std::unique_ptr<action_t> make_auto_capture(act::action_t* act, fighter_t* actor, std::set<int32_t>* scratch,
                                            exec_request_t* request, bool flag);
// A test's action in place of the falling capture (none: the test adds no action); none puts the falling
// capture back.
using auto_capture_maker_t = std::function<std::unique_ptr<action_t>(
    act::action_t* act, fighter_t* actor, std::set<int32_t>* scratch, exec_request_t* request, bool flag)>;
void set_auto_capture_maker_for_testing(auto_capture_maker_t maker);

// The bridge's step for a unit an action took out of the battle alive (its subject's leave kind is
// positive): (act action, the acting unit, the unit, the leave kind); one for enemies, one for valets. Until
// one is installed the bridge's own steps run.
using leave_step_t = std::function<void(act::action_t&, unit::unit_t&, unit::unit_t&, int32_t)>;
void set_leave_steps_for_testing(leave_step_t enemy, leave_step_t valet);

// The battle's debug option byte as the player's costs read it (bit 1 waives the first cost, bit 5 the
// second). No console word sets it, so nothing is waived unless a test installs a source.
void set_debug_cost_options_for_testing(std::function<uint8_t()> source);
uint8_t debug_cost_options();

using subjects_callback_t = std::function<void(const std::vector<act::subject_t>&)>;

// Sees the engine's entries as they are called (the entry's name, "execute_action" or "take_step", and the
// unit); tests trace which engine calls an input led to.
using engine_call_observer_t = std::function<void(const char* call, const unit::unit_t& unit)>;
void set_engine_call_observer_for_testing(engine_call_observer_t observer);
void note_engine_call(const char* call, const unit::unit_t& unit);

// One run of a use (the arguments in the order every caller passes them). Answers 0 when it did nothing
// (nobody reached and not forced: no act action is appended), 2 when an effect asked for a step, else 1.
// `act_action` receives the act action made even when the run answers 0.
int32_t execute_action(std::vector<std::shared_ptr<act::order_t>>& orders,
                       std::shared_ptr<act::action_t>& act_action, unit::unit_t& actor, bool random_direction,
                       exec_request_t& request, const strike_roll_t* strike_roll, int32_t forced,
                       int32_t snapshot_mark, FLICK_WEAPON* flick, uint8_t* run_flags,
                       std::shared_ptr<void>* move_record_out, std::shared_ptr<unit::unit_t>* direct_target,
                       std::shared_ptr<unit::warping_t>* warp, int32_t required_mode, int32_t any_of_mode,
                       subjects_callback_t on_subjects);

} // namespace logic
} // namespace quillon::battle
