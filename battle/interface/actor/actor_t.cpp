#include "battle/interface/actor/actor_t.h"

#include "app/D3DApplication.h"
#include "battle/interface/actor/actor_table.h"
#include "battle/interface/actor/hug_t.h"
#include "battle/interface/actor/take_along.h"
#include "battle/interface/core_keep.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/puppet/implement_t.h"
#include "battle/interface/step.h"
#include "qlib/Xorshift.h"
#include "scene/core.h"
#include "scene/suicider.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace quillon::Interface {

namespace {

// The fixed-facing draw's engine: seeded once from a fresh id unless a test seeded it first.
struct facing_engine_t {
    Xorshift::xorshift_t<64> engine;
    bool seeded = false;
};

facing_engine_t& facing_engine() {
    static facing_engine_t e;
    if (!e.seeded) {
        e.engine.seed_random();
        e.seeded = true;
    }
    return e;
}

bool all_numbers(const D3DXVECTOR3& v) {
    return !std::isnan(v.x) && !std::isnan(v.y) && !std::isnan(v.z);
}

// Fades an alpha factor to a target, holds it, and brings it back to 1 before it lets go of it.
class alpha_timer_t : public advancer::node_t, public suicider::node_t {
  public:
    alpha_timer_t(std::shared_ptr<double> factor, double target, double total, double fade_in,
                  double fade_out)
        : advancer::node_t(0), factor(std::move(factor)), start(*this->factor), target(target), total(total),
          fade_in(fade_in), fade_out(fade_out), fade_out_start(total - fade_out) {}

    void advance(const inputter::state_t& step) override {
        const double dt = step_time(step);
        if (!live(step) || !(dt > 0.0))
            return;
        const double e0 = elapsed;
        if (!(e0 < total)) {
            factor.reset();
            suicide(); // `this` may be gone from here on
            return;
        }
        elapsed += dt;
        const double e = elapsed;
        if (e0 < fade_in)
            *factor = std::clamp(start + (target - start) * e / fade_in, std::min(start, target),
                                 std::max(start, target));
        else if (e0 < fade_out_start)
            *factor = target;
        else
            *factor = std::clamp(target + (1.0 - target) * (e - fade_out_start) / fade_out,
                                 std::min(target, 1.0), std::max(target, 1.0));
    }

    std::shared_ptr<double> factor;
    double start;
    double target;
    double elapsed = 0.0;
    double total;
    double fade_in;
    double fade_out;
    double fade_out_start;
};

// Moves an actor's base scale to a target over a time.
class scaler_t : public advancer::node_t, public suicider::node_t {
  public:
    scaler_t(const std::weak_ptr<actor_t>& actor, float start, float target, double time)
        : advancer::node_t(0), actor(actor), start(start), target(target), time(time) {}

    void advance(const inputter::state_t& step) override {
        if (!live(step))
            return;
        std::shared_ptr<actor_t> a = actor.lock();
        if (!a) {
            suicide();
            return;
        }
        elapsed += step_time(step);
        if (elapsed < time) {
            const float s = float(double(start) + (double(target) - double(start)) * elapsed / time);
            if (s != a->base_scale) {
                a->base_scale = s;
                a->refresh_scale();
            }
            return;
        }
        if (a->base_scale != target) {
            a->base_scale = target;
            a->refresh_scale();
        }
        suicide(); // `this` may be gone from here on
    }

    std::weak_ptr<actor_t> actor;
    float start;
    float target;
    double elapsed = 0.0;
    double time;
};

} // namespace

// ---- the snapshot ----

residuum_t::residuum_t(const action_informer_t& from)
    : display_position_(from.display_position()), position_(from.position()), factors(from.puppet_factors()),
      body_width_(from.body_width()), body_height_(from.body_height()), initial_scale_(from.initial_scale()),
      forward_offset_(from.forward_offset()) {
    if (const actorinf_t* r = from.row())
        row_ = *r;
}

// ---- construction and destruction ----

actor_t::actor_t(const std::shared_ptr<actor_t>& self, const unit_actor_init_t& init,
                 const actor_record_t& record)
    : puppet_option(init.puppet_option), shadow_darkness(init.shadow_darkness),
      offset(float(init.size - 1) * 2.5f, 0.0f, -float(init.size - 1) * 2.5f), display_position_(offset),
      hideable(init.hideable), aura_param(init.aura.scale, init.aura.size), race(init.race), row_(record.row),
      initial_scale_(init.scale), scale_(init.scale), implement(record.implement), unit(init.unit),
      is_player(init.is_player), size(init.size),
      in_field(!(record.row.flags() & actor_no_field_time) && record.field_unit) {
    set_weak_this(self);
    if (implement)
        residua = implement->residua;
    marker_state.raw_kind = init.marker_kind;
    marker_state.kind = (record.row.flags() & actor_marker3) ? 3 : init.marker_kind;
    marker_state.revealed = marker_state.kind == 13;
    marker_state.unit = init.unit;
    marker_state.actor = self;

    const actorinf_t& row = record.row;
    core::core_t* core = scene_core();
    std::tie(puppet, appearance_alpha) =
        make_actor_puppet(core, row, in_field, init.scale, init.alpha, puppet_option, true);
    if (row.flags() & actor_fixed_facing) {
        const int32_t u = Xorshift::uniform_int(facing_engine().engine, 0, 12);
        yaw = float(u - 6) * 0.17453292f + 4.712389f;
    }
    puppet::implement_t* body = puppet ? puppet->impl : nullptr;
    std::string standing = row.standing_motion();
    if (!standing.empty() && body) {
        for (char& c : standing)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        kept_handles.push_back(body->request_passive(puppet::narrow_t(standing.c_str()), int32_t(0x80007FFFu),
                                                     true, false, -1, false));
    }
    if (all_numbers(record.position)) {
        position_ = record.position;
        display_position_ = position_ + offset;
        if (body)
            body->position = display_position_;
    }
    if (body && body->holder) {
        if (!std::isnan(record.angle))
            body->holder->target_facing = yaw + record.angle;
        else if (yaw != 0.0f)
            body->holder->target_facing = yaw;
    }
    if (body) {
        body->centre_offset = D3DXVECTOR3(0.0f, row.centre_height() * init.scale, row.depth());
        body->sprite_marker = 0.01f;
        body->set_forward_offset(row.hover(), 1.0f);
        install_light_hook();
        body->set_shadow(D3DXVECTOR3(0.0f, 0.0f, -row.depth()), row.shadow_size(), float(shadow_darkness));
        if (body->holder) {
            facing = D3DXVECTOR2(body->holder->view_angle, body->holder->target_facing);
            body->holder->set_fog_fade(true);
        }
    }
    if (init.aura.kind != 0)
        set_aura(core, init.aura, true);
    const aura_spec_t from_row[] = {
        {1, aura_param.x, aura_param.y}, {3, aura_param.x, aura_param.y}, {4, aura_param.x, aura_param.y}};
    const uint8_t bits[] = {actor_aura1, actor_aura3, actor_aura4};
    for (size_t i = 0; i < 3; ++i)
        if (row.flags() & bits[i])
            set_aura(core, from_row[i], true);
    set_floating(core, (row.flags() & actor_bob) != 0);
    set_grid_point(record.cell);
}

actor_t::~actor_t() {
    if (std::shared_ptr<hug_t> h = hug.lock())
        h->end(false);
    if (std::shared_ptr<residua_t> map = residua.lock())
        map->try_emplace(unit, *this);
    while (!kept_handles.empty())
        kept_handles.pop_back();
    if (puppet)
        puppet->set_render_callback({});
}

core::core_t* actor_t::scene_core() const {
    return implement ? implement->core : nullptr;
}

void actor_t::seed_facing(uint64_t seed) {
    facing_engine_t& e = facing_engine();
    e.engine.set_state(seed);
}

// ---- geometry ----

D3DXVECTOR2 actor_t::puppet_factors() const {
    if (!puppet)
        return D3DXVECTOR2(1.0f, 1.0f);
    return D3DXVECTOR2(puppet->impl->horizontal_factor, puppet->impl->vertical_factor);
}

float actor_t::body_width() const {
    if (!row_ || std::isnan(row_->width()))
        return 5.0f;
    return row_->width() * 5.0f * puppet_factors().x * relative_scale;
}

float actor_t::body_height() const {
    if (!row_ || std::isnan(row_->height()))
        return 1.0f;
    return puppet_factors().y * row_->height() * relative_scale;
}

float actor_t::forward_offset() const {
    return puppet ? puppet->impl->forward_offset : 0.0f;
}

void actor_t::set_position(const D3DXVECTOR3& p) {
    if (p == position_)
        return;
    if (p.y != position_.y) {
        const float f = 1.0f - (p.y - 10.0f) / 20.0f;
        if (!(f < 1.0f)) {
            height_alpha.reset();
        } else {
            if (!height_alpha)
                height_alpha = add_alpha_factor(0.0);
            *height_alpha = f < 0.0f ? 0.0 : double(f);
        }
    }
    position_ = p;
    refresh_position();
}

void actor_t::refresh_position() {
    display_position_ = position_ + offset;
    if (!is_hug_held() && puppet)
        puppet->impl->position = display_position_;
}

bool actor_t::is_hug_held() const {
    const std::shared_ptr<hug_t> h = hug.lock();
    return h && h->partner == this;
}

// ---- scale and opacity ----

void actor_t::refresh_scale() {
    float effective = base_scale;
    for (auto it = scale_factors.begin(); it != scale_factors.end();) {
        if (std::shared_ptr<float> f = it->lock()) {
            effective *= *f;
            ++it;
        } else {
            it = scale_factors.erase(it);
        }
    }
    if (puppet)
        puppet->impl->horizontal_factor = puppet->impl->vertical_factor = effective;
}

std::shared_ptr<float> actor_t::add_scale_factor(float f) {
    auto factor = std::make_shared<float>(f);
    scale_factors.push_back(factor);
    if (f != 1.0f)
        refresh_scale();
    return factor;
}

std::shared_ptr<double> actor_t::add_alpha_factor(double a) {
    return puppet ? puppet->add_fade(a) : std::make_shared<double>(a);
}

void actor_t::time_alpha(double target, double total, double fade_in, double fade_out) {
    auto timer = std::make_shared<alpha_timer_t>(add_alpha_factor(1.0), target, total, fade_in, fade_out);
    keep_in_core(scene_core(), timer);
}

void actor_t::scale(float target, double time) {
    const float start = puppet ? puppet->impl->vertical_factor : 1.0f;
    auto scaler = std::make_shared<scaler_t>(weak_from_this(), start, target, time);
    keep_in_core(scene_core(), scaler);
}

// ---- motions and looks ----

void actor_t::set_passive(int32_t id, bool on, bool restart) {
    if (!on) {
        if (passives)
            passives->erase(id);
        return;
    }
    if (!passives)
        passives = std::make_unique<std::unordered_map<int32_t, std::shared_ptr<void>>>();
    std::shared_ptr<void>& token = (*passives)[id];
    if (restart)
        token.reset();
    if (token)
        return;
    one_shot_motions.clear();
    const motion_entry_t& entry = motion_table_entry(id);
    if (puppet)
        token = puppet->impl->request_passive(entry.name, id, true, false, entry.face, entry.face_flag);
}

void actor_t::change_appearance(int32_t new_race, float new_scale, float alpha, int32_t marker_kind) {
    core::core_t* core = scene_core();
    if (!row_ || new_race != race || new_scale != scale_) {
        std::array<bool, 22> filled{};
        for (size_t k = 0; k < auras.size(); ++k)
            filled[k] = auras[k] != nullptr;
        std::optional<actorinf_t> new_row = actor_row(new_race);
        if (!new_row)
            return;
        auto [made, made_alpha] =
            make_actor_puppet(core, *new_row, in_field, new_scale, alpha, puppet_option, true);
        if (!made)
            return;
        puppet::implement_t* next = made->impl;
        if (std::shared_ptr<stop_passive_t> stop = stop_holder.lock())
            stop->move_to(next);
        if (std::shared_ptr<invert_color_t> invert = invert_holder.lock())
            invert->move_to(next);
        if (puppet) {
            puppet::implement_t* old = puppet->impl;
            next->position = old->position;
            next->centre_offset = old->centre_offset;
            if (next->holder && old->holder) {
                next->holder->target_facing = old->holder->target_facing;
                next->holder->view_angle = old->holder->view_angle;
                next->holder->reset_facing();
            }
            next->sprite_marker = old->sprite_marker;
            next->set_forward_offset(old->forward_offset, 1.0f);
            if (old->accessories)
                for (const std::shared_ptr<puppet::implement_t::accessory_t>& a : *old->accessories)
                    if (a)
                        next->attach_accessory(a->slot, a->name);
            if (old->colour_sources)
                made->add_colour_sources(*old->colour_sources);
            if (old->brightness_sources)
                made->add_brightness_sources(*old->brightness_sources);
            if (old->fade_sources)
                for (const std::weak_ptr<const double>& f : *old->fade_sources)
                    if (!f.expired()) {
                        if (!next->fade_sources)
                            next->fade_sources = std::make_unique<std::vector<std::weak_ptr<const double>>>();
                        next->fade_sources->push_back(f);
                    }
        }
        appearance_alpha = made_alpha;
        if (puppet)
            puppet->set_render_callback({});
        scale_ = new_scale;
        race = new_race;
        row_ = new_row;
        puppet = made; // the old puppet goes here
        relative_scale = scale_ / initial_scale_;
        install_light_hook();
        puppet->update_now(0.0);
        for (int32_t kind = 0; kind < 22; ++kind)
            set_aura(core, {kind, aura_param.x, aura_param.y}, filled[size_t(kind)]);
    } else if (alpha == 1.0f) {
        appearance_alpha.reset();
    } else {
        appearance_alpha = add_alpha_factor(alpha);
    }
    set_floating(core, (row_->flags() & actor_bob) != 0);
    marker_state.kind = marker_kind != 0 ? marker_kind : marker_state.raw_kind;
    if (marker_state.kind >= 1 && marker_state.kind <= 6)
        return;
    marker_state.revealed = false;
    if (implement)
        implement->marker_units.edit().erase(marker_state.unit);
}

// ---- hugs and take-along holders ----

void actor_t::begin_hug(actor_t* holder, bool instant) {
    if (!holder)
        return;
    if (std::shared_ptr<hug_t> current = hug.lock()) {
        if (current->holder == holder)
            return;
        current->end(true);
        hug.reset();
    }
    hug = pre_shared::make_pre_shared<hug_t>(holder, this, instant);
}

void actor_t::attach_hug(actor_t* holder) {
    if (!holder)
        return;
    if (std::shared_ptr<hug_t> current = hug.lock())
        current->end(true);
    hug = pre_shared::make_pre_shared<hug_t>(holder, this, true);
}

void actor_t::take_along(const std::shared_ptr<const void>& token, bool stop) {
    if (!token)
        return;
    core::core_t* core = scene_core();
    puppet::implement_t* body = puppet ? puppet->impl : nullptr;
    std::shared_ptr<invert_color_t> invert = invert_holder.lock();
    if (!invert || !invert->active()) {
        invert = pre_shared::make_pre_shared<invert_color_t>(core);
        invert_holder = invert;
    } else {
        invert->prune();
    }
    invert->entries.push_back({token, {invert_color_t::source(body, stop), stop}});
    if (!stop)
        return;
    std::shared_ptr<stop_passive_t> frozen = stop_holder.lock();
    if (!frozen || !frozen->active()) {
        frozen = pre_shared::make_pre_shared<stop_passive_t>(core);
        stop_holder = frozen;
    } else {
        frozen->prune();
    }
    frozen->entries.push_back({token, stop_passive_t::freeze(body)});
}

bool actor_t::is_passive_stopped() {
    std::shared_ptr<invert_color_t> invert = invert_holder.lock();
    if (!invert)
        return false;
    auto& entries = invert->entries;
    while (!entries.empty()) {
        if (!entries.back().token.expired())
            return std::get<1>(entries.back().payload);
        entries.pop_back();
    }
    return false;
}

// ---- decorations ----

void actor_t::set_grid_point(stratum::grid_point cell) {
    if (cell == marker_state.point)
        return;
    marker_state.point = cell;
    marker_state.cell_link = stratum::cell_link_at(cell);
}

// ---- the model light hook ----

void actor_t::install_light_hook() {
    if (!puppet || (puppet->impl->kind != 'M' && puppet->impl->kind != 'm'))
        return;
    actor_t* self = this; // the actor outlives its puppet's callbacks: it clears them when it goes
    puppet->set_render_callback(
        [self](const puppet::render_callback_param_t& p) { return self->model_light_hook(p); });
}

bool actor_t::model_light_hook(const puppet::render_callback_param_t& param) {
    const auto* draw = dynamic_cast<const puppet::model_render_callback_param_t*>(&param);
    D3DApplication* app = D3DApplication::Get();
    if (!draw || !app || !app->device)
        return false;
    cockpit_t::darkness_light_t light;
    if (draw->begin && implement && implement->cockpit)
        light = implement->cockpit->darkness_light();
    switch_stage_light(app->device, light.active, light.slot, light.ambient, draw->begin);
    return false;
}

void actor_t::switch_stage_light(IDirect3DDevice9* device, bool active, int32_t slot, uint32_t ambient,
                                 bool begin) {
    if (begin) {
        if (!active)
            return;
        BOOL enabled = FALSE;
        if (SUCCEEDED(device->GetLightEnable(DWORD(slot), &enabled)) && enabled) {
            light_was_on = true;
            light_index = slot;
            device->LightEnable(DWORD(slot), FALSE);
        } else {
            light_was_on = false;
        }
        DWORD current = 0;
        const HRESULT read = device->GetRenderState(D3DRS_AMBIENT, &current);
        saved_ambient = current;
        ambient_changed = SUCCEEDED(read) && current != ambient;
        if (ambient_changed)
            device->SetRenderState(D3DRS_AMBIENT, ambient);
        return;
    }
    if (ambient_changed) {
        ambient_changed = false;
        device->SetRenderState(D3DRS_AMBIENT, saved_ambient);
    }
    if (light_was_on) {
        light_was_on = false;
        device->LightEnable(DWORD(light_index), TRUE);
    }
}

} // namespace quillon::Interface
