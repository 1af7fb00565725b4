// The battle's input controller: the node through which the player fights. Once per frame it keeps its key
// bindings registered, latches fresh presses, serves the battle's queued player requests one action per
// frame, raises the phase events, refreshes the cursor and, while the player may act, reads mouse, keyboard
// and pad through the key configuration and starts the matching handler.
#pragma once

#include "battle/act/context_t.h"
#include "battle/control/btCursor.h"
#include "battle/control/btInputServices.h"
#include "battle/state/btControlState.h"
#include "battle/system/btSystem.h"
#include "data/KeyConfig.h"
#include "qlib/noncopyable.h"
#include "scene/boost.h"
#include "scene/input_info.h"
#include "scene/nodes.h"
#include "scene/pre_shared.h"
#include "scene/suicider.h"

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace quillon::sound {
struct voice_t;
}
namespace quillon::camp {
class io_t;
}

namespace quillon::battle {

namespace unit {
class unit_t;
class lower_t;
} // namespace unit
namespace logic {
class exec_request_t;
}
class main_t;

// The game-state view of a battle for its controller: the camp screens opened over the battle read the live
// battle through it. The view's part installs the maker; until then there is no view (and a log line says
// so).
using view_maker_t = std::shared_ptr<camp::io_t> (*)(system_t* battle, main_t* controller);
void set_view_maker(view_maker_t maker);
std::shared_ptr<camp::io_t> make_view(system_t* battle, main_t* controller);

class main_t : public suicider::node_t,
               public suicider::has_on_suicide,
               public inputter::node_t,
               public controller_link_t,
               public pre_shared::enable_pre_shared_from_this<main_t> {
  public:
    using phase_pair_t = std::array<uint32_t, 2>;
    using binding_t = data::KEYCFG::overlapable_t;
    using press_t = binding_t::press_t;

    // The pointer shapes the range view holds: over a target, and while the player turns toward it.
    static constexpr int32_t pointer_pointing = 2;
    static constexpr int32_t pointer_turning = 3;
    // The empty time of a latch: the most negative finite double.
    static constexpr double never = -std::numeric_limits<double>::max();
    // How long a latched press counts, in seconds.
    static constexpr double latch_age = 0.3;

    // One latched press: its time, a value and the fired-on-release byte.
    struct latch_t {
        double time = never;
        int32_t value = 0;
        uint8_t on_release = 0;
    };
    // A reader's answer: a value (0 none) and whether it fired on the release of a shared key.
    struct key_read_t {
        int32_t value = 0;
        bool on_release = false;
        friend bool operator==(const key_read_t&, const key_read_t&) = default;
    };
    // A facing read: a direction 0-7 or -1, and whether it came from the pointer.
    struct turn_read_t {
        int32_t direction = -1;
        bool from_pointer = false;
        friend bool operator==(const turn_read_t&, const turn_read_t&) = default;
    };
    // What the player asked for: 0 none, 1 a step in a direction, 2 stand in place, 3 a normal attack.
    struct action_input_t {
        int32_t kind = 0;
        int32_t direction = -1;
        uint8_t flag = 0;
        friend bool operator==(const action_input_t&, const action_input_t&) = default;
    };
    // The multi-step move in progress.
    struct walk_t {
        int32_t steps_left = 0;
        uint8_t made = 1;
        int32_t last_x = 0;
        int32_t last_y = 0;
        // Units whose shown place must catch up: unit id to cell.
        std::map<int32_t, stratum::grid_point> places;
    };
    // A cell rectangle the player passed during the current action.
    struct trail_t {
        stratum::grid_rect rect;
        uint8_t stepped = 0;
        friend bool operator==(const trail_t&, const trail_t&) = default;
    };
    // What the cursor points at: valid, the cell it was computed for, the target's area and whether it is
    // the player.
    struct range_view_t {
        bool valid = false;
        stratum::grid_point cell = stratum::unset_point;
        stratum::grid_rect area{};
        bool on_self = false;
        std::vector<std::shared_ptr<void>> holds;
        uint8_t turn_pending = 0;
        D3DXVECTOR2 turned_at{-1.0f, -1.0f};
    };
    // The assist marker: the cells of the player's normal attack while an enemy stands in the facing
    // direction, looked at again when the facing changes.
    struct assist_t {
        double time = 0.0;
        int32_t facing = -1;
        std::shared_ptr<void> marker;

        // Suppressed: the marker goes and the next step starts over.
        void step(system_t& system, bool suppressed);
    };
    // The floor objects the player's path touched, waiting to act on the player one per frame: entries whose
    // object has gone are dropped, the rest ordered by the row's kind, highest first (equal kinds keep their
    // order).
    struct pending_lowers_t {
        struct entry_t {
            std::weak_ptr<unit::lower_t> object;
            bool stepped = false;
        };
        explicit pending_lowers_t(const std::vector<std::pair<std::shared_ptr<unit::lower_t>, bool>>& found);
        std::vector<entry_t> entries;
    };
    // The handlers' working record: a pending direction read.
    struct scratch_t {
        input_info::input_inf_t::direction_t direction;
    };

    main_t(const std::shared_ptr<main_t>& self, system_t* system, int32_t unused, phase_pair_t* player_phase);
    ~main_t() override;

    // ---- controller_link_t ----
    bool ready_for_input() const override { return const_cast<main_t*>(this)->can_accept_input(); }
    bool is_input_open() const override;
    bool is_walking() const override { return walk != nullptr; }
    void remove_self() override { suicide(); }
    void on_suicide(bool released_by_owner) override { (void)released_by_owner; }

    // The frame step.
    void input(const inputter::state_t& state) override;

    // ---- tests ----
    // Drops expired awaited entries from the back; busy while one is left, the presentation drives commands,
    // a window is open over the battle, or the battle waits for its process to come on top.
    bool is_busy();
    bool needs_turn_step();
    // The battle waits for its process to come on top (the flag is cleared once it has).
    bool waits_for_top();
    // The player's phase is current, nothing is busy and the block time has passed.
    bool can_accept_input();
    // The same, with the window active and input flowing.
    bool can_accept_input_now(const inputter::state_t& state);
    // Input is refused until now + seconds (the later of that and the present block); NaN changes nothing.
    void block_input_for(double seconds);
    void update_phase_flags(const inputter::state_t& state);
    void check_phase_events(const inputter::state_t& state);
    // The lines spoken when the input phase first opens: in a battle of kind 3, once per floor serial, the
    // arrival voices of every speaking unit; in the others, once per dungeon, the player's own line.
    std::vector<sound::voice_t> take_arrival_lines();
    // Pushes the controller's entries on the binding stacks, or removes exactly those.
    void push_key_bindings();
    void release_key_bindings();

    // ---- readers ----
    key_read_t read_menu_key(const inputter::state_t& state, bool live);
    key_read_t read_shortcut_key(const inputter::state_t& state, bool live);
    key_read_t read_command_key(const inputter::state_t& state, bool live);
    turn_read_t read_turn_direction(const inputter::state_t& state);
    action_input_t read_action_input(const inputter::state_t& state);
    void update_range_view();
    // The player faces what the range view points at (once per mouse move) and the pointer shows pointing
    // or turning.
    void face_cursor();
    void update_hover();
    // The condition marks of every living unit in play shown again (once per turn of input time).
    void refresh_conditions();

    // ---- per-step helpers ----
    // "se001" when asked, the pointer no longer usable in this frame, and the phase events.
    void close_input(const inputter::state_t& state, bool with_sound);
    // Waits for a node the input opened (fast-forward held while it lives) and closes the frame's input.
    bool open_node(const inputter::state_t& state, const std::shared_ptr<void>& token);
    bool await_node(const std::shared_ptr<void>& token);
    bool open_help(const inputter::state_t& state);

    // ---- the handlers ----
    // A queued request (skill row, context value) of the player, and an execution request run now.
    bool run_request(const inputter::state_t& state, const player_request_t& request);
    bool run_request(const inputter::state_t& state, logic::exec_request_t& request);
    bool run_step_requests(const inputter::state_t& state);
    bool on_action_input(const inputter::state_t& state, const action_input_t& action);
    // A command binding's skill id; true when the skill was used (else "se003").
    bool on_command_key(const inputter::state_t& state, int32_t command);
    // The menu binding: the camp's command menu over the battle.
    bool on_menu_key(const inputter::state_t& state);
    // Turns the player; `clear_cell` forgets the range view's remembered cursor cell.
    bool turn_player(int32_t direction, bool clear_cell = false);
    // The after-action step (gather, floor objects one per frame, hand-over, close); see btTurnStep.cpp.
    void advance_turn_step();
    // The game-state view of the running battle for the camp screens; empty without a battle or controller.
    static std::shared_ptr<camp::io_t> make_io();
    bool debug_console(const inputter::state_t& state);

    // ---- the run entries: the engine computes the action and the non-player phase, the orders play ----
    // Run kinds kept in pointer_mode.
    enum run_kind_t : int32_t {
        run_walk = 1,
        run_stand = 2,
        run_attack = 3,
        run_request_kind = 4,
        run_npc = 5
    };
    void walk_step(act::order_list_t& orders, unit::unit_t& unit, uint8_t flag,
                   const inputter::state_t& state, int32_t direction);
    void act_step(act::order_list_t& orders, unit::unit_t& unit, uint8_t flag, const inputter::state_t& state,
                  logic::exec_request_t& request);
    void stand_step(act::order_list_t& orders, unit::unit_t& unit, uint8_t flag,
                    const inputter::state_t& state, int32_t direction, uint8_t still_flag = 1);
    void run_npc_turn(act::order_list_t& orders, unit::unit_t& unit, uint8_t flag,
                      const inputter::state_t* state);
    void run_normal_attack(act::order_list_t& orders, unit::unit_t& unit, uint8_t flag,
                           const inputter::state_t& state, uint8_t attack_flag);
    // The forms that make and release their own order vector.
    void walk_step(unit::unit_t& unit, uint8_t flag, const inputter::state_t& state, int32_t direction);
    void attack_step(unit::unit_t& unit, uint8_t flag, const inputter::state_t& state);
    void run_act_step(unit::unit_t& unit, uint8_t flag, const inputter::state_t& state,
                      logic::exec_request_t& request);
    void run_npc_turn(unit::unit_t& unit, uint8_t flag);
    // The phase counter passed the player's phase: the non-player phase runs, then the player's turn.
    void start_player_turn();

    // The device pair of this frame's binding tests: keyboard unless the developer overlay takes typing, the
    // pad only while no pad modifier is held.
    data::device_pair_t device_pair() const;
    // A latched press while it counts (input open, undecided, the pointer usable and at most 0.3 s old); the
    // latch is emptied.
    latch_t take_latch(latch_t& latch, const inputter::state_t& state);

    data::KEYCFG* keycfg = nullptr;
    system_t* system = nullptr;
    Interface::interface_t* iface = nullptr;
    std::vector<std::shared_ptr<void>> overlay_hooks;
    std::vector<std::weak_ptr<void>> awaited;
    int64_t wheel_last = 0;
    double last_action_time = 0.0;
    phase_pair_t* player_phase = nullptr;
    std::unique_ptr<scratch_t> action_scratch;
    bool phase_idle = false;
    bool input_open = false;
    bool undecided = true;
    bool first_idle = true;
    int32_t pointer_mode = 0;
    int32_t turn_step_state = 4;
    std::shared_ptr<pending_lowers_t> pending_lowers;
    bool right_armed = false;
    std::unique_ptr<cursor_t> cursor = std::make_unique<cursor_t>();
    range_view_t range_view;
    D3DXVECTOR2 last_turn_mouse{-1.0f, -1.0f};
    D3DXVECTOR2 previous_mouse{-1.0f, -1.0f};
    bool modifier_held = false;
    std::shared_ptr<void> hover_view;
    press_t alt_press;
    bool show_held = false;
    std::shared_ptr<void> held_view;
    std::vector<trail_t> trail;
    assist_t assist;
    bool latched = false;
    bool swallow_next = false;
    latch_t cell_latch{never, -1, 0};
    latch_t act_latch, menu_latch, shortcut_latch, command_latch;
    double blocked_until = 0.0;
    // Whether the controller's entries are on the fast-forward, direction and diagonal stacks.
    std::array<bool, 3> bindings_pushed{};
    std::unique_ptr<walk_t> walk;

  private:
    // The controller's direction and diagonal key tables (the stacks hold pointers to them).
    input_info::direction_keys_t direction_table{};
    input_info::direction_keys_t diagonal_table{};
    data::KEYCFG::overlapable_t* fast_forward = nullptr;
    core::boost_binding_t pushed_boost{0, 0};
};

// The battle's current phase pair (compared with the player's).
main_t::phase_pair_t current_phase(const system_t& system);

} // namespace quillon::battle
