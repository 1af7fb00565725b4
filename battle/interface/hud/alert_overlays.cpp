#include "battle/interface/hud/alert_overlays.h"

#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/sound_mute.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/step.h"
#include "scene/core.h"
#include "ui/widget/image_box.h"
#include "qlib/HookRegistry.h"

namespace quillon::Interface {

namespace {

std::function<void(const char16_t*, sound::keep_vector_t*)>& overlay_sound_player() {
    static std::function<void(const char16_t*, sound::keep_vector_t*)> player;
    return player;
}

void play_overlay_sound(const char16_t* name, sound::keep_vector_t* keep) {
    if (overlay_sound_player())
        overlay_sound_player()(name, keep);
    else
        sound::play(name, 1.0f, 0.0f, keep);
}

} // namespace

void set_overlay_sound_player_for_testing(
    std::function<void(const char16_t*, sound::keep_vector_t*)> player) {
    overlay_sound_player() = std::move(player);
}
QUILLON_HOOK("battle", "set_overlay_sound_player_for_testing", overlay_sound_player(),
             overlay_sound_player() = nullptr);

override_image_t::override_image_t(int32_t image_id, int32_t draw_priority)
    : advancer::node_t(0),
      image(std::make_shared<widget::image_box_t>(image_id, D3DXVECTOR2(640.0f, 360.0f), 0.0, 1.0f)) {
    image->set_priority(draw::priority_id(draw_priority), 1.0f);
}

bool override_image_t::pulse(const inputter::state_t& step) {
    if (!live(step))
        return true;
    timer += step_time(step);
    switch (state) {
    case 0:
        if (timer < 0.75) {
            alpha = timer / 0.75;
        } else {
            timer = 0.0;
            state = 1;
            alpha = 1.0;
        }
        image->set_alpha(alpha);
        break;
    case 1:
        if (!active || timer >= 0.5) {
            timer = 0.0;
            state = 2;
        }
        break;
    case 2:
        if (timer < 1.5) {
            alpha = 1.0 - timer / 1.5;
        } else {
            timer = 0.0;
            state = 3;
            alpha = 0.0;
        }
        image->set_alpha(alpha);
        break;
    default:
        if (!active) {
            suicide();
            return false;
        }
        if (timer >= 1.5) {
            timer = 0.0;
            state = 0;
        }
        break;
    }
    return true;
}

// ---- the alert ----

alert_t::~alert_t() {
    defer_release(alarm_sounds);
}

void alert_t::on_start(core::core_t*) {
    effect_timer = 0.1;
    alarm_timer = 2.0;
}

void alert_t::on_stop() {
    defer_release(alarm_sounds);
}

void alert_t::advance(const inputter::state_t& step) {
    if (!pulse(step) || !live(step))
        return;
    const double dt = step_time(step);
    effect_timer -= dt;
    if (effect_timer <= 0.0) {
        effect_timer = never;
        play_overlay_sound(u"ef026", nullptr);
    }
    alarm_timer -= dt;
    if (alarm_timer <= 0.0 && active) {
        alarm_timer = 12.0;
        sound::keep_vector_t played;
        play_overlay_sound(u"sc700", &played);
        alarm_sounds.swap(played); // the previous alarm is released as `played` goes
    }
}

// ---- the silence ----

void anacoustic_t::on_start(core::core_t* core) {
    if (!mute_token)
        mute_token = sound_mute_t::acquire(core);
}

// ---- the cockpit's switches ----

namespace {

template <class T> std::shared_ptr<T> switch_overlay(cockpit_t& cockpit, std::weak_ptr<T>& slot, bool on) {
    std::shared_ptr<T> live = slot.lock();
    if (live && !live->owner)
        live.reset();
    if (!on) {
        if (live) {
            live->active = false;
            live->on_stop();
        }
        return live;
    }
    if (!live) {
        live = std::make_shared<T>();
        if (core::core_t* core = cockpit.core) {
            if (core->drawers)
                core->drawers->weak_list_push_pruned(std::shared_ptr<draw::node_t>(live->image));
            if (core->advancers)
                core->advancers->weak_list_push_pruned(std::shared_ptr<advancer::node_t>(live));
            if (core->owned)
                core->owned->adopt(live);
        }
        slot = live;
    }
    if (!live->active) {
        live->active = true;
        live->on_start(cockpit.core);
    }
    return live;
}

} // namespace

void cockpit_t::show_alert(bool on) {
    switch_overlay(*this, alert_overlay, on);
}

void cockpit_t::show_anacoustic(bool on) {
    switch_overlay(*this, anacoustic_overlay, on);
}

} // namespace quillon::Interface
