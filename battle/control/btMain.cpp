#include "battle/control/btMain.h"

#include "app/Cursor.h"
#include "app/DIApplication.h"
#include "app/Process.h"
#include "app/Settings.h"
#include "app/SoundCache.h"
#include "battle/control/btCallbacks.h"
#include "battle/control/btRuns.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/msgbox_t.h"
#include "battle/logic/actions/walk_t.h"
#include "battle/logic/btPlayerSetup.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/InputPredicates.h"
#include "qlib/LocalText.h"
#include "qlib/SystemTimer.h"
#include "scene/boost.h"
#include "scene/core.h"
#include "scene/devoverlay.h"
#include "scene/driver.h"

#include <algorithm>
#include <cmath>

namespace quillon::battle {

namespace {

// The battle kind byte of the stage record (byte 2 of its kind word); 0 without one.
int32_t battle_kind(const system_t& system) {
    return system.stage_record ? (uint32_t((*system.stage_record)[0]) >> 16) & 0xFF : 0;
}

// The developer overlay is taking typed input (keyboard bindings are not read then).
bool overlay_typing(const system_t& system) {
    return system.overlay && system.overlay->is_active();
}

bool main_mouse_down(uint32_t button) {
    const DIApplication* in = DIApplication::Get();
    return in && button < 5 && (in->mouse_state_.buttons[button] & 0x80);
}

// The overlay registration of one line supplier.
std::shared_ptr<void> push_overlay_line(system_t& system, std::function<void(std::u16string&)> fill) {
    if (!system.overlay)
        return nullptr;
    return system.overlay->raw_push([fill = std::move(fill)](basic_string_t<WCHAR>& line) {
        std::u16string text;
        fill(text);
        line = basic_string_t<WCHAR>(text.c_str());
    });
}

// Unpacks four key bytes into a direction table.
input_info::direction_keys_t unpack_keys(uint32_t word) {
    return {word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF, (word >> 24) & 0xFF};
}

// Removes the last entry for which `same` holds from a stack.
template <class T, class Same> void remove_last(std::vector<T>& stack, Same&& same) {
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (same(*it)) {
            stack.erase(std::next(it).base());
            return;
        }
}

} // namespace

main_t::phase_pair_t current_phase(const system_t& system) {
    return {system.turn.element[5], system.turn.element[6]};
}

main_t::main_t(const std::shared_ptr<main_t>& self, system_t* system, int32_t unused,
               phase_pair_t* player_phase)
    : keycfg(&data::KEYCFG::instance()), system(system), iface(system->presentation.get()),
      player_phase(player_phase) {
    (void)unused;
    set_weak_this(self);
    system->inputters->weak_list_push_pruned(self);
    system->owned->adopt(self);
    // While the controller lives the battle's draw reports it busy.
    system->busy_tokens->tokens.push_back(std::weak_ptr<void>(self));
    // A dash leaves the cells it passes on this controller's trail while the controller lives.
    logic::set_dash_trail_sink(
        [weak = std::weak_ptr<main_t>(self)](battle_state_t& battle, const stratum::grid_rect& cell) {
            if (const std::shared_ptr<main_t> c = weak.lock(); c && c->system == &battle)
                c->trail.push_back({cell, 0});
        });
    overlay_hooks.push_back(
        push_overlay_line(*system, [this](std::u16string& out) { describe_screen(out, *cursor); }));
    overlay_hooks.push_back(
        push_overlay_line(*system, [this](std::u16string& out) { describe_point(out, *cursor); }));
    overlay_hooks.push_back(push_overlay_line(*system, [this](std::u16string& out) {
        const auto& t = this->system->turn.element;
        describe_cell(out, *cursor, turn_numbers_t{t[6], t[5], t[4], t[7]});
    }));
    if (battle_kind(*system) == 1) {
        const std::u16string text = btText::expand(6).text;
        if (!text.empty()) {
            if (iface && iface->implement && iface->implement->cockpit) {
                const uint64_t serial = logic::action_serial();
                std::weak_ptr<Interface::cockpit_t> cockpit = iface->implement->cockpit;
                iface->driver()->push(iface->callback([cockpit, serial, text] {
                    if (auto c = cockpit.lock())
                        c->add_log(serial, wstring_t(text.c_str()));
                }));
            }
            awaited.push_back(Interface::notice_msgbox_t::create(system, wstring_t(text.c_str()), nullptr));
        }
    }
}

main_t::~main_t() {
    release_key_bindings();
}

bool main_t::is_input_open() const {
    return input_open || const_cast<main_t*>(this)->can_accept_input();
}

// ---- tests ----

bool main_t::is_busy() {
    while (!awaited.empty() && awaited.back().expired())
        awaited.pop_back();
    if (!awaited.empty())
        return true;
    if (iface && iface->main_driver && iface->main_driver->detail && !iface->main_driver->detail->empty())
        return true;
    return system->control.open_windows != 0 || waits_for_top();
}

bool main_t::waits_for_top() {
    control_state_t& c = system->control;
    if (!c.wait_for_top)
        return false;
    const auto& stack = GetProcessStack();
    if (stack.empty() || stack.back() != c.expected_top)
        return true;
    c.wait_for_top = false;
    return false;
}

bool main_t::needs_turn_step() {
    if (pending_lowers)
        return true;
    return player_phase && current_phase(*system) != *player_phase && !is_busy();
}

bool main_t::can_accept_input() {
    return player_phase && current_phase(*system) == *player_phase && !is_busy() &&
           SystemTimer::now() > blocked_until;
}

bool main_t::can_accept_input_now(const inputter::state_t& state) {
    return state.window_active && state.accepts_input && can_accept_input();
}

void main_t::block_input_for(double seconds) {
    if (std::isnan(seconds))
        return;
    const double until = SystemTimer::now() + seconds;
    blocked_until = std::isnan(blocked_until) ? until : std::max(blocked_until, until);
}

data::device_pair_t main_t::device_pair() const {
    return data::device_pair_t::from(!overlay_typing(*system));
}

void main_t::update_phase_flags(const inputter::state_t& state) {
    const bool ready = state.window_active && state.accepts_input && can_accept_input();
    bool subject = ready && system->has_subject();
    if (ready && !phase_idle && state.input_summary)
        wheel_last = state.input_summary->wheel_total;
    phase_idle = ready;
    // The automatic cursor move stops first; the phase opens in a later check.
    if (subject && !input_open && g_settings.cursorAutoMove && g_cursor.target.x >= 0) {
        ResetCursorAutoMove();
        subject = false;
    }
    const bool opening = subject && !input_open;
    input_open = subject;
    if (opening) {
        last_action_time = 0.0;
        alt_press = {};
        action_scratch.reset();
        range_view.cell = stratum::unset_point;
        keycfg->rearm_all(!overlay_typing(*system));
        if (!main_mouse_down(0))
            pointer_mode = 0;
        if (system->control.arrival_pending) {
            system->control.arrival_pending = false;
            const std::vector<sound::voice_t> lines = take_arrival_lines();
            if (!lines.empty())
                sound::speak(lines, 1.0f, 0.0f);
        }
    }
    undecided = data::last_result().code == -1;
}

std::vector<sound::voice_t> main_t::take_arrival_lines() {
    std::vector<unit::action_entry_t> entries;
    if (battle_kind(*system) == 3) {
        const int32_t serial = system->stage_record ? (*system->stage_record)[1] : 0;
        if (logic::remembered_arrival_value() != serial) {
            logic::remember_arrival_value(serial);
            for (const auto& [id, u] : system->units)
                if (u && u->row && (u->row[70] & 0x20) && (u->flag_byte & 0x02))
                    u->append_actions(entries, 1, 0);
        }
    } else if (logic::take_arrival_speech_flag()) {
        entries = logic::player_special_actions(*system, 1);
    }
    std::vector<sound::voice_t> lines;
    for (const unit::action_entry_t& e : entries) {
        sound::voice_t voice;
        voice.id = uint16_t(e.id);
        voice.sub = uint8_t(e.value);
        voice.kind = e.kind;
        lines.push_back(voice);
    }
    return lines;
}

void main_t::check_phase_events(const inputter::state_t& state) {
    const bool was_open = input_open;
    update_phase_flags(state);

    if (first_idle && phase_idle && !input_open && !system->has_subject()) {
        first_idle = false;
        if (system->finish_asap) {
            if (iface)
                iface->driver()->join();
            suicide();
            return;
        }
        const std::u16string name = btText::name(data::ivalue_at(0)).c_str();
        const std::u16string question =
            INTERNATIONAL::format_local(btText::entry_t::wide(btText::text(0, 27)).c_str(), {name});
        const wstring_t caption = btText::entry_t::wide(btText::text(0, 28));
        std::weak_ptr<main_t> weak = weak_from_this();
        std::weak_ptr<Interface::query_msgbox_t> box = ask_yes_no(
            *this, wstring_t(question.c_str()), caption,
            [weak](const driver::node_ptr&) {
                if (std::shared_ptr<main_t> self = weak.lock())
                    self->suicide();
            },
            nullptr);
        if (box.expired()) {
            if (iface)
                iface->driver()->join();
            suicide();
            return;
        }
        awaited.push_back(box);
        update_phase_flags(state);
    }

    int32_t& win = system->general.win_event;
    if (win != 0 && input_open && (!was_open || win > 1)) {
        bool held_back = false;
        for (const auto& [id, unit] : system->units)
            if (unit && unit->flag_byte != 0)
                held_back = true;
        if (held_back) {
            win = 1;
            return;
        }
        win = 0;
        const double wait = system->finish_asap ? 2.0 : 0.0;
        std::function<void()> done;
        if (system->finish_asap)
            done = win_wait_done(std::static_pointer_cast<system_t>(system->shared_from_this()));
        if (iface) {
            driver::node_ptr node = iface->driver()->join()->push(iface->wait_time(wait));
            node->push(iface->callback([weak = std::weak_ptr<Interface::implement_t>(iface->owner), done] {
                // A weak link: the command lives in the presentation it would otherwise keep alive.
                if (std::shared_ptr<Interface::implement_t> implement = weak.lock();
                    implement && implement->handle)
                    implement->handle->request_adv("win_event", nullptr, done);
            }));
        }
        update_phase_flags(state);
    }
}

void main_t::push_key_bindings() {
    if (!bindings_pushed[0] || !bindings_pushed[1] || !bindings_pushed[2])
        keycfg->rebuild_overlaps();
    if (!bindings_pushed[0]) {
        fast_forward = &keycfg->action_1;
        pushed_boost = {fast_forward->key(), uint32_t(std::max(0, fast_forward->pad_button()))};
        core::boost_bindings.push_back(pushed_boost);
        bindings_pushed[0] = true;
    }
    if (!bindings_pushed[1]) {
        direction_table = unpack_keys(keycfg->direction_keys);
        input_info::direction_key_bindings.push_back(&direction_table);
        bindings_pushed[1] = true;
    }
    if (!bindings_pushed[2]) {
        diagonal_table = unpack_keys(keycfg->spare_keys);
        input_info::diagonal_key_bindings.push_back(&diagonal_table);
        bindings_pushed[2] = true;
    }
}

void main_t::release_key_bindings() {
    if (bindings_pushed[0])
        remove_last(core::boost_bindings, [this](const core::boost_binding_t& b) {
            return b.key == pushed_boost.key && b.pad_button == pushed_boost.pad_button;
        });
    if (bindings_pushed[1])
        remove_last(input_info::direction_key_bindings,
                    [this](const input_info::direction_keys_t* t) { return t == &direction_table; });
    if (bindings_pushed[2])
        remove_last(input_info::diagonal_key_bindings,
                    [this](const input_info::direction_keys_t* t) { return t == &diagonal_table; });
    bindings_pushed = {};
}

} // namespace quillon::battle
