#include "scene/core.h"

#include "app/D3DApplication.h"
#include "app/DIApplication.h"
#include "app/DialogSupport.h"
#include "app/Process.h"
#include "app/Settings.h"
#include "app/ShellServices.h"
#include "app/SoundCache.h"
#include "app/WndProc.h"
#include "scene/boost.h"
#include "scene/graphic_scopes.h"
#include "scene/has_3d.h"
#include "scene/has_adv.h"
#include "scene/pointer_keeper.h"
#include "scene/screen_geometry.h"
#include "scene/system_hooks.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace quillon::core {

namespace {

std::weak_ptr<core_t::state_maker_t> g_state_maker;
graphic::matrix_ptr g_layout_matrix;

CProcess* top_process() {
    const auto& stack = GetProcessStack();
    return stack.empty() ? nullptr : stack.back();
}

bool system_menu_open() {
    const auto& open = GetSystemMenuServices().systemMenuOpen;
    return open && open();
}

template <class V> void release_all_of(V& v) {
    V taken = std::move(v);
    v.clear();
    taken.clear(); // destructors may append to `v` again
}

} // namespace

// ---- shared state ----

std::shared_ptr<core_t::state_maker_t> core_t::state_maker_t::get_or_create() {
    std::shared_ptr<state_maker_t> s = g_state_maker.lock();
    if (!s) {
        s = std::make_shared<state_maker_t>();
        s->foreground = GetForegroundWindow() == GetMainWindow();
        g_state_maker = s;
    }
    return s;
}

void core_t::state_maker_t::hold_boost(const std::shared_ptr<void>& token) {
    if (!token)
        return;
    while (!hold_tokens.empty() && hold_tokens.front().expired())
        hold_tokens.pop_front();
    while (!hold_tokens.empty() && hold_tokens.back().expired())
        hold_tokens.pop_back();
    hold_tokens.push_back(token);
}

bool core_t::state_maker_t::boost_held() {
    while (!hold_tokens.empty() && hold_tokens.front().expired())
        hold_tokens.pop_front();
    return !hold_tokens.empty();
}

// ---- layout matrix ----

graphic::matrix_ptr layout_matrix() {
    if (g_layout_matrix)
        return g_layout_matrix;
    const RECT r = screen_geometry::layout_rect();
    graphic::matrix_ptr m = graphic::identity_matrix();
    const float sx = (float)(r.right - r.left) / 1280.0f, sy = (float)(r.bottom - r.top) / 720.0f;
    if (sx != 1.0f || sy != 1.0f) {
        m = std::make_shared<D3DXMATRIXA16>();
        D3DXMatrixScaling(m.get(), sx, sy, 1.0f);
    }
    if (r.left != 0 || r.top != 0) {
        D3DXMATRIXA16 t;
        D3DXMatrixTranslation(&t, (float)r.left, (float)r.top, 0.0f);
        auto moved = std::make_shared<D3DXMATRIXA16>();
        D3DXMatrixMultiply(moved.get(), m.get(), &t);
        m = moved;
    }
    g_layout_matrix = m;
    return m;
}

void reset_layout_matrix() {
    g_layout_matrix.reset();
}

// ---- construction and teardown ----

core_t::core_t(const std::shared_ptr<core_t>& self, has_3d_t* has_3d, has_adv_t* has_adv)
    : has_3d(has_3d), has_adv(has_adv) {
    if (self)
        set_weak_this(self);
    state = state_maker_t::get_or_create();
    busy_tokens = std::make_unique<busy_tokens_t>();
    owned = std::make_unique<suicider::owner_list_t>();
    drawers = std::make_unique<draw::container_t>();
    advancers = std::make_unique<advancer::container_t>();
    inputters = std::make_unique<inputter::container_t>();
    input_summary = std::make_unique<input_info::input_inf_t>();

    auto implement = std::make_shared<devoverlay::implement_t>(drawers.get());
    inputters->weak_list_push_pruned(implement);
    overlay = std::make_shared<devoverlay::debug_t>(implement);

    created_at = scene_system::hooks().clock();
    vsync_off = g_presentParameters.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE;

    const RECT l = screen_geometry::layout_rect();
    const SIZE s = screen_geometry::screen_size();
    if (!(l.left <= 0 && l.top <= 0 && l.right > s.cx && l.bottom > s.cy)) {
        RECT a{}, b{};
        if (l.left >= 1) {
            a = RECT{0, 0, l.left, s.cy};
            b = RECT{l.right, 0, s.cx, s.cy};
        } else if (l.top >= 1) {
            a = RECT{0, 0, s.cx, l.top};
            b = RECT{0, l.bottom, s.cx, s.cy};
        }
        owned->adopt(drawers->weak_list_push_pruned(std::make_shared<letterbox_t>(a, b)));
    }
    owned->adopt(drawers->weak_list_push_pruned(std::make_shared<restore_t>()));

    RegisterSystemMenuListener(system_menu_listener, this);

    if (!weak_from_this().expired()) {
        if (!pointer_keeper.raise_owner(this))
            pointer_keeper.owners.push_back(weak_from_this());
    }
    pointer_keeper.hide_until_moved();
}

core_t::~core_t() {
    teardown();
}

void core_t::teardown() {
    UnregisterSystemMenuListener(system_menu_listener, this);
    release_all_of(pending_release);
    release_all_of(timed_keep_alives);
    release_all_of(kept);
    owned->release_all();
    // Releasing objects can make or register further objects: the passes catch them.
    for (int pass = 0; pass < 10; ++pass) {
        busy_tokens->tokens.clear();
        busy_tokens->compact_at = 8;
        advancers->release_entries();
        inputters->release_entries();
        drawers->release_entries();
        release_all_of(pending_release);
        release_all_of(timed_keep_alives);
        release_all_of(kept);
        owned->release_all();
    }
    subscribers.clear();
    booster.reset();
    overlay.reset();
}

void core_t::system_menu_listener(int opened, void* data) {
    auto* core = static_cast<core_t*>(data);
    if (opened)
        core->state->interrupted = true;
    else
        core->state->input_block = 0.25;
}

// ---- virtual operations ----

void core_t::activate() {
    if (has_3d)
        has_3d->attach(*this);
    if (DIApplication* in = DIApplication::Get())
        in->Refresh(g_dialogNesting > 0);
}

void core_t::deactivate() {
    running = false;
}

void core_t::on_boost_changed(bool) {}

double core_t::boost_factor() {
    return 5.0;
}

// ---- the step ----

void core_t::release_pending() {
    release_all_of(pending_release);
}

void core_t::extra_input_poll() {
    if (DIApplication* in = DIApplication::Get()) {
        in->AddTime(DBL_MIN);
        poll_input_and_menu_button();
    }
}

void core_t::adventure_hook(inputter::state_t& st) {
    if (!has_adv || !st.accepts_input)
        return;
    if (has_adv->on_step(process, st, *busy_tokens)) {
        st.accepts_input = false;
        st.hold = false;
    }
}

bool core_t::advance_pass(inputter::state_t& st) {
    repeat_requested = false;
    input_summary->update();
    inputters->dispatch(st);
    advancers->sort_if_stale();
    advancers->for_each(st);
    pointer_keeper.update(st);
    if (has_adv)
        return has_adv->on_step(process, st, *busy_tokens);
    return false;
}

void core_t::input_pass(inputter::state_t& st) {
    input_summary->update();
    inputters->dispatch(st);
    adventure_hook(st);
}

void core_t::step(CProcess* body, bool hold, double dt) {
    process = body;
    std::shared_ptr<state_maker_t> s = state;

    if (stepped_since_draw)
        release_pending();
    else
        stepped_since_draw = true;

    for (size_t i = 0; i < timed_keep_alives.size();) {
        timed_keep_alive_t& entry = timed_keep_alives[i];
        if (std::isnan(entry.seconds)) {
            std::shared_ptr<void> object = std::move(entry.object);
            timed_keep_alives.erase(timed_keep_alives.begin() + (ptrdiff_t)i);
            object.reset(); // may append further entries
            continue;
        }
        entry.seconds -= dt;
        if (entry.seconds <= 0.0)
            entry.seconds = std::numeric_limits<double>::quiet_NaN();
        ++i;
    }

    CProcess* top = top_process();
    bool now_boosted = false;
    if (s->skip_next_dt && dt > 0.0) {
        s->skip_next_dt = false;
        dt = 0.0;
    } else {
        const bool held = is_boost_input_held();
        const bool scaled = !(s->time_scale == 1.0);
        if ((held || scaled) && top && top == body) {
            if (held) {
                const double f = boost_factor();
                if (f > 1.0 && !s->boost_held()) {
                    dt *= f;
                    now_boosted = true;
                }
            }
            if (scaled)
                dt *= s->time_scale;
        }
    }
    if (now_boosted != s->boosted_reported) {
        s->boosted_reported = now_boosted;
        on_boost_changed(now_boosted);
    }

    const DIApplication* in = DIApplication::Get();
    const int32_t poll = in ? in->pollCount_ : 0;
    const bool stale = s->input_block > 0.0 || s->last_poll_stamp == poll;

    inputter::state_t st;
    st.dt = dt;
    st.window_active = scene_system::hooks().main_window_active() && !s->interrupted;
    st.on_top = top && top == body;
    const bool not_running = (body && !body->updateEnabled_) ||
                             (!st.window_active && g_settings.pauseInactive) || system_menu_open();
    if (not_running) {
        st.running = false;
        st.running_dt = 0.0;
        st.accepts_input = false;
    } else {
        st.running = true;
        st.running_dt = hold ? 0.0 : dt;
        st.accepts_input = hold ? false : st.on_top;
    }
    st.fresh_input = st.accepts_input && st.window_active && !stale && !hold;
    st.hold = hold;
    st.boosted = now_boosted;
    st.inputters = inputters.get();
    st.input_summary = input_summary.get();

    s->interrupted = false;
    s->last_poll_stamp = poll;
    if (s->input_block > 0.0)
        s->input_block -= dt;

    struct current_guard {
        state_maker_t& s;
        ~current_guard() { s.current = nullptr; }
    } guard{*s};
    s->current = &st;
    boosted = now_boosted;

    adventure_hook(st);
    if (!s->input_lock.expired()) {
        st.fresh_input = false;
        st.accepts_input = false;
        st.hold = false;
        st.running = false;
    }

    if (st.accepts_input && st.running_dt > 0.0 && !booster.expired()) {
        const int32_t minimum = vsync_off ? 1 : 2;
        const int32_t n = std::max((int32_t)std::ceil(st.dt / (1.0 / 59.0)), minimum);
        st.dt /= n;
        st.running_dt /= n;
        if (advance_pass(st))
            return;
        repeat_requested = true;
        for (int32_t k = 2; k <= n; ++k) {
            extra_input_poll();
            if (advance_pass(st))
                return;
        }
        st.dt = st.running_dt = DBL_MIN;
        while (repeat_requested) {
            extra_input_poll();
            if (advance_pass(st))
                return;
        }
        extra_input_poll();
        input_pass(st);
    } else {
        if (advance_pass(st))
            return;
        if (!booster.expired())
            repeat_requested = true;
        while (repeat_requested) {
            st.dt = st.running_dt = DBL_MIN;
            extra_input_poll();
            if (advance_pass(st))
                return;
        }
    }
}

// ---- messages ----

bool core_t::window_message(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_ACTIVATE && hwnd == GetMainWindow()) {
        state->foreground = wParam != 0;
        if (wParam != 0)
            state->input_block = 0.25;
        else
            state->interrupted = true;
    } else if (msg == WM_APP_SETTINGS_CHANGED) {
        for (size_t i = 0; i < subscribers.size();) {
            if (subscribers[i].owner.expired()) {
                subscribers.erase(subscribers.begin() + (ptrdiff_t)i);
                continue;
            }
            std::function<void()> callback = subscribers[i].callback;
            if (callback)
                callback();
            ++i;
        }
        if (quillon::sound::cache_size() > 0)
            quillon::sound::reset_cache();
    }
    return true;
}

void core_t::swallow_input() {
    if (state->foreground) {
        state->interrupted = true;
        state->input_block = 0.25;
    }
    if (state->current)
        state->current->fresh_input = false;
}

// ---- the draw ----

void core_t::prepare_list() {
    graphic::filter_scope_t filter(graphic::default_2d_filter());
    graphic::draw_context_t root(layout_matrix());
    drawers->for_each(root);
}

void core_t::draw_list(int band) {
    graphic::flat_state_t flat;
    graphic::draw_context_t root(layout_matrix());
    graphic::filter_change_t filter(root.filter);
    graphic::blend_change_t blend(root.blend);
    if (band == 0)
        drawers->draw_band(root, INT32_MIN, -1);
    else
        drawers->draw_band(root, 0, INT32_MAX);
}

bool core_t::draw(CProcess* body) {
    IDirect3DDevice9* d = graphic::device();
    if (draw_below) {
        if (body && top_process() == body) {
            const auto& stack = GetProcessStack();
            for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
                CProcess* p = *it;
                if (!p || p == body || !p->drawEnabled_)
                    continue;
                const BYTE was = body->drawEnabled_;
                body->drawEnabled_ = 0;
                p->Draw();
                if (was)
                    body->drawEnabled_ = was;
                break;
            }
        }
        if (d)
            d->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    } else if (d) {
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    }
    layout_matrix();

    if (has_3d) {
        has_3d->draw([this] { prepare_list(); }, [this](has_3d_t::LAYER band) { draw_list((int)band); });
    } else {
        graphic::flat_state_t flat;
        graphic::draw_context_t first(layout_matrix());
        drawers->for_each(first);
        graphic::draw_context_t root(layout_matrix());
        graphic::filter_change_t filter(root.filter);
        graphic::blend_change_t blend(root.blend);
        drawers->draw_all(root);
    }
    if (has_adv)
        has_adv->on_draw(body, *busy_tokens);

    release_pending();
    stepped_since_draw = false;

    auto& tokens = busy_tokens->tokens;
    if (busy_tokens->compact_at < (int32_t)tokens.size()) {
        std::erase_if(tokens, [](const std::weak_ptr<void>& t) { return t.expired(); });
        busy_tokens->compact_at = (int32_t)tokens.size() + 32;
    } else {
        while (!tokens.empty() && tokens.back().expired())
            tokens.pop_back();
    }
    return !tokens.empty();
}

// ---- take-along holders and boosting ----

std::shared_ptr<TAKE_ALONG_HOLDER::implement_t>
core_t::take_along(const std::shared_ptr<TAKE_ALONG_HOLDER::holder_i>& holder) {
    auto node = pre_shared::make_pre_shared<TAKE_ALONG_HOLDER::implement_t>(holder);
    advancers->weak_list_push_pruned(node);
    owned->adopt(node);
    return node;
}

TAKE_ALONG_HOLDER::implement_t::implement_t(const std::shared_ptr<implement_t>&,
                                            std::shared_ptr<holder_i> holder)
    : advancer::node_t(0), holder(std::move(holder)) {}

void TAKE_ALONG_HOLDER::implement_t::advance(const inputter::state_t&) {
    if (!holder) {
        suicide();
        return;
    }
    holder->update();
    if (holder->empty())
        suicide();
}

void core_t::boost(double seconds) {
    std::shared_ptr<advance_booster_t> current = booster.lock();
    if (!current || !current->owner) {
        auto fresh = std::make_shared<advance_booster_t>(this, seconds);
        booster = fresh;
        advancers->weak_list_push_pruned(fresh);
        owned->adopt(fresh);
    } else if (seconds > 0.0) {
        current->seconds_left = std::max(current->seconds_left, seconds);
    }
}

void core_t::advance_booster_t::advance(const inputter::state_t& state) {
    if (!state.running || !owner)
        return;
    seconds_left -= state.running_dt;
    if (seconds_left <= 0.0) {
        core->pending_release.push_back(shared_from_this());
        suicide();
    }
}

// ---- stepping core ----

stepping::core_t::core_t(const std::shared_ptr<core::core_t>& self, has_3d_t* has_3d, has_adv_t* has_adv)
    : core::core_t(self, has_3d, has_adv), stepping_token(std::make_shared<int32_t>(1)) {
    busy_tokens->tokens.push_back(stepping_token);
}

stepping::core_t::~core_t() {
    stepping_token.reset();
}

void stepping::core_t::ready() {
    stepping_token.reset();
    pointer_keeper.raise_owner(this);
    pointer_keeper.hide_until_moved();
    if (DIApplication* in = DIApplication::Get())
        in->Refresh(g_dialogNesting > 0);
    state->skip_next_dt = true;
}

// ---- letterbox and restore ----

letterbox_t::letterbox_t(const RECT& first, const RECT& second)
    : draw::node_t(draw::priority_id(0x7FFFFFFE), 1.0f), rects{first, second} {}

void letterbox_t::draw(const graphic::draw_context_t&) {
    if (IDirect3DDevice9* d = graphic::device()) {
        const D3DRECT r[2] = {{rects[0].left, rects[0].top, rects[0].right, rects[0].bottom},
                              {rects[1].left, rects[1].top, rects[1].right, rects[1].bottom}};
        d->Clear(2, r, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.0f, 0);
    }
}

restore_t::restore_t() : draw::node_t(draw::priority_id(1), 1.0f) {}

void restore_t::draw(const graphic::draw_context_t&) {
    graphic::set_world_transform(graphic::identity_matrix());
}

} // namespace quillon::core
