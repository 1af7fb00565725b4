#include "battle/interface/hud/sound_mute.h"

#include "app/DirectSound.h"
#include "app/Music.h"
#include "app/Volume.h"
#include "app/WndProc.h"
#include "battle/interface/step.h"
#include "scene/core.h"

#include <algorithm>
#include <cmath>
#include <list>

namespace quillon::Interface {

namespace {

std::weak_ptr<sound_mute_t>& shared_mute() {
    static std::weak_ptr<sound_mute_t> mute;
    return mute;
}

struct deferred_t {
    std::list<sound::keep_vector_t> sounds;
    UINT_PTR timer = 0;
    bool alive = true;
};

deferred_t& deferred() {
    static deferred_t state;
    return state;
}

bool deferral_allowed() {
    return deferred().alive && !g_wnd.windowDestroyed;
}

// The linear gain of a volume in hundredths of a decibel.
double gain_of(int volume) {
    if (volume <= -10000)
        return 0.0;
    if (volume >= 0)
        return 1.0;
    return std::clamp(std::pow(10.0, double(volume) / 100.0 / 33.2), 0.0, 1.0);
}

// One sound's tick: true while it stays deferred.
bool fade_step(DSSound& sound) {
    DWORD status = 0;
    if (!sound.buffer || FAILED(sound.buffer->GetStatus(&status)) || !(status & DSBSTATUS_PLAYING))
        return false;
    const double g = gain_of(sound.volume) - 0.1;
    if (g <= 0.0) {
        sound.buffer->Stop();
        return false;
    }
    const int volume =
        g >= 1.0 ? 0 : int(std::clamp(std::trunc(std::log10(g) * 3320.0000000000005), -10000.0, 0.0));
    if (volume != sound.volume)
        sound.SetVolume(volume);
    return true;
}

} // namespace

// ---- the sound mute ----

void sound_mute_t::volume_handle_t::set(double value) {
    const double previous = factor;
    factor = value;
    if (value != previous && id != 0 && !std::isnan(value))
        SetVolumeFade(id, value);
}

void send_music_level() {
    if (g_Music.hwnd)
        SendMessageA(g_Music.hwnd, WM_MUSIC_VOLUME, WPARAM(sound::music_level()), 0);
}

std::shared_ptr<sound_mute_t> sound_mute_t::current() {
    std::shared_ptr<sound_mute_t> live = shared_mute().lock();
    return live && live->owner ? live : nullptr;
}

std::shared_ptr<int32_t> sound_mute_t::acquire(core::core_t* core) {
    std::shared_ptr<sound_mute_t> live = current();
    if (live) {
        if (std::shared_ptr<int32_t> token = live->token_slot.lock())
            return token;
    } else {
        live = std::make_shared<sound_mute_t>();
        if (core && core->advancers)
            core->advancers->weak_list_push_pruned(std::shared_ptr<advancer::node_t>(live));
        if (core && core->owned)
            core->owned->adopt(live);
        shared_mute() = live;
    }
    auto token = std::make_shared<int32_t>(0);
    live->token_slot = token;
    return token;
}

sound_mute_t::sound_mute_t() : advancer::node_t(0) {
    music.id = AddVolumeFade(1.0, 1, 0);
    effects.id = AddVolumeFade(1.0, 0, 1);
}

sound_mute_t::~sound_mute_t() {
    if (music.factor < 1.0) {
        music.set(1.0);
        send_music_level();
    }
    RemoveVolumeFade(&music.id);
    RemoveVolumeFade(&effects.id);
}

void sound_mute_t::advance(const inputter::state_t& step) {
    if (!live(step))
        return;
    const double dt = step_time(step);
    if (!token_slot.expired()) {
        if (effects.factor > 0.0)
            effects.set(0.0);
        if (music.factor > 0.0) {
            music.set(std::max(0.0, music.factor - dt));
            send_music_level();
        }
        return;
    }
    if (effects.factor < 1.0)
        effects.set(1.0);
    music.set(music.factor + dt);
    send_music_level();
    if (music.factor >= 1.0)
        suicide();
}

// ---- the deferred release ----

void defer_release(sound::keep_vector_t& sounds) {
    deferred_t& d = deferred();
    if (deferral_allowed() && !sounds.empty()) {
        d.sounds.push_back(std::move(sounds));
        if (d.timer == 0)
            d.timer = SetTimer(nullptr, 0, 100, deferred_release_proc);
    }
    sounds.clear();
}

void deferred_release_tick() {
    deferred_t& d = deferred();
    for (auto node = d.sounds.begin(); node != d.sounds.end();) {
        sound::keep_vector_t& list = *node;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const std::shared_ptr<DSSound>& s) { return !s || !fade_step(*s); }),
                   list.end());
        node = list.empty() ? d.sounds.erase(node) : std::next(node);
    }
    if (d.sounds.empty() && d.timer != 0) {
        KillTimer(nullptr, d.timer);
        d.timer = 0;
    }
}

void CALLBACK deferred_release_proc(HWND, UINT, UINT_PTR, DWORD) {
    deferred_release_tick();
}

void deferred_release_shutdown() {
    deferred_t& d = deferred();
    if (d.timer != 0) {
        KillTimer(nullptr, d.timer);
        d.timer = 0;
    }
    d.alive = false;
    d.sounds.clear();
}

size_t deferred_sound_count() {
    size_t n = 0;
    for (const sound::keep_vector_t& list : deferred().sounds)
        n += list.size();
    return n;
}

UINT_PTR deferred_release_timer() {
    return deferred().timer;
}

void reset_deferred_release_for_testing() {
    deferred_release_shutdown();
    deferred().alive = true;
}

} // namespace quillon::Interface
