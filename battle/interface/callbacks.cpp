// The handle's one-shot commands on the battle as a whole: sounds and the music cue, the scope target and the
// time stop, markers and carry-over, the radar, the warm-up, the camera, lens, shakes, fast-forward holds,
// scenario requests and lifetimes.
#include "battle/interface/callbacks.h"

#include "app/Music.h"
#include "app/Settings.h"
#include "app/SoundCache.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/auras.h"
#include "battle/interface/battle_link.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/puppet/implement_t.h"
#include "data/StatusRecords.h"
#include "scene/core.h"
#include "scene/graphic_records.h"
#include "scene/has_3d.h"
#include "scene/has_adv.h"
#include "script/LuaScript.h"
#include "script/scenario/SoundCommands.h"
#include "qlib/HookRegistry.h"

#include <cmath>

namespace quillon::Interface {

namespace {

std::shared_ptr<music_hooks_t>& installed_music() {
    static std::shared_ptr<music_hooks_t> hooks;
    return hooks;
}

core::has_3d_t::implement_t* callbacks_layer_of(implement_t* i) {
    return i && i->stage ? i->stage->impl : nullptr;
}

bool any_nan(float x, float y, float z) {
    return std::isnan(x) || std::isnan(y) || std::isnan(z);
}

void aim_camera(implement_t* i, float x, float y, float z, float lag) {
    core::has_3d_t::implement_t* layer = callbacks_layer_of(i);
    if (!layer || any_nan(x, y, z))
        return;
    if (std::isnan(lag))
        layer->set_camera_target(x, y, z, i->default_lags);
    else
        layer->set_camera_target(x, y, z, D3DXVECTOR3(lag, lag, lag));
}

// The camera values 0 to 2 (yaw, pitch, distance) and the lens values 3 and 4 (field of view, aspect).
void set_camera_value(implement_t* i, size_t index, float v, float lag) {
    core::has_3d_t::implement_t* layer = callbacks_layer_of(i);
    if (!layer || !layer->view || index >= i->camera_overridden.size())
        return;
    bool& overridden = i->camera_overridden[index];
    if (!std::isnan(v)) {
        overridden = true;
    } else if (overridden) {
        overridden = false;
        const graphic::raw_camera_t& c = *graphic::default_camera();
        const graphic::_FLDPERS& p = *graphic::default_perspective();
        const float defaults[5] = {c.yaw, c.pitch, c.distance, p.fov, p.aspect};
        v = defaults[index];
    } else {
        return;
    }
    if (std::isnan(lag))
        lag = i->default_lags.x;
    core::view_t& view = *layer->view;
    if (index < 3) {
        graphic::raw_camera_t* camera = graphic::unique_camera(view.camera);
        float* values[3] = {&camera->yaw, &camera->pitch, &camera->distance};
        *values[index] = v;
        if (view.working)
            view.working->camera_lags()[3 + index] = lag;
    } else {
        graphic::_FLDPERS* lens = graphic::unique_perspective(view.perspective);
        (index == 3 ? lens->fov : lens->aspect) = v;
        if (view.working)
            view.working->perspective_lags()[index - 3] = lag;
    }
}

driver::node_ptr command(implement_t* i, std::function<void()> f) {
    return std::make_shared<callback_t>(i, std::move(f));
}

} // namespace

// ---- music ----

void music_hooks_t::fade_out() {
    FadeMusic(300, 0);
}

void music_hooks_t::stop() {
    scenario::StopMusicCommand();
}

void music_hooks_t::play(int32_t number) {
    scenario::PlayMusicCommand(number, 2, 100);
}

void store_dungeon_music(int32_t number) {
    data::dungeon().edit().first = number;
}

int32_t dungeon_music() {
    data::dungeon_section_t* section = data::dungeon_if_present();
    return section ? section->get().first : 0;
}

music_hooks_t& music_hooks() {
    static music_hooks_t game;
    return installed_music() ? *installed_music() : game;
}

void set_music_hooks_for_testing(std::shared_ptr<music_hooks_t> hooks) {
    installed_music() = std::move(hooks);
}
QUILLON_HOOK("battle", "set_music_hooks_for_testing", installed_music(), installed_music() = nullptr);

// ---- sounds ----

driver::node_ptr interface_t::se(const char16_t* name, float volume) const {
    return command(implement, [name, volume] { sound::play(name, volume); });
}

driver::node_ptr interface_t::se_named(basic_string_t<char16_t> name, float volume) const {
    return command(implement, [name = std::move(name), volume] {
        sound::play(name.empty() ? u"" : name.c_str(), volume);
    });
}

driver::node_ptr interface_t::music_cue(int32_t mode) const {
    return command(implement, [mode] {
        music_hooks_t& music = music_hooks();
        switch (mode) {
        case 0:
            // The playing music is kept in the dungeon record, so that the cue of mode 2 can bring it back.
            if (const int32_t playing = Script::GetWord("MusicNo"); playing != 0)
                store_dungeon_music(playing);
            music.fade_out();
            break;
        case 1:
            music.stop();
            break;
        case 2:
            music.stop();
            if (const int32_t number = dungeon_music(); number != 0)
                music.play(number);
            break;
        default:
            break;
        }
    });
}

// ---- time stop and scope target ----

driver::node_ptr interface_t::set_scope_target(int32_t unit) const {
    implement_t* i = implement;
    return command(i, [i, unit] {
        if (std::shared_ptr<actor_t> a = i->find_actor(unit))
            i->scope_target = a;
    });
}

std::shared_ptr<const void> implement_t::the_world() {
    core::has_3d_t::implement_t* layer = stage ? stage->impl : nullptr;
    std::shared_ptr<void> token = layer ? layer->time_stop_token.lock() : nullptr;
    if (!token) {
        token = std::make_shared<int>(0);
        if (layer)
            layer->time_stop_token = token;
    }
    std::shared_ptr<core::invert_holder_t> inversion = layer ? layer->invert_holder.lock() : nullptr;
    if (!inversion) {
        if (layer)
            layer->hook_models_to_inversion();
        inversion = std::make_shared<core::invert_holder_t>();
        if (layer)
            layer->invert_holder = inversion;
    }
    auto holder = std::make_shared<time_stop_holder_t>(time_stop_holder_t{inversion, token});
    time_stop_holder = holder;
    for (const auto& [unit, actor] : actors)
        if (actor && actor->in_field)
            actor->take_along(holder, true);
    return holder;
}

driver::node_ptr interface_t::the_world(std::function<void(std::shared_ptr<const void>)> receiver) const {
    implement_t* i = implement;
    return command(i, [i, receiver = std::move(receiver)] {
        std::shared_ptr<const void> holder = i->the_world();
        if (receiver)
            receiver(std::move(holder));
    });
}

// ---- actors, markers and the field ----

driver::node_ptr interface_t::update_markers(uint32_t value) const {
    implement_t* i = implement;
    return command(i, [i, value] { i->marker_mode = int32_t(value); });
}

driver::node_ptr interface_t::radar_layers(uint32_t layers) const {
    implement_t* i = implement;
    return command(i, [i, layers] { i->console_layers = layers; });
}

driver::node_ptr interface_t::attach_to_actor(int32_t unit, std::shared_ptr<const void> object) const {
    implement_t* i = implement;
    return command(i, [i, unit, object = std::move(object)] {
        if (!object)
            return;
        if (std::shared_ptr<actor_t> a = i->find_actor(unit); a && a->in_field)
            a->take_along(object, false);
    });
}

driver::node_ptr interface_t::clear_move_carry() const {
    implement_t* i = implement;
    return command(i, [i] {
        for (const auto& [unit, actor] : i->actors)
            if (actor)
                actor->carry_time = 0.0;
    });
}

driver::node_ptr interface_t::touch_radar(std::vector<int32_t> cells) const {
    return command(implement, [cells = std::move(cells)] { battle_link().touch_radar(cells); });
}

driver::node_ptr interface_t::fast_forward_second() const {
    return command(implement, [] { warm_up_auras(); });
}

// ---- camera, light and time ----

driver::node_ptr interface_t::regard(int32_t unit) const {
    implement_t* i = implement;
    return command(i, [i, unit] { i->regard_unit(unit); });
}

driver::node_ptr interface_t::end_regard() const {
    implement_t* i = implement;
    return command(i, [i] { i->regard.reset(); });
}

driver::node_ptr interface_t::snap_camera() const {
    implement_t* i = implement;
    return command(i, [i] {
        if (i->regard_idle()) {
            i->update_regard();
            return;
        }
        std::shared_ptr<actor_t> a = i->scope_target.lock();
        core::has_3d_t::implement_t* layer = callbacks_layer_of(i);
        if (a && layer) {
            const D3DXVECTOR3& p = a->display_position();
            layer->set_camera_target(p.x, p.y, p.z, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        }
    });
}

driver::node_ptr interface_t::set_camera(float x, float y, float z, float lag) const {
    implement_t* i = implement;
    return command(i, [i, x, y, z, lag] { aim_camera(i, x, y, z, lag); });
}

driver::node_ptr interface_t::set_camera_at(stratum::float_point p, float height) const {
    const D3DXVECTOR3 w = stratum::grid_to_world(p);
    return set_camera(w.x, std::isnan(height) ? 0.0f : height, w.z, NAN);
}

driver::node_ptr interface_t::set_camera_cell(const stratum::grid_rect& cell, float height) const {
    D3DXVECTOR3 w = stratum::rect_to_world(cell);
    if (!std::isnan(height))
        w.y += height;
    return set_camera(w.x, w.y, w.z, NAN);
}

driver::node_ptr interface_t::set_camera_at_cell(int32_t, stratum::grid_point cell, float height,
                                                 float lag) const {
    const D3DXVECTOR3 w = stratum::grid_to_world(stratum::to_float_point(cell));
    return set_camera(w.x, std::isnan(height) ? 0.0f : height, w.z, lag);
}

driver::node_ptr interface_t::set_camera_values(float a, float b, float c, float lag) const {
    implement_t* i = implement;
    return command(i, [i, a, b, c, lag] {
        set_camera_value(i, 0, a, lag);
        set_camera_value(i, 1, b, lag);
        set_camera_value(i, 2, c, lag);
    });
}

driver::node_ptr interface_t::set_camera_point(const D3DXVECTOR3& p, float lag) const {
    return set_camera(p.x, p.y, p.z, lag);
}

driver::node_ptr interface_t::set_lens_values(float a, float b, float lag) const {
    implement_t* i = implement;
    return command(i, [i, a, b, lag] {
        set_camera_value(i, 3, a, lag);
        set_camera_value(i, 4, b, lag);
    });
}

driver::node_ptr interface_t::set_lens_value(float a, float lag) const {
    implement_t* i = implement;
    return command(i, [i, a, lag] { set_camera_value(i, 3, a, lag); });
}

driver::node_ptr interface_t::shake(float amplitude, double duration) const {
    implement_t* i = implement;
    return command(i, [i, amplitude, duration] {
        if (core::has_3d_t::implement_t* layer = callbacks_layer_of(i); layer && layer->view)
            layer->view->shakes.push_back({amplitude, amplitude, 0.0, duration});
    });
}

driver::node_ptr interface_t::hold_boost(std::weak_ptr<void> token) const {
    implement_t* i = implement;
    return command(i, [i, token = std::move(token)] {
        if (g_settings.btlSkipEnable)
            return;
        if (std::shared_ptr<void> t = token.lock(); t && i->core && i->core->state)
            i->core->state->hold_boost(t);
    });
}

driver::node_ptr interface_t::hold_boost_if(bool flag, std::weak_ptr<void> token) const {
    implement_t* i = implement;
    return command(i, [i, flag, token = std::move(token)] {
        if (flag)
            return;
        if (std::shared_ptr<void> t = token.lock(); t && i->core && i->core->state)
            i->core->state->hold_boost(t);
    });
}

// ---- scripts and lifetimes ----

driver::node_ptr interface_t::request_adv_command(std::string label, std::function<void()> first,
                                                  std::function<void()> second) const {
    const interface_t handle = *this;
    return command(implement, [handle, label = std::move(label), first = std::move(first),
                               second = std::move(second)] { handle.request_adv(label, first, second); });
}

driver::node_ptr interface_t::discard_objects(std::vector<std::shared_ptr<void>> objects) const {
    auto held = std::make_shared<std::vector<std::shared_ptr<void>>>(std::move(objects));
    return command(implement, [held] { held->clear(); });
}

driver::node_ptr interface_t::invoke(std::function<void()> f) const {
    return command(implement, [f = std::move(f)]() mutable {
        if (f)
            std::exchange(f, nullptr)();
    });
}

} // namespace quillon::Interface
