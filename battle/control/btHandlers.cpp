// The player's command handlers: a move, a stand or a normal attack from the action reader, a turn of the
// player, a command binding's skill, the menu binding, the battle's queued requests of the player, and the
// game-state view the camp screens work on.
#include "app/SoundCache.h"
#include "battle/control/btMain.h"
#include "battle/control/btRuns.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/msgbox_t.h"
#include "battle/interface/interface_t.h"
#include "battle/logic/exec_request_t.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "battle/system/btCampLink.h"
#include "battle/system/btProcess.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/GameStateInterface.h"
#include "data/MasterTables.h"
#include "qlib/HookRegistry.h"
#include "qlib/SystemTimer.h"
#include "qlib/log.h"
#include "scene/core.h"

namespace quillon::battle {

namespace {

// The condition under which a refused move names the player's binding.
constexpr int32_t bound_condition = 0x24000007;

// The player's action flag (kept only while the player has passive kind 27).
uint8_t action_flag(unit::player_unit_t& player) {
    return uint8_t(player.pc_flag_kept());
}

view_maker_t& view_maker() {
    static view_maker_t maker = nullptr;
    return maker;
}

} // namespace

void set_view_maker(view_maker_t maker) {
    view_maker() = maker;
}
QUILLON_HOOK("battle", "set_view_maker", view_maker(), view_maker() = nullptr);

std::shared_ptr<camp::io_t> make_view(system_t* battle, main_t* controller) {
    if (!view_maker()) {
        LogLine("battle: no game-state view is installed; the camp screens get none");
        return nullptr;
    }
    return view_maker()(battle, controller);
}

std::shared_ptr<camp::io_t> main_t::make_io() {
    system_t* battle = current_battle();
    if (!battle)
        return nullptr;
    std::shared_ptr<controller_link_t> link = battle->player_controller.lock();
    auto* controller = dynamic_cast<main_t*>(link.get());
    if (!controller)
        return nullptr;
    return make_view(battle, controller);
}

bool main_t::on_action_input(const inputter::state_t& state, const action_input_t& action) {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!player)
        return false;
    switch (action.kind) {
    case 1:
        if (player->action_block_reason() != 0 || !player->can_move()) {
            const int32_t text = player->has_condition(bound_condition) ? 142 : 141;
            awaited.push_back(Interface::notice_msgbox_t::create(system, text, nullptr));
            sound::play(u"se001");
            return false;
        }
        last_action_time = SystemTimer::now();
        action_scratch.reset();
        if (!system->control.camera_follow)
            system->control.camera_follow = std::make_shared<int32_t>(0);
        if (iface)
            iface->driver2()->push(iface->regard(player->id));
        walk_step(*player, action_flag(*player), state, action.direction);
        break;
    case 2: {
        act::order_list_t orders;
        stand_step(orders, *player, action_flag(*player), state, action.direction, action.flag);
        break;
    }
    case 3:
        if (player->action_block_reason() != 0 || !player->can_weapon_attack())
            return false;
        attack_step(*player, action_flag(*player), state);
        break;
    default:
        return false;
    }
    swallow_next = true;
    return true;
}

bool main_t::turn_player(int32_t direction, bool clear_cell) {
    last_action_time = SystemTimer::now();
    action_scratch.reset();
    if (const std::shared_ptr<unit::player_unit_t> player = system->player();
        player && direction >= 0 && direction <= 7 && player->dir != direction) {
        player->dir = direction;
        hover_view.reset();
        update_hover();
        if (iface)
            iface->visit_actor_commands(player->id)->push(iface->turn(player->id, direction, false, false));
        if (clear_cell)
            range_view.cell = stratum::unset_point;
    }
    last_turn_mouse = cursor->mouse;
    return true;
}

bool main_t::run_request(const inputter::state_t& state, const player_request_t& queued) {
    if (!queued.skill)
        return false;
    logic::exec_request_t request(queued.skill, queued.first, {}, false);
    return run_request(state, request);
}

bool main_t::run_request(const inputter::state_t& state, logic::exec_request_t& request) {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!player || !request.record)
        return false;
    // A two-person skill names the partner of the player's kind when the party has two.
    const info::skillinf_t row(request.record);
    if ((uint32_t(row.i32(0)) >> 24) == 0x14 && request.context_value == 0 && data::exist().size() >= 2) {
        const int32_t own = player->row_id();
        request.context_value = own == 10 ? 20 : own == 20 ? 10 : 0;
    }
    act::order_list_t orders;
    act_step(orders, *player, action_flag(*player), state, request);
    return true;
}

bool main_t::run_step_requests(const inputter::state_t& state) {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    std::deque<player_request_t>& queue = system->control.step_requests;
    if (!player) {
        queue.clear();
        return false;
    }
    bool save_due = false;
    act::order_list_t orders;
    while (!queue.empty()) {
        const player_request_t front = queue.front();
        queue.pop_front();
        save_due = save_due || front.first_of_batch;
        if (!front.skill)
            continue;
        logic::exec_request_t request(front.skill, front.first, {}, false);
        act::order_list_t part;
        act_step(part, *player, action_flag(*player), state, request);
        orders.insert(orders.end(), part.begin(), part.end());
    }
    if (save_due)
        battle_globals().save_pending = true;
    pointer_mode = run_request_kind;
    turn_step_state = 0;
    system->boost(0.1);
    return true;
}

bool main_t::on_command_key(const inputter::state_t& state, int32_t command) {
    const std::optional<info::skillinf_t> row = info::skill_row(command);
    if (row && row->i32(0) == command) {
        const std::shared_ptr<unit::player_unit_t> player = system->player();
        const std::shared_ptr<camp::io_t> view = make_view(system, this);
        if (view && view->can_act(row->data())) {
            camp::action_context_t context;
            context.input = const_cast<inputter::state_t*>(&state);
            if (view->normal_attack(row->data(), context) != camp::io_t::not_started) {
                swallow_next = true;
                const_cast<inputter::state_t&>(state).fresh_input = false;
                return true;
            }
        }
    }
    sound::play(u"se003");
    return false;
}

bool main_t::on_menu_key(const inputter::state_t& state) {
    right_armed = false;
    std::shared_ptr<camp::io_t> view = make_io();
    std::weak_ptr<void> node = camp_link().open_camp_menu(view, 1, 0);
    std::shared_ptr<void> live = node.lock();
    if (!live)
        return false;
    // The menu's caption band: the floor's name with no screen caption yet, owned by the menu.
    if (view)
        view->show_text(0, live, 0);
    system->state->hold_boost(live);
    // The menu's windows stand where the battle log scrolls: the log waits, out of sight, until it closes.
    if (iface && iface->implement && iface->implement->cockpit)
        iface->implement->cockpit->hide_log_while(node);
    awaited.push_back(node);
    close_input(state, true);
    swallow_next = true;
    return true;
}

} // namespace quillon::battle
