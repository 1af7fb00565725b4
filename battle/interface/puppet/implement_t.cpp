#include "battle/interface/puppet/implement_t.h"

#include "app/D3DApplication.h"
#include "battle/interface/puppet/attachments.h"
#include "battle/interface/puppet/effect_t.h"
#include "battle/interface/puppet/face_t.h"
#include "battle/interface/puppet/model_t.h"
#include "battle/interface/puppet/puppet_loader.h"
#include "battle/interface/puppet/step.h"
#include "graphics/mesh/Model.h"
#include "scene/core.h"
#include "scene/graphic_scopes.h"
#include "scene/has_3d.h"
#include "scene/pull_toward_camera.h"

#include <algorithm>
#include <cmath>

namespace quillon::puppet {

namespace {

// The device lights a model draw switched off, switched on again after it.
std::vector<DWORD>& lights_switched_off() {
    static std::vector<DWORD> lights;
    return lights;
}

IDirect3DDevice9* implement_t_device() {
    D3DApplication* app = D3DApplication::Get();
    return app ? app->device : nullptr;
}

void switch_lights(bool begin) {
    std::vector<DWORD>& off = lights_switched_off();
    IDirect3DDevice9* d = implement_t_device();
    if (!begin) {
        if (d)
            for (DWORD index : off)
                d->LightEnable(index, TRUE);
        off.clear();
        return;
    }
    off.clear();
    if (!d)
        return;
    for (DWORD index = 0; index < 64; ++index) {
        BOOL enabled = FALSE;
        if (FAILED(d->GetLightEnable(index, &enabled)))
            break;
        if (enabled) {
            off.push_back(index);
            d->LightEnable(index, FALSE);
        }
    }
}

// A colour component factor as a byte: 255 from 1.0 up, 0 from 0 down, else rounded.
uint32_t component(float f) {
    if (f >= 1.0f)
        return 255;
    if (!(f > 0.0f))
        return 0;
    return uint32_t(f * 255.0f + 0.5f);
}

// Drops expired entries; an emptied list is freed. Calls `live` for each live value.
template <class T, class F>
void walk_sources(std::unique_ptr<std::vector<std::weak_ptr<T>>>& list, F&& live) {
    if (!list)
        return;
    auto& entries = *list;
    for (auto it = entries.begin(); it != entries.end();) {
        if (std::shared_ptr<T> value = it->lock()) {
            live(*value);
            ++it;
        } else {
            it = entries.erase(it);
        }
    }
    if (entries.empty())
        list.reset();
}

} // namespace

// ---- construction ----

implement_t::implement_t(const std::shared_ptr<implement_t>& self, puppet_t* owner, core::core_t* core,
                         int32_t kind, const wide_t& name, float scale, bool fast_turn)
    : advancer::node_t(priority_main), render::node_t(1.0f), core(core), layer(core ? core->has_3d : nullptr),
      kind(kind), owner(owner), shared(acquire_shared_data()), record(&find_record(*shared, kind, name)),
      scale(scale) {
    set_weak_this(self);
    holder = make_holder(kind, name, fast_turn, record->is_model, record->is_sprite, this);
    register_permanent_passives();
}

implement_t::implement_t(const std::shared_ptr<implement_t>& self, puppet_t* owner, core::core_t* core,
                         const wide_t& name, float scale, const effect_args_t& effect)
    : advancer::node_t(priority_main), render::node_t(1.0f), core(core), layer(core ? core->has_3d : nullptr),
      kind('E'), owner(owner), shared(acquire_shared_data()), record(&find_record(*shared, 'E', name)),
      scale(scale) {
    set_weak_this(self);
    holder = std::make_unique<effect_t>(effect.id, effect.world_time, effect.word, effect.a, effect.b);
}

implement_t::implement_t(const std::shared_ptr<implement_t>& self, implement_t& source,
                         std::unique_ptr<holder_t> copy)
    : advancer::node_t(0), render::node_t(1.0f), core(source.core), layer(source.layer), kind(source.kind),
      shared(source.shared), record(source.record), holder(std::move(copy)), colour(source.colour),
      brightness(source.brightness), fade(source.fade), centre_offset(source.centre_offset),
      position(source.position), world_position(source.world_position), scale(source.scale),
      horizontal_factor(source.horizontal_factor), vertical_factor(source.vertical_factor),
      horizontal_scale(source.horizontal_scale), vertical_scale(source.vertical_scale), tilt(source.tilt),
      pivot_height(source.pivot_height), forward_offset(source.forward_offset),
      forward_base_in_effect(source.forward_base_in_effect), forward_base(source.forward_base),
      forward_override(source.forward_override), parameter_offset(source.parameter_offset),
      sprite_marker(source.sprite_marker), standing_token(source.standing_token),
      basic_token(source.basic_token) {
    set_weak_this(self);
    auto copy_list = [](const auto& from, auto& to) {
        if (from)
            to = std::make_unique<typename std::remove_reference_t<decltype(*from)>>(*from);
    };
    copy_list(source.colour_sources, colour_sources);
    copy_list(source.brightness_sources, brightness_sources);
    copy_list(source.fade_sources, fade_sources);
    copy_list(source.forward_maximum_sources, forward_maximum_sources);
    copy_list(source.forward_sum_sources, forward_sum_sources);
    passives = source.passives;
    if (source.accessories) {
        accessories = std::make_unique<std::vector<std::shared_ptr<accessory_t>>>(source.accessories->size());
        for (size_t slot = 0; slot < source.accessories->size(); ++slot)
            if (const std::shared_ptr<accessory_t>& a = (*source.accessories)[slot])
                (*accessories)[slot] = std::make_shared<accessory_t>(
                    a->slot, a->name, a->locater ? a->locater->clone() : nullptr);
    }
    if (source.shadow)
        set_shadow(source.shadow->offset, source.shadow->size, source.shadow->darkness_percent);
    refresh_passives(true);
}

implement_t::~implement_t() = default;

void implement_t::register_permanent_passives() {
    basic_token = request_passive(narrow_t("BASIC"), INT32_MIN, true, false, -1, false);
    standing_token = request_passive(narrow_t("STAND"), INT32_MIN + 1, true, false, -1, false);
}

void register_puppet(core::core_t* core, const std::shared_ptr<implement_t>& puppet) {
    if (!core || !puppet)
        return;
    if (core->advancers)
        core->advancers->weak_list_push_pruned(puppet);
    if (core->has_3d && core->has_3d->impl)
        core->has_3d->impl->renders.weak_list_push_pruned(puppet);
}

// ---- the frame ----

void implement_t::advance(const inputter::state_t& step) {
    if (!ticking(step)) {
        visual_step(0.0, &step);
        return;
    }
    update_forward_offset();
    const double t = step_time(step);
    int32_t rate = holder ? holder->frame_rate() : 0;
    if (player && player->scope)
        if (std::shared_ptr<void> live = player->scope->locus.lock())
            rate = std::max(rate, int32_t(static_cast<locus_t*>(live.get())->param->sample_rate));
    if (rate <= 0 || !(t > 1.0 / rate)) {
        substep(t, &step);
        return;
    }
    const int n = std::max(1, int(std::ceil(t * rate)));
    const double part = t / n;
    for (int i = 0; i < n; ++i)
        substep(part, &step);
}

void implement_t::substep(double t, const inputter::state_t* step) {
    if (std::shared_ptr<player_t> running = player)
        running->advance(owner, *this, t);
    if (!queue_dirty && !(player && player->hold) && !passives.empty() && passives.front().expired())
        refresh_passives(false);
    visual_step(t, step);
}

void implement_t::visual_step(double t, const inputter::state_t* step) {
    if (!(t > 0.0))
        t = 0.0;
    if (holder)
        holder->turn(t);
    if (step && holder && holder->children) {
        inputter::state_t local = *step;
        if (local.dt != t || local.running_dt != t) {
            local.dt = t;
            local.running_dt = t;
        }
        auto& nodes = holder->children->nodes;
        for (size_t i = 0; i < nodes.size();) {
            if (std::shared_ptr<advancer::node_t> node = nodes[i].lock()) {
                node->advance(local);
                ++i;
            } else {
                nodes.erase(nodes.begin() + std::ptrdiff_t(i));
            }
        }
    }
    if (face)
        face->step(t);
    place_accessories(false);
    step_trails(t);
}

void implement_t::prepare(const inputter::state_t&) {
    prepare_body();
}

void implement_t::prepare_body() {
    if (colour_sources) {
        float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
        bool first = true;
        walk_sources(colour_sources, [&](const colour_source_t& c) {
            if (first) {
                r = c[0], g = c[1], b = c[2], a = c[3];
                first = false;
            } else {
                r = std::min(r, c[0]), g = std::min(g, c[1]), b = std::min(b, c[2]), a *= c[3];
            }
        });
        colour = colour_sources ? D3DCOLOR_ARGB(component(a), component(r), component(g), component(b))
                                : 0xFFFFFFFF;
    }
    if (brightness_sources) {
        float product = 1.0f;
        walk_sources(brightness_sources, [&](float v) { product *= v; });
        brightness = product;
    }
    if (fade_sources) {
        double product = 1.0;
        walk_sources(fade_sources, [&](double v) { product *= v; });
        fade = float(product);
    }
    if (!visible && !(fade > 0.0f))
        alpha = 0;
    else
        prepare_visible();
    if (shadow) {
        shadow->set_alpha(alpha);
        if (alpha != 0)
            shadow->place(shadow->position, shadow->position_scale);
    }
    place_accessories(true);
}

void implement_t::prepare_visible() {
    visible = fade > 0.0f;
    const int32_t previous = alpha;
    alpha = int32_t(colour >> 24);
    if (fade < 1.0f)
        alpha = fade > 0.0f ? int32_t(float(alpha) * fade + 0.5f) : 0;
    if (alpha == 0 && previous == 0)
        return;

    D3DCOLOR final_colour;
    if (brightness >= 1.0f) {
        final_colour = (colour & 0x00FFFFFF) | (uint32_t(alpha) << 24);
    } else if (!(brightness > 0.0f)) {
        final_colour = uint32_t(alpha) << 24;
    } else {
        auto dim = [this](uint32_t c) { return uint32_t(float(c) * brightness + 0.5f); };
        final_colour =
            D3DCOLOR_ARGB(alpha, dim((colour >> 16) & 0xFF), dim((colour >> 8) & 0xFF), dim(colour & 0xFF));
    }
    horizontal_scale = scale * horizontal_factor;
    vertical_scale = scale * vertical_factor;
    world_position = D3DXVECTOR3(centre_offset.x * horizontal_scale + position.x,
                                 centre_offset.y * vertical_scale + position.y,
                                 centre_offset.z * horizontal_scale + position.z);
    if (IDirect3DDevice9* d = implement_t_device()) {
        D3DVIEWPORT9 viewport{};
        D3DMATRIX view{}, projection{};
        if (SUCCEEDED(d->GetViewport(&viewport)) && SUCCEEDED(d->GetTransform(D3DTS_VIEW, &view)) &&
            SUCCEEDED(d->GetTransform(D3DTS_PROJECTION, &projection))) {
            D3DXMATRIX identity;
            D3DXMatrixIdentity(&identity);
            const D3DXMATRIX v(view), p(projection);
            D3DXVECTOR3 screen;
            D3DXVec3Project(&screen, &world_position, &viewport, &p, &v, &identity);
            if (screen.z != depth) {
                depth = screen.z;
                ++render::container_t::push_counter;
            }
        }
    }
    if (parameter_offset == 0.0f) {
        render_parameter.reset();
    } else {
        if (!render_parameter)
            render_parameter = std::make_unique<std::array<float, 6>>();
        *render_parameter = {
            0.0f, horizontal_scale, vertical_scale, world_position.x, world_position.y, world_position.z};
    }
    D3DXVECTOR3 drawn = world_position;
    D3DXVECTOR2 scales(horizontal_scale, vertical_scale);
    const float d = std::max(0.0f, vertical_scale * forward_offset);
    if (d != 0.0f) {
        float factor = 1.0f;
        if (graphic::pull_toward_camera(drawn, factor, d))
            scales *= factor;
    }
    if (holder)
        holder->update_transform(nullptr, drawn, scales, tilt, scale != 0.0f ? pivot_height / scale : 0.0f,
                                 sprite_marker, final_colour);
    if (shadow) {
        shadow->position = world_position;
        shadow->position_scale = horizontal_scale;
    }
}

void implement_t::render(const render::param_t& context) {
    if (holder)
        holder->render(context, alpha, this);
}

void implement_t::get_param(render_param_value_t& out) {
    if (!render_parameter)
        return;
    const std::array<float, 6>& p = *render_parameter;
    out.position = D3DXVECTOR3(p[3], p[4], p[5]);
    out.scale_x = p[1];
    out.scale_y = p[2];
    const float d = std::max(0.0f, (parameter_offset + forward_offset) * p[2] - p[0]);
    if (d != 0.0f) {
        float factor = 1.0f;
        if (graphic::pull_toward_camera(out.position, factor, d)) {
            out.scale_x *= factor;
            out.scale_y *= factor;
        }
    }
}

// ---- forward offset and inversion ----

void implement_t::set_base_in_effect() {
    const float base = std::isnan(forward_override) ? forward_base : forward_override;
    if (base != forward_base_in_effect) {
        forward_base_in_effect = base;
        update_forward_offset();
    }
}

void implement_t::set_forward_offset(float base, float offset) {
    parameter_offset = std::isnan(offset) ? 0.0f : offset;
    if (!std::isnan(base))
        forward_base = base;
    set_base_in_effect();
}

void implement_t::update_forward_offset() {
    float value = 0.0f;
    bool found = false;
    walk_sources(forward_maximum_sources, [&](float v) {
        if (std::isnan(v))
            return;
        v = std::max(0.0f, v);
        value = found ? std::max(value, v) : v;
        found = true;
    });
    if (!found)
        value = forward_base_in_effect;
    walk_sources(forward_sum_sources, [&](float v) {
        if (!std::isnan(v))
            value += v;
    });
    forward_offset = std::max(0.0f, value);
}

void implement_t::push_invert(const std::weak_ptr<const bool>& source) {
    while (!invert_sources.empty() && invert_sources.back().expired())
        invert_sources.pop_back();
    if (!source.expired())
        invert_sources.push_back(source);
}

bool implement_t::is_inverted() {
    while (!invert_sources.empty()) {
        if (std::shared_ptr<const bool> live = invert_sources.back().lock())
            return *live;
        invert_sources.pop_back();
    }
    return false;
}

// ---- points of the body ----

std::unique_ptr<locater_t> implement_t::find_locater(const narrow_t& name) {
    if (name.empty() || !holder)
        return nullptr;
    return holder->find_locater(shared_from_this(), name.c_str());
}

std::unique_ptr<locater_t> implement_t::find_locater_at(uint32_t index) {
    if (index >= record->locater_names.size())
        return nullptr;
    return find_locater(record->locater_names[index]);
}

implement_t::motion_scope_t* implement_t::motion_scope() {
    if (!player)
        return nullptr;
    if (!player->scope)
        player->scope = std::make_unique<motion_scope_t>();
    return player->scope.get();
}

int implement_t::model_render_hook(CModel* model, int phase, int pass, int order, uint32_t mask, void*,
                                   void* user) {
    const bool begin = phase != 0;
    switch_lights(begin);
    implement_t* self = static_cast<implement_t*>(user);
    if (!self)
        return 0;
    if (model && self->holder)
        self->holder->on_model_draw(model);
    // A closing call always ends an inversion begun for this draw, whoever owns the puppet.
    if (!begin || self->owner)
        self->invert_state.reset();
    if (self->owner && self->render_callback) {
        if (self->render_callback(model_render_callback_param_t(self->owner, begin, pass, order, mask)))
            return 1;
    }
    const bool inverting_pass = (pass >= 1 && pass <= 3) || (pass >= 8 && pass <= 11);
    if (begin && inverting_pass && self->is_inverted())
        self->invert_state = std::make_unique<graphic::auto_invert_texture01_t>();
    return 0;
}

// ---- accessories ----

void implement_t::attach_accessory(uint32_t slot, const wide_t& name) {
    const std::vector<int32_t>* anchors = record->accessory_anchors.get();
    if (!name.empty() && anchors && slot < anchors->size() && (*anchors)[slot] >= 0 &&
        size_t((*anchors)[slot]) < record->locater_names.size()) {
        if (std::unique_ptr<locater_t> locater =
                find_locater(record->locater_names[size_t((*anchors)[slot])])) {
            if (!accessories)
                accessories = std::make_unique<std::vector<std::shared_ptr<accessory_t>>>();
            if (accessories->size() <= slot)
                accessories->resize(size_t(slot) + 1);
            (*accessories)[slot] = std::make_shared<accessory_t>(slot, name, std::move(locater));
            return;
        }
    }
    detach_accessory(slot);
}

void implement_t::detach_accessory(uint32_t slot) {
    if (accessories && slot < accessories->size())
        (*accessories)[slot].reset();
}

implement_t::accessory_t::accessory_t(uint32_t slot, const wide_t& name, std::unique_ptr<locater_t> locater)
    : slot(slot), name(name), locater(std::move(locater)) {
    model = load_model(name, 0, 0);
}

implement_t::accessory_t::~accessory_t() {
    if (model)
        model->Release();
}

void implement_t::accessory_t::show(const D3DXVECTOR3& translation, const D3DXVECTOR3& rotation,
                                    const D3DXVECTOR3& scale, const std::shared_ptr<void>& token) {
    while (!show_tokens.empty() && show_tokens.back().expired())
        show_tokens.pop_back();
    show_tokens.push_back(token);
    const bool neutral = translation == D3DXVECTOR3(0.0f, 0.0f, 0.0f) &&
                         rotation == D3DXVECTOR3(0.0f, 0.0f, 0.0f) && scale == D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    if (neutral) {
        transform.reset();
        return;
    }
    if (!transform)
        transform.reset(new D3DXMATRIXA16[3]);
    D3DXMatrixTranslation(&transform[0], translation.x, translation.y, translation.z);
    D3DXMatrixRotationYawPitchRoll(&transform[1], rotation.x, rotation.y, rotation.z);
    D3DXMatrixScaling(&transform[2], scale.x, scale.y, scale.z);
}

// ---- the handle ----

puppet_t::puppet_t(core::core_t* core, int32_t kind, const wide_t& name, float scale, bool fast_turn,
                   bool unregistered) {
    implementation = pre_shared::make_pre_shared<implement_t>(this, core, kind, name, scale, fast_turn);
    impl = implementation.get();
    if (!unregistered)
        register_puppet(core, implementation);
}

puppet_t::puppet_t(core::core_t* core, int32_t effect_id, bool world_time, int32_t word, float scale, float a,
                   float b, bool unregistered) {
    wide_t name;
    name.format(u".EFFECT_%d", effect_id);
    implementation = pre_shared::make_pre_shared<implement_t>(
        this, core, name, scale, effect_args_t{effect_id, world_time, word, a, b});
    impl = implementation.get();
    if (!unregistered)
        register_puppet(core, implementation);
}

puppet_t::~puppet_t() {
    if (impl && impl->owner == this)
        impl->owner = nullptr;
    implementation.reset();
}

std::shared_ptr<puppet_t> puppet_t::clone() {
    if (!impl || !impl->holder)
        return nullptr;
    std::unique_ptr<holder_t> body = impl->holder->clone();
    if (!body)
        return nullptr;
    std::shared_ptr<puppet_t> copy(new puppet_t());
    copy->implementation = pre_shared::make_pre_shared<implement_t>(*impl, std::move(body));
    copy->impl = copy->implementation.get();
    copy->impl->owner = copy.get();
    if (impl->core && impl->core->advancers)
        impl->core->advancers->weak_list_push_pruned(copy->implementation);
    if (impl->core && impl->core->has_3d && impl->core->has_3d->impl)
        impl->core->has_3d->impl->renders.weak_list_push_pruned(copy->implementation);
    return copy;
}

void puppet_t::set_render_callback(render_callback_t callback) {
    impl->render_callback = std::move(callback);
    if (impl->holder)
        impl->holder->on_render_callback(*impl, impl->render_callback);
}

std::shared_ptr<double> puppet_t::add_fade(double value) {
    if (!impl->fade_sources)
        impl->fade_sources = std::make_unique<std::vector<std::weak_ptr<const double>>>();
    auto factor = std::make_shared<double>(value);
    impl->fade_sources->push_back(factor);
    return factor;
}

void puppet_t::add_colour_sources(const std::vector<std::weak_ptr<const colour_source_t>>& sources) {
    if (sources.empty())
        return;
    if (!impl->colour_sources)
        impl->colour_sources = std::make_unique<std::vector<std::weak_ptr<const colour_source_t>>>();
    for (const auto& s : sources)
        if (!s.expired())
            impl->colour_sources->push_back(s);
}

void puppet_t::add_brightness_sources(const std::vector<std::weak_ptr<const float>>& sources) {
    if (sources.empty())
        return;
    if (!impl->brightness_sources)
        impl->brightness_sources = std::make_unique<std::vector<std::weak_ptr<const float>>>();
    for (const auto& s : sources)
        if (!s.expired())
            impl->brightness_sources->push_back(s);
}

void puppet_t::update_now(double t) {
    impl->visual_step(t, nullptr);
    impl->prepare_body();
}

std::pair<bool, const anime_timing_t*> puppet_t::play_once(const narrow_t& name, face_id face, bool face_flag,
                                                           bool, double end_override) {
    return impl->play_once(name, face, face_flag, end_override);
}

} // namespace quillon::puppet
