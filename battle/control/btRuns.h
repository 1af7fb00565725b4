// What the player's runs and the floor objects under the player share: the floor-object log lines and the
// log context they are written into, the pending wait of a floor-object handler, the handlers of the floor
// objects stepped on (items, traps, exits) with their outcome record, and the action serial's step.
#pragma once

#include "battle/act/context_t.h"
#include "battle/control/btCallbacks.h"
#include "qlib/basic_string.h"
#include "scene/driver.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quillon::btText {
class message_t;
}
namespace quillon::Interface {
class interface_t;
class query_msgbox_t;
} // namespace quillon::Interface

namespace quillon::battle {

namespace logic {
class exec_request_t;
}
class system_t;
class main_t;
namespace unit {
class lower_t;
class litem_t;
class ltrap_t;
class unit_t;
class player_unit_t;
} // namespace unit

// Advances the battle's 64-bit action serial by one (the low half carries into the high half).
uint64_t advance_action_serial();

// One run of the player's input through the engine as the run observer sees it: the entry ("walk", "stand",
// "attack", "request", "npc" or "trap"), the acting unit (for a trap the floor object), the direction (a
// walk, a stand) or the request's context value, the run's flag (for a trap whether it went off), the request
// of a "request" run, and a trap's answer.
struct run_record_t {
    const char* entry = "";
    int32_t unit = 0;
    int32_t direction = -1;
    uint8_t flag = 0;
    const logic::exec_request_t* request = nullptr;
    int32_t result = 0;
};
// Sees every run of the player's input and every trap's skill with its orders as they are about to play;
// tests trace them.
using run_observer_t = std::function<void(const run_record_t& run, const act::order_list_t& orders)>;
void set_run_observer_for_testing(run_observer_t observer);
// The skill of a trap under the player (see run_trap_skill) in place of the engine's (tests).
using floor_skill_t =
    std::function<int32_t(act::order_list_t& orders, unit::unit_t& player, int32_t object_id,
                          const uint8_t* object_row, const uint8_t* skill_row, bool fire)>;
void set_floor_skill_for_testing(floor_skill_t skill);
// The skill of a trap under the player through the engine (logic::run_floor_skill), seen by the observer.
int32_t run_floor_skill_of(unit::ltrap_t& trap, unit::player_unit_t& player, const uint8_t* skill_row,
                           bool fire, act::order_list_t& orders);

// The variants of battle message `id` (the message and its list), in order; missing ones are left out.
uint32_t text_variants(int32_t id);

// Log lines of floor objects: (text, first line of its object).
class lower_text_lines_t {
  public:
    // The lines of a floor object by its row kind: kinds 3, 5 and 12 from message 110, kind 4 from 111,
    // kinds 6 to 11 from 109, others none; each variant filled with the object's name.
    void collect(const unit::lower_t& object);
    // Adds every variant of a message filled by `fill` (a line marks its object's first when asked).
    void add(int32_t id, const std::function<void(btText::message_t&)>& fill, bool first_of_object = false);
    // Removes the lines of the newest object (back to and with its first line).
    void drop_last_object();
    // Log commands of the lines chained after `after` (none: the presentation's last command); the last one
    // is answered and the lines are emptied.
    driver::node_ptr to_log_commands(Interface::interface_t& iface, uint64_t serial, driver::node_ptr after);
    // The lines as battle-log orders at the end of `orders`; the lines are emptied.
    void append_orders(act::order_list_t& orders, uint64_t serial);

    std::vector<std::pair<basic_string_t<char16_t>, bool>> lines;
};

// Where a floor-object handler writes: its lines, the battle, its presentation, the wait flag and the action
// serial when it was made.
struct log_context_t {
    explicit log_context_t(system_t& battle);
    lower_text_lines_t lines;
    system_t* system = nullptr;
    Interface::interface_t* iface = nullptr;
    bool wait = false;
    uint64_t serial = 0;
};

// A timed wait pushed at most once and awaited by the controller.
struct pending_wait_t {
    bool pending = false;
    double seconds = 0.0;
    void push(main_t& controller, driver::has_push_t& after);
};

// What a floor-object handler leaves: the trap was suppressed, the rest of the objects is dropped, the index
// an item went to in the items list (-1: none), the exit's question box and the handler's last command.
struct lower_outcome_t {
    bool silent = false;
    bool stop = false;
    int32_t item_index = -1;
    std::weak_ptr<Interface::query_msgbox_t> box;
    driver::node_ptr node;
};

// An item under the player goes into the items list (when it is not worn and the list takes it).
lower_outcome_t pick_up_item(main_t& controller, unit::litem_t& item, unit::player_unit_t& player,
                             log_context_t& log);
// A trap, stop or exit under the player (not_stepped: reached without stepping onto it).
lower_outcome_t handle_trap(main_t& controller, unit::ltrap_t& trap, unit::player_unit_t& player,
                            log_context_t& log, bool not_stepped);
// The skill of the trap's row run for the trap through the engine (nothing for a row id the skill table
// lacks: 0); the log lines go after its orders, which play at once. The engine's answer (negative: the
// rest of the floor objects is dropped).
int32_t run_trap_skill(main_t& controller, unit::ltrap_t& trap, unit::player_unit_t& player,
                       log_context_t& log, bool fire);
// The exit's question; the answer leaves the floor (the battle's result, then the controller goes) or stays.
// A question that cannot be asked leaves at once.
std::weak_ptr<Interface::query_msgbox_t> ask_exit(main_t& controller, unit::ltrap_t& exit,
                                                  unit::player_unit_t& player, log_context_t& log);
// The exit is accepted: when `animate`, the player takes the leaving pose after `after` (empty: after the
// presentation's last command) and keeps it while the battle lives; the battle's result becomes {4, code}
// unless it has one; the controller goes.
void leave_floor(const std::weak_ptr<main_t>& controller, int32_t code, bool animate,
                 const driver::node_ptr& after);
// The exit is refused: the player takes the pose on `container` until the watched question has closed.
void stay_on_floor(main_t& controller, driver::has_push_t& container,
                   const std::weak_ptr<const void>& watched);
// What a no to a floor event does: the presentation's command container and the question's box.
using floor_refusal_t =
    std::function<void(driver::has_push_t& container, const std::weak_ptr<const void>& box)>;
// A yes/no question of the controller (the caption labels the yes row): a yes runs `yes` after the commands
// running then (see event_answer), a no runs `no`. An opened box sounds "se001" and holds the fast-forward
// back while it lives; the caller awaits it.
std::weak_ptr<Interface::query_msgbox_t> ask_yes_no(main_t& controller, const wstring_t& question,
                                                    const wstring_t& caption, floor_event_t yes,
                                                    floor_refusal_t no);
// What picking up at a unit's cell leaves: the items still lying there, the items taken, and whether an
// object that is not stood over (a trap or fixture) kept everything in place.
struct pick_up_result_t {
    std::vector<std::shared_ptr<unit::litem_t>> left;
    std::vector<std::shared_ptr<unit::litem_t>> picked;
    bool blocked = false;
};
// Picks up, without sound or log, every item on the unit's cell while the non-player phase runs: nothing on
// a blocked cell, on a cell without items or on the cell handled last (which the call then becomes); with
// the fast-forward input held every item stays.
pick_up_result_t pick_up_at_unit_cell(system_t& battle, unit::unit_t& unit);
// Items just taken into the items list (their indices): with the player's passive 144 every one not yet known
// becomes known, its id too.
void identify_picked_up(system_t& battle, const std::vector<int32_t>& indices);
// The kind-13 passives of a unit: each count times its row's factor (single precision) added to `sum`.
void passive_weighted_sum(double& sum, const unit::unit_t& unit);

// The floor-object row fields the handlers read.
struct lower_row_t {
    explicit lower_row_t(const unit::lower_t& object);
    int32_t kind = 0;
    int32_t type = 0;
    int32_t effect = 0;
    int32_t one_shot = 0;
    uint8_t flags = 0;
};

} // namespace quillon::battle
