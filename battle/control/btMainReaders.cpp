// The battle controller's input readers (menu, shortcut, command, facing and action input with the repeat
// timing of held inputs), the range view and modifier guide, and the helpers that close a frame's input or
// wait for a node the input opened.
#include "battle/control/btMain.h"

#include "app/Cursor.h"
#include "app/DIApplication.h"
#include "app/Settings.h"
#include "app/SoundCache.h"
#include "battle/interface/actor/footer.h"
#include "battle/interface/hud/click_wait_t.h"
#include "battle/logic/range_cells.h"
#include "battle/logic/spiral.h"
#include "battle/logic/targets.h"
#include "battle/state/btGlobals.h"
#include "battle/stratum/floor_t.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/InputPredicates.h"
#include "qlib/SystemTimer.h"
#include "scene/boost.h"
#include "scene/core.h"
#include "scene/pointer_keeper.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::battle {

namespace {

constexpr uint32_t mouse_left = 0, mouse_right = 1;

bool main_readers_mouse_down(uint32_t button) {
    const DIApplication* in = DIApplication::Get();
    return in && button < 5 && (in->mouse_state_.buttons[button] & 0x80);
}

bool main_readers_mouse_pressed(uint32_t button) {
    return main_readers_mouse_down(button) && !(DIApplication::Get()->previousMouse_.buttons[button] & 0x80);
}

bool main_readers_key_pressed_now(uint32_t key) {
    const DIApplication* in = DIApplication::Get();
    return in && key <= 255 && (in->keys_[key] & 0x80) && !(in->previousKeys_[key] & 0x80);
}

bool pad_pressed(uint32_t index) {
    const DIApplication* in = DIApplication::Get();
    return in && in->IsPadButtonTrigger(index);
}

uint32_t pad_flags() {
    const DIApplication* in = DIApplication::Get();
    return in ? in->GetPadFlags() : 0;
}

bool is_odd(int32_t direction) {
    return (direction & 1) != 0;
}

// A repeat or hold delay: f frame times and 0.05 s.
double delay(const inputter::state_t& state, double factor) {
    return factor * state.dt + 0.05;
}

// The unit of the battle whose area holds the cell, or null.
unit::unit_t* unit_at(system_t& system, stratum::grid_point cell) {
    for (const auto& [id, u] : system.units)
        if (u && cell.x >= u->area.low.x && cell.x < u->area.high.x && cell.y >= u->area.low.y &&
            cell.y < u->area.high.y)
            return u.get();
    return nullptr;
}

bool main_readers_contains(const stratum::grid_rect& a, stratum::grid_point c) {
    return c.x >= a.low.x && c.x < a.high.x && c.y >= a.low.y && c.y < a.high.y;
}

// The unit the cursor cell points the player at. A player without a ranged normal attack reaches what
// stands around it, so the search is forgiving: the cursor cell, then the ring around it. A ranged player
// reaches its attack-range cells, searched from the one nearest the cursor outward. A unit that refuses
// being targeted is passed over, and so is a hidden one, which the pointer must not give away.
unit::unit_t* pointed_unit(system_t& system, unit::unit_t& player, stratum::grid_point cursor_cell) {
    const auto candidate = [&](stratum::grid_point cell) -> unit::unit_t* {
        for (const auto& [id, u] : system.units)
            if (u && u.get() != &player && main_readers_contains(u->area, cell) && !u->row_flag_2_b() &&
                !u->is_hidden())
                return u.get();
        return nullptr;
    };
    if (!player.own_attack_profile().line) {
        for (int32_t i = 0; i < 9; ++i)
            if (unit::unit_t* u = candidate(logic::spiral_cell(cursor_cell, i, 0)))
                return u;
        return nullptr;
    }
    logic::cell_list_t cells = logic::attack_range_cells(player);
    const auto ring = [&](stratum::grid_point p) {
        return std::max(std::abs(p.x - cursor_cell.x), std::abs(p.y - cursor_cell.y));
    };
    std::stable_sort(cells.begin(), cells.end(), [&](auto a, auto b) { return ring(a) < ring(b); });
    for (const stratum::grid_point cell : cells)
        if (unit::unit_t* u = candidate(cell))
            return u;
    return nullptr;
}

// The direction the player may walk toward: the neighbour cell lies on the grid and no unit stands there.
int32_t walk_direction(system_t& system, const unit::unit_t& player, int32_t direction) {
    if (direction < 0 || direction > 7)
        return -1;
    const stratum::grid_point step = stratum::direction_offset(direction);
    const stratum::grid_point next{player.area.low.x + step.x, player.area.low.y + step.y};
    if (stratum::cell_index(next) < 0 || unit_at(system, next))
        return -1;
    return direction;
}

// A unit in the player's neighbour cell that counts for standing in place: its flag byte is set.
bool neighbour_counts(system_t& system, const unit::unit_t& player, int32_t direction) {
    if (direction < 0 || direction > 7)
        return false;
    const stratum::grid_point step = stratum::direction_offset(direction);
    const unit::unit_t* u = unit_at(system, {player.area.low.x + step.x, player.area.low.y + step.y});
    return u && u != &player && u->flag_byte != 0;
}

} // namespace

main_t::latch_t main_t::take_latch(latch_t& latch, const inputter::state_t& state) {
    latch_t taken = latch;
    const bool counts =
        input_open && undecided && state.fresh_input && SystemTimer::now() <= latch.time + latch_age;
    latch = latch_t{};
    if (&latch == &cell_latch)
        latch.value = -1;
    if (!counts) {
        taken = latch_t{};
        if (&latch == &cell_latch)
            taken.value = -1;
    }
    return taken;
}

// ---- readers ----

main_t::key_read_t main_t::read_menu_key(const inputter::state_t& state, bool live) {
    if (!live) {
        const latch_t l = take_latch(menu_latch, state);
        return {l.value, l.on_release != 0};
    }
    bool released = false;
    const bool was_armed = right_armed;
    if (right_armed && !main_readers_mouse_down(mouse_right))
        right_armed = false;
    if (cursor->inside) {
        if (!was_armed && main_readers_mouse_pressed(mouse_right))
            right_armed = true;
        else if (was_armed && !right_armed && data::mouse_released(mouse_right))
            released = true;
    }
    press_t press;
    keycfg->action_7.poll_press(press, device_pair(), released || main_readers_key_pressed_now(VK_ESCAPE));
    if (!press.fired)
        return {};
    return {modifier_held ? 0 : 1, press.on_release};
}

main_t::key_read_t main_t::read_shortcut_key(const inputter::state_t& state, bool live) {
    if (!live) {
        const latch_t l = take_latch(shortcut_latch, state);
        return {l.value, l.on_release != 0};
    }
    key_read_t found;
    for (int32_t i = 0; i < 10; ++i) {
        binding_t& b = keycfg->number_keys[i];
        const press_t press = b.press_by_device(data::device_keyboard, true);
        b.update_overlaps(data::device_keyboard, true, press.fired);
        if (press.fired && found.value == 0)
            found = {i + 1, press.on_release};
    }
    if (found.value != 0)
        return found;
    const uint32_t flags = pad_flags();
    if (flags != 1 && flags != 2)
        return {};
    const int32_t base = flags == 1 ? 0 : 5;
    for (uint32_t button = 1; button <= 4; ++button)
        if (pad_pressed(button - 1))
            return {base + int32_t(button), false};
    if (pad_pressed(4) || pad_pressed(5))
        return {base + 5, false};
    return {};
}

main_t::key_read_t main_t::read_command_key(const inputter::state_t& state, bool live) {
    if (!live) {
        const latch_t l = take_latch(command_latch, state);
        return {l.value, l.on_release != 0};
    }
    binding_t* const bindings[3] = {&keycfg->action_12, &keycfg->action_13, &keycfg->action_14};
    const data::device_pair_t pair = device_pair();
    for (int32_t i = 0; i < 3; ++i) {
        press_t press;
        if (bindings[i]->poll_press(press, pair, false).fired)
            return {0x10000050 + i, press.on_release};
    }
    return {};
}

main_t::turn_read_t main_t::read_turn_direction(const inputter::state_t& state) {
    const bool moved = cursor->mouse.x != previous_mouse.x || cursor->mouse.y != previous_mouse.y;
    previous_mouse = cursor->mouse;
    const press_t alt = alt_press;
    alt_press = {};
    if (!input_open || !undecided || !state.fresh_input)
        return {};

    const double now = SystemTimer::now();
    auto gives = [&](const input_info::input_inf_t::direction_t& d) {
        if (d.event == 0 || d.direction8 == -1)
            return false;
        if (d.event != 2 && now - last_action_time <= 0.1)
            return false;
        return !show_held || is_odd(d.direction8);
    };
    auto found_direction = [&](int32_t direction) {
        ResetCursorAutoMove();
        range_view.cell = stratum::unset_point;
        return turn_read_t{direction, false};
    };
    if (modifier_held && state.input_summary && gives(state.input_summary->keyboard)) {
        action_scratch.reset();
        return found_direction(state.input_summary->keyboard.direction8);
    }
    if (action_scratch) {
        const input_info::input_inf_t::direction_t pending = action_scratch->direction;
        action_scratch.reset();
        if (gives(pending))
            return found_direction(pending.direction8);
    }
    // The alternate binding turns toward a target: the first direction clockwise after the facing that has
    // one, or the nearest when every direction has one.
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (alt.fired && player && !player->has_condition(0x24000006)) {
        const stratum::float_point centre = stratum::cell_center(player->area);
        for (int32_t kind : {8, 7, 1}) {
            int32_t first = -1, nearest = -1, found = 0;
            float best = 0.0f;
            for (int32_t k = 1; k <= 8; ++k) {
                const int32_t direction = (player->dir + k) & 7;
                const std::shared_ptr<unit::unit_t> target = logic::find_first_target(
                    *player, kind, false, logic::attack_cells_in_dir(*player, direction), std::nullopt,
                    false);
                if (!target)
                    continue;
                ++found;
                if (first == -1)
                    first = direction;
                const stratum::grid_point step = stratum::direction_offset(direction);
                const stratum::float_point at = stratum::cell_center(target->area);
                const float dx = at.x - (centre.x + float(step.x)), dy = at.y - (centre.y + float(step.y));
                const float distance = dx * dx + dy * dy;
                if (nearest == -1 || distance < best) {
                    nearest = direction;
                    best = distance;
                }
            }
            if (found == 8)
                return found_direction(nearest);
            if (first != -1)
                return found_direction(first);
        }
    }
    if (cursor->direction != -1 && moved && core::pointer_keeper.in_use && !range_view.turn_pending &&
        (!show_held || is_odd(cursor->direction)))
        return {cursor->direction, true};
    return {};
}

main_t::action_input_t main_t::read_action_input(const inputter::state_t& state) {
    repeat_record_t& repeat = battle_globals().repeat;
    double& hold_time = battle_globals().hold_time;
    const bool primary = main_readers_mouse_down(mouse_left);
    if (!primary)
        hold_time = 0.0;
    const double now = SystemTimer::now();
    const bool skip_off = !g_settings.btlSkipEnable;

    auto disarm = [&] {
        repeat.first_due = repeat.next_due = 0.0;
        repeat.armed = 0;
    };
    auto finish = [&](action_input_t result) {
        if (!primary)
            pointer_mode = 0;
        return result;
    };
    if (!input_open || !undecided || !state.fresh_input) {
        disarm();
        return finish({});
    }
    const input_info::input_inf_t* summary = state.input_summary;
    if (modifier_held || !summary || summary->keyboard.event == 0 || summary->keyboard.direction8 == -1) {
        disarm();
    } else if (is_input_open()) {
        if (repeat.first_due == 0.0)
            repeat.first_due = now + delay(state, skip_off && core::is_boost_input_held() ? 5.0 : 1.0);
        repeat.direction = summary->keyboard.direction8;
        repeat.value = summary->keyboard.event;
        repeat.armed = 1;
    }
    auto rearm = [&] {
        repeat.armed = 0;
        if (repeat.next_due == 0.0)
            repeat.next_due = core::is_boost_input_held()
                                  ? now + delay(state, skip_off && is_input_open() ? 5.0 : 1.0)
                                  : now;
    };

    const data::device_pair_t pair = device_pair();
    const std::shared_ptr<unit::player_unit_t> player = system->player();

    // An act press: kind 2 while a stay-modifier is held on a device without the stay binding, else 3.
    const latch_t act = take_latch(act_latch, state);
    const bool act_pressed =
        act.value != 0 || keycfg->action_2.held_by_device(data::device_both, pair, false);
    if (act_pressed) {
        for (int device : {data::device_keyboard, data::device_pad}) {
            const bool free = device == data::device_keyboard ? keycfg->action_4.key() == 0
                                                              : keycfg->action_4.pad_button() <= 0;
            if (!free)
                continue;
            const bool first = keycfg->action_1.held_by_device(device, pair, false);
            if (keycfg->action_3.held_by_device(device, pair, first))
                return finish({2, -1, 0});
        }
        return finish({3, -1, 0});
    }
    for (int device : {data::device_keyboard, data::device_pad}) {
        const bool assigned =
            device == data::device_keyboard ? keycfg->action_4.key() != 0 : keycfg->action_4.pad_button() > 0;
        if (assigned && keycfg->action_4.held_by_device(device, pair, false))
            return finish({2, -1, 0});
    }

    // Held directions repeat once both repeat times have passed.
    if (!modifier_held && repeat.armed && now > repeat.first_due && now > repeat.next_due && player) {
        const int32_t direction = walk_direction(*system, *player, repeat.direction);
        if (direction != -1 && (!show_held || is_odd(direction))) {
            ResetCursorAutoMove();
            range_view.cell = stratum::unset_point;
            rearm();
            return finish({1, direction, 0});
        }
        if (neighbour_counts(*system, *player, repeat.direction)) {
            keycfg->action_3.set_overlap_states(data::device_both, 2);
            keycfg->action_1.set_overlap_states(data::device_both, 2);
            ResetCursorAutoMove();
            action_scratch.reset();
            range_view.cell = stratum::unset_point;
            return finish({2, repeat.direction, 1});
        }
        if (repeat.direction != -1 && (!show_held || is_odd(repeat.direction))) {
            action_scratch = std::make_unique<scratch_t>();
            action_scratch->direction = summary->keyboard;
        }
    }

    // A latched click on a target turns the player toward it and attacks.
    const latch_t cell = take_latch(cell_latch, state);
    if (cell.value >= 0 && (pointer_mode == 0 || pointer_mode == 3) && player &&
        ((range_view.valid && !range_view.on_self) || (modifier_held && !range_view.valid))) {
        bool has_target = false;
        stratum::float_point target{};
        if (!range_view.turn_pending && !range_view.holds.empty() && range_view.area != player->area) {
            target = stratum::cell_center(range_view.area);
            has_target = true;
        } else if (primary || cell.value == stratum::cell_index(cursor->cell)) {
            target = stratum::to_float_point(cursor->cell);
            has_target = true;
        }
        if (has_target) {
            const stratum::float_point centre = stratum::cell_center(player->area);
            const int32_t direction = dir8_from_vector({target.x - centre.x, target.y - centre.y});
            if (direction != -1) {
                turn_player(direction);
                range_view.cell = stratum::unset_point;
            }
            return finish({3, -1, 0});
        }
    }

    // The primary button: a walk, standing in place or an attack by the pointer.
    if (primary && (pointer_mode != 0 || (main_readers_mouse_pressed(mouse_left) && cursor->inside)) &&
        player) {
        if (main_readers_mouse_down(mouse_right))
            return finish(pointer_mode == 0 || pointer_mode == 3 ? action_input_t{3, -1, 0}
                                                                 : action_input_t{});
        if (range_view.valid && range_view.on_self)
            return finish(pointer_mode == 0 || pointer_mode == 2 ? action_input_t{2, -1, 0}
                                                                 : action_input_t{});
        if (cursor->direction != -1 && !modifier_held && now > hold_time) {
            if (pointer_mode == 0 || pointer_mode == 1 || pointer_mode == 5) {
                const int32_t direction = walk_direction(*system, *player, cursor->direction);
                if (direction != -1 && (!show_held || is_odd(direction))) {
                    if (hold_time == 0.0)
                        hold_time = now + delay(state, skip_off && is_input_open() ? 5.0 : 1.0);
                    return finish({1, direction, 0});
                }
            }
            if (pointer_mode == 0 || pointer_mode == 1 || pointer_mode == 2 || pointer_mode == 5)
                if (neighbour_counts(*system, *player, cursor->direction))
                    return finish({2, -1, 0});
        }
    }
    return finish({});
}

void main_t::update_range_view() {
    if (!core::pointer_keeper.in_use) {
        range_view.valid = false;
        return;
    }
    if (cursor->cell == range_view.cell)
        return;
    range_view.cell = cursor->cell;
    range_view.valid = false;
    range_view.on_self = false;
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!player)
        return;
    const stratum::grid_point c = cursor->cell;
    if (main_readers_contains(player->area, c)) {
        range_view.valid = true;
        range_view.on_self = true;
        range_view.area = player->area;
        return;
    }
    if (unit::unit_t* u = pointed_unit(*system, *player, c)) {
        range_view.valid = true;
        if (const std::shared_ptr<unit::hug_t> record = unit::chained_unit(*u))
            range_view.area = unit::chained_area(*record);
        else
            range_view.area = u->area;
    }
}

void main_t::face_cursor() {
    range_view.turn_pending = 1;
    range_view.holds.clear();
    if (!input_open || !undecided || !range_view.valid)
        return;
    range_view.holds.push_back(core::pointer_keeper.request(pointer_pointing));
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (player && player->area != range_view.area) {
        const stratum::float_point from = stratum::cell_center(player->area);
        const stratum::float_point to = stratum::cell_center(range_view.area);
        if (const int32_t direction = dir8_from_vector({to.x - from.x, to.y - from.y});
            direction >= 0 && direction <= 7) {
            if (cursor->mouse.x != last_turn_mouse.x || cursor->mouse.y != last_turn_mouse.y)
                turn_player(direction, true);
            range_view.turn_pending = 0;
            range_view.holds.push_back(core::pointer_keeper.request(pointer_turning));
            return;
        }
    }
    range_view.holds.push_back(core::pointer_keeper.request(pointer_pointing));
}

void main_t::update_hover() {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    const std::shared_ptr<stratum::floor_t> floor = system->field_view ? system->field_view->floor : nullptr;
    if (input_open && undecided && modifier_held && floor) {
        if (!hover_view) {
            auto view = std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>>();
            view->first = floor->grid_lines();
            if (player)
                view->second = floor->facing_rays(player->area, player->dir);
            hover_view = view;
            Interface::push_footer_show_token(hover_view); // the units' footers show while it lives
        }
    } else {
        hover_view.reset();
    }
}

void main_t::assist_t::step(system_t& system, bool suppressed) {
    if (suppressed) {
        if (time != 0.0) {
            time = 0.0;
            marker.reset();
        }
        return;
    }
    const double now = SystemTimer::now();
    if (time == 0.0) {
        time = now + 0.1;
        if (time == 0.0)
            time = std::numeric_limits<double>::denorm_min();
        return;
    }
    const std::shared_ptr<unit::player_unit_t> player = system.player();
    if (!player || (player->dir == facing && now <= time))
        return;
    facing = player->dir;
    time = std::numeric_limits<double>::max();
    const std::shared_ptr<stratum::floor_t> floor = system.field_view ? system.field_view->floor : nullptr;
    if (facing < 0 || facing > 7 || !floor || !logic::first_target_in_dir(*player, 8, facing, std::nullopt)) {
        marker.reset();
        return;
    }
    marker = floor->cell_squares(logic::attack_cells_in_dir(*player, facing), 0xFFFFD680);
}

// ---- per-step helpers ----

void main_t::close_input(const inputter::state_t& state, bool with_sound) {
    if (with_sound)
        sound::play(u"se001");
    const_cast<inputter::state_t&>(state).fresh_input = false;
    check_phase_events(state);
}

bool main_t::await_node(const std::shared_ptr<void>& token) {
    if (!token)
        return false;
    system->state->hold_boost(token);
    awaited.push_back(token);
    sound::play(u"se001");
    return true;
}

bool main_t::open_node(const inputter::state_t& state, const std::shared_ptr<void>& token) {
    if (!token)
        return false;
    system->state->hold_boost(token);
    awaited.push_back(token);
    close_input(state, true);
    swallow_next = true;
    return true;
}

bool main_t::open_help(const inputter::state_t& state) {
    return open_node(state, Interface::manual_t::create(system, nullptr).lock());
}

} // namespace quillon::battle
