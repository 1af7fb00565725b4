// The battle controller's frame step: the whole work of one frame in its fixed order.
#include "battle/control/btMain.h"

#include "app/DIApplication.h"
#include "app/Settings.h"
#include "battle/act/commands.h"
#include "battle/control/btEventHooks.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/footer.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/stable_log_t.h"
#include "battle/logic/actions/valet_placement.h"
#include "battle/logic/move_scope.h"
#include "battle/logic/range_cells.h"
#include "battle/logic/unit_step.h"
#include "battle/logic/view_presenters.h"
#include "battle/state/btGlobals.h"
#include "battle/state/dungeon_roles.h"
#include "battle/stratum/floor_t.h"
#include "battle/system/btCampLink.h"
#include "battle/system/btSaving.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/InputPredicates.h"
#include "qlib/SystemTimer.h"
#include "scene/core.h"
#include "scene/input_info.h"

#include <algorithm>
#include <cmath>

namespace quillon::battle {

namespace {

constexpr double half_pi_f = 1.5707964f;
constexpr int32_t max_turn_steps_per_frame = 64;

bool main_step_mouse_down(uint32_t button) {
    const DIApplication* in = DIApplication::Get();
    return in && button < 5 && (in->mouse_state_.buttons[button] & 0x80);
}

bool main_step_mouse_pressed(uint32_t button) {
    const DIApplication* in = DIApplication::Get();
    return in && button < 5 && (in->mouse_state_.buttons[button] & 0x80) &&
           !(in->previousMouse_.buttons[button] & 0x80);
}

bool main_step_key_pressed_now(uint32_t key) {
    const DIApplication* in = DIApplication::Get();
    return in && key <= 255 && (in->keys_[key] & 0x80) && !(in->previousKeys_[key] & 0x80);
}

// The direction from one cell to another by the grid's rule; equal cells give -1.
int32_t main_step_direction_between(stratum::grid_point from, stratum::grid_point to) {
    const float dx = float(int64_t(to.x) - from.x), dy = float(int64_t(to.y) - from.y);
    if (dx == 0.0f && dy == 0.0f)
        return -1;
    return stratum::dir8_from_angle(float(std::atan2(dy, dx) + half_pi_f));
}

// The smallest key first; a null record counts as key 0.
int64_t heap_key(const std::unique_ptr<player_request_t>& r) {
    return r ? r->key : 0;
}

} // namespace

void main_t::input(const inputter::state_t& state) {
    // Self-removal during the step (or in a callback it runs) must not destroy the controller under it.
    const std::shared_ptr<main_t> keep = weak_from_this().lock();
    if (!keep)
        return;
    control_state_t& c = system->control;
    const double now = SystemTimer::now();
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    bool tail = false;

    // 1. Key bindings while the battle is on top and running.
    if (state.on_top && state.running)
        push_key_bindings();
    else
        release_key_bindings();

    // 2. Latching fresh presses while nothing is awaited.
    if (awaited.empty() && c.open_windows == 0 && !waits_for_top()) {
        if (state.accepts_input) {
            if (swallow_next && !is_busy())
                swallow_next = false;
            if (keycfg->action_2.pressed_consuming(device_pair())) {
                act_latch = {now, 1, 0};
                latched = true;
            }
            if (cursor->inside && main_step_mouse_down(0) &&
                (pointer_mode == 3 || main_step_mouse_pressed(0))) {
                const stratum::grid_no cell = stratum::cell_index(cursor->cell);
                if (cell >= 0) {
                    cell_latch = {now, cell, 0};
                    latched = true;
                }
            }
            auto latch_read = [&](latch_t& latch, key_read_t read) {
                if (read.value == 0)
                    return;
                if (read.on_release && swallow_next) {
                    swallow_next = false;
                    return;
                }
                latch = {now, read.value, uint8_t(read.on_release)};
                latched = true;
            };
            latch_read(menu_latch, read_menu_key(state, true));
            latch_read(shortcut_latch, read_shortcut_key(state, true));
            latch_read(command_latch, read_command_key(state, true));
        }
    } else if (latched) {
        act_latch = menu_latch = shortcut_latch = command_latch = latch_t{};
        cell_latch = {never, -1, 0};
        latched = false;
    }

    // 3. Follow-ups of the player's skills.
    if (!c.step_requests.empty()) {
        if (is_busy())
            tail = true;
        else if (player) {
            run_step_requests(state);
            tail = true;
        } else {
            c.step_requests.clear();
        }
    }
    // 4. Hand-overs, the smallest key first.
    if (!tail && !c.request_heap.empty()) {
        if (is_busy()) {
            tail = true;
        } else {
            while (!c.request_heap.empty()) {
                auto least =
                    std::min_element(c.request_heap.begin(), c.request_heap.end(),
                                     [](const auto& a, const auto& b) { return heap_key(a) < heap_key(b); });
                std::unique_ptr<player_request_t> request = std::move(*least);
                c.request_heap.erase(least);
                if (request && request->skill && player) {
                    run_request(state, *request);
                    tail = true;
                    break;
                }
            }
        }
    }
    // 5. The walk in progress.
    if (!tail && walk) {
        if (is_busy()) {
            tail = true;
        } else {
            for (const auto& [id, cell] : walk->places) {
                auto it = system->units.find(id);
                if (it == system->units.end() || !it->second)
                    continue;
                unit::unit_t& u = *it->second;
                u.dir = main_step_direction_between(u.area.low, cell);
                logic::set_unit_cell(u, cell);
                if (iface) {
                    iface->driver()->push(act::cmd::turn(*iface, id, u.dir, false, false));
                    iface->driver()->push(act::cmd::place_actor(*iface, id, cell));
                }
            }
            walk->places.clear();
            if (walk->steps_left > 0 && player) {
                --walk->steps_left;
                const stratum::grid_point at = player->area.low;
                if (at.x != walk->last_x || at.y != walk->last_y) {
                    walk->last_x = at.x;
                    walk->last_y = at.y;
                    trail.push_back({player->area, 0});
                }
                last_action_time = now;
                action_scratch.reset();
                walk_step(*player, uint8_t(player->pc_flag_kept()), state, player->dir);
                tail = true;
            } else {
                walk.reset();
                advance_turn_step();
            }
        }
    }
    // 6. Deferred requests, in order.
    if (!tail && !c.deferred.empty()) {
        if (is_busy()) {
            tail = true;
        } else {
            while (!c.deferred.empty()) {
                const player_request_t request = c.deferred.front();
                c.deferred.pop_front();
                if (request.skill && player) {
                    run_request(state, request);
                    tail = true;
                    break;
                }
            }
        }
    }
    if (!tail) {
        // 7. A valet that comes back in place of a lost one joins at once.
        if (std::optional<logic::pending_arrival_t> arrival = logic::take_pending_arrival()) {
            logic::valet_change_record_t change;
            change.cell = {arrival->x, arrival->y};
            change.growth = {arrival->level, arrival->best, arrival->experience};
            change.set_id = arrival->list_id;
            change.excluded = arrival->valet_id;
            act::order_list_t orders;
            logic::place_random_valet(*system, orders, change, nullptr);
            if (!orders.empty() && iface)
                act::play_orders(*iface, orders);
        }
        // 8. The after-action work runs until it is satisfied.
        // A player who loses every turn would hand the turn over without end in one frame: the next frame
        // goes on.
        if (state.accepts_input)
            for (int32_t steps = 0; steps < max_turn_steps_per_frame && needs_turn_step(); ++steps)
                advance_turn_step();
        // 9. Requests served when the input phase opens.
        if (!c.input_phase.empty()) {
            check_phase_events(state);
            if (can_accept_input_now(state))
                while (!c.input_phase.empty()) {
                    const player_request_t request = c.input_phase.front();
                    c.input_phase.pop_front();
                    if (request.skill && player) {
                        run_request(state, request);
                        check_phase_events(state);
                        break;
                    }
                }
        }
        // 10. The presence refresh asked for by the battle: hidden units out of contact show at once; what it
        // shows ends the frame.
        if (c.presence_refresh) {
            c.presence_refresh = false;
            if (!unit::presence_watch_list().empty() && player) {
                act::order_list_t orders;
                logic::update_registered_presence(orders, true, nullptr);
                if (!orders.empty() && iface) {
                    act::play_orders(*iface, orders);
                    return;
                }
            }
        }
    }

    // 11. Player-phase events: captures, youkon and kotodama go to the scripts, each kind only while the
    // player could still act after the one before.
    if (state.window_active && state.accepts_input && can_accept_input()) {
        if (!request_capture_events(*system) || can_accept_input_now(state))
            if (!request_youkon_events(*system) || can_accept_input_now(state))
                request_kotodama_events(*system);
    }
    c.events.clear();

    // 12. A pending notice pops an exclamation over the player while it stands in a corridor.
    if (!c.notices.empty() && c.notice_guard.expired()) {
        c.notices.clear();
        c.events.clear();
        if (player && logic::is_corridor_cell(player->area.low) && iface && iface->implement &&
            iface->implement->cockpit) {
            const stratum::grid_point cell = player->area.low;
            std::weak_ptr<Interface::cockpit_t> cockpit = iface->implement->cockpit;
            iface->driver2()->push(iface->callback([cockpit, cell] {
                if (auto c2 = cockpit.lock())
                    c2->pop_exclamation(cell);
            }));
            block_input_for(std::nextafter(0.8, 0.0));
        }
    }

    // 13-14. Phase events and the cursor.
    check_phase_events(state);
    pick_grid_cell(*cursor, state, player);

    // 15-16. While the input phase is open: the camera follow ends, the turn-limit and condition refreshes.
    if (input_open) {
        c.camera_follow.reset();
        const uint32_t turn_counter = system->turn.element[4];
        // Once after every change of the turn counter: the warnings of the turns spent.
        if (int32_t(turn_counter) != system->warning_base)
            system->check_turn_warnings(false);
        // After a turn the player passed to the others, the presence is looked at from the player's place.
        if (system->turn.further) {
            system->turn.further = false;
            // The sub-phase is the second value of the current phase pair.
            if (system->turn.element[6] == 1 && player) {
                act::order_list_t orders;
                const logic::presence_act_context_t context(player->id, iface);
                logic::update_registered_presence(orders, true, &context);
                if (!orders.empty()) {
                    logic::with_scope(orders, *player, stratum::cell_index(player->area.low),
                                      logic::sight_of(*player), false, false);
                    if (iface)
                        act::play_orders(*iface, orders);
                }
            }
        }
        const double input_dt = state.accepts_input ? state.running_dt : 0.0;
        if (turn_counter == c.refresh_turn_seen) {
            c.refresh_timer += input_dt;
            if (c.refresh_timer > 0.25) {
                c.refresh_timer = -std::numeric_limits<double>::infinity();
                refresh_conditions();
            }
        } else {
            c.refresh_turn_seen = turn_counter;
            c.refresh_timer = 0.0;
        }
    }

    // 17-18. The console, and the end once the battle has a result.
    if (debug_console(state))
        return;
    // A fallen unit's actor fades out on its own, past the point where the input opens: the battle waits
    // for it, else the death would be cut off by the next scene.
    if (input_open && data::last_result().code != -1 &&
        !(iface && iface->implement && iface->implement->deaths_fading > 0))
        suicide();

    // 19. The modifier, alternate and show bindings.
    const data::device_pair_t pair = device_pair();
    const input_info::input_inf_t* summary = state.input_summary;
    if (summary && summary->right_stick.source != -1) {
        modifier_held = true;
        alt_press = {};
    } else {
        modifier_held = keycfg->action_6.held_by_device(data::device_both, pair, main_step_mouse_down(3));
        const data::device_pair_t alt_pair{pair.keyboard && modifier_held, pair.pad && modifier_held};
        keycfg->action_6_alt.poll_press(alt_press, alt_pair, modifier_held && main_step_mouse_pressed(3));
    }
    show_held = keycfg->action_5.held_by_device(data::device_both, pair, false);

    // 20-21. The range view and the awake units.
    update_range_view();
    if (input_open && !system->awake_units.empty())
        system->refresh_awake_units();

    // 22-23. Action and command input.
    bool handled = false;
    if (const action_input_t action = read_action_input(state); action.kind != 0)
        handled = on_action_input(state, action);
    if (const key_read_t command = read_command_key(state, false); command.value != 0)
        handled = handled || on_command_key(state, command.value);

    // 24. The idle save: a save the run entries asked for is made once the player may act again.
    if (battle_globals().save_pending && input_open && !handled)
        idle_save(*system);

    // 25. The menu key.
    if (read_menu_key(state, false).value != 0)
        on_menu_key(state);

    // 26. A shortcut key: the camp's shortcut facility carries out that key's entry over the battle.
    if (const key_read_t shortcut = read_shortcut_key(state, false);
        shortcut.value >= 1 && shortcut.value <= 10) {
        right_armed = false;
        // The view is this controller's own: the battle it runs is the running one.
        open_node(state, camp_link().make_facility(make_view(system, this), 10, shortcut.value - 1));
    }

    // 27. The log view: the wheel and the log bindings.
    if (phase_idle && state.fresh_input && summary) {
        int32_t step = 0;
        if (summary->wheel_total > wheel_last)
            step = -1;
        else if (summary->wheel_total < wheel_last)
            step = 1;
        wheel_last = summary->wheel_total;
        press_t press;
        if (keycfg->actions_10_11.first.poll_press(press, pair, false).fired)
            step -= 1;
        if (keycfg->actions_10_11.second.poll_press(press, pair, false).fired)
            step += 1;
        if (step != 0 && iface && iface->implement && iface->implement->cockpit) {
            right_armed = false;
            std::shared_ptr<void> view = iface->implement->cockpit->open_log_history(step, nullptr).lock();
            open_node(state, view);
        }
    }

    // 28. Help and the radar.
    if (input_open && undecided && state.fresh_input) {
        if (main_step_key_pressed_now(0x71))
            open_help(state);
        int32_t step = main_step_mouse_pressed(2) ? 1 : 0;
        press_t press;
        if (keycfg->actions_8_9.first.poll_press(press, pair, false).fired)
            step -= 1;
        if (keycfg->actions_8_9.second.poll_press(press, pair, false).fired)
            step += 1;
        if (step != 0) {
            const std::vector<int32_t>& vars = data::ivalues();
            int32_t mode = vars.size() <= 5 ? 0 : vars[5];
            if (mode == 0)
                mode = 2;
            const int32_t next = mode < 1 || mode > 3 ? mode : step > 0 ? mode % 3 + 1 : (mode + 1) % 3 + 1;
            data::set_ivalue(5, next);
            if (iface && iface->implement && iface->implement->cockpit)
                iface->implement->cockpit->set_radar_mode(next);
            if (next != mode) {
                close_input(state, true);
                auto_save(true, true, false);
                swallow_next = true;
            }
        }
    }

    // 29. Facing.
    if (const turn_read_t turn = read_turn_direction(state); turn.direction != -1) {
        const int32_t facing = player ? player->dir : -1;
        if (facing != turn.direction && !alt_press.fired && modifier_held)
            keycfg->action_6.consume_all_held(data::device_pair_t::from(true));
        turn_player(turn.direction);
    }

    // 30. The player faces the pointed target, then the oblique guide while the show binding is held.
    face_cursor();
    const std::shared_ptr<stratum::floor_t> floor = system->field_view ? system->field_view->floor : nullptr;
    if (input_open && undecided && show_held && floor) {
        if (!held_view) {
            auto pair_view = std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>>();
            pair_view->first = floor->grid_lines();
            if (player)
                pair_view->second = floor->diagonal_rays(player->area);
            held_view = pair_view;
            Interface::push_footer_show_token(held_view); // the units' footers show while it lives
        }
    } else {
        held_view.reset();
    }

    // 31. The modifier guide and the assist marker.
    update_hover();
    assist.step(*system, handled || !input_open);
}

void main_t::refresh_conditions() {
    if (!iface)
        return;
    const std::shared_ptr<driver::container_t> sink = iface->driver2();
    for (const auto& [id, unit] : system->units) {
        if (!unit || unit->life() < 1.0 || unit->data_flag || !unit->is_present())
            continue;
        std::vector<int32_t> marks;
        unit->passive_32_values(marks);
        sink->push(iface->actor_condition(id, std::move(marks), {}));
    }
}

} // namespace quillon::battle
