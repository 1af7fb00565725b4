#include "battle/interface/puppet/sprite_t.h"

#include "app/D3DApplication.h"
#include "app/Settings.h"
#include "battle/interface/puppet/locater_t.h"
#include "battle/interface/puppet/model_t.h"
#include "graphics/sprite/ISprite.h"
#include "scene/graphic_scopes.h"
#include "scene/render_nodes.h"
#include "scene/render_state_guards.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <optional>

namespace quillon::puppet {

namespace {

constexpr double kSpriteTSmallest = DBL_MIN;

IDirect3DDevice9* sprite_t_device() {
    return graphic::device();
}

double length_of(const SpriteAnimation* animation) {
    return animation ? double(animation->totalMs) * 0.001 : 0.0;
}

float as_float(DWORD bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A render state set for a scope and put back after it; left alone when it cannot be read.
class state_scope_t {
  public:
    explicit state_scope_t(D3DRENDERSTATETYPE type) : saver_(type) {}
    void set(DWORD value) {
        if (saver_.valid && sprite_t_device())
            sprite_t_device()->SetRenderState(saver_.type, value);
    }
    bool valid() const { return saver_.valid; }
    DWORD saved() const { return saver_.saved; }

  private:
    graphic::render_state_saver_t saver_;
};

// Fog switched off for a pass, with the sprite's fog-off flag.
class fog_off_scope_t {
  public:
    explicit fog_off_scope_t(ISprite* sprite) : fog_(D3DRS_FOGENABLE, FALSE), sprite_(sprite) {
        sprite_->flags |= sprite_t::flag_fog_off;
    }
    ~fog_off_scope_t() { sprite_->flags &= ~sprite_t::flag_fog_off; }

  private:
    graphic::render_state_saver_t fog_;
    ISprite* sprite_;
};

// The sprite's alpha scaled by the fog factor for the scope (never raised).
class fogged_alpha_t {
  public:
    fogged_alpha_t(ISprite* sprite, std::optional<float> factor) : sprite_(sprite), saved_(sprite->color) {
        if (!factor)
            return;
        const uint32_t a = saved_ >> 24;
        const double scaled = std::floor(double(a) * *factor + 0.5);
        const uint32_t faded = std::min<uint32_t>(a, scaled > 0.0 ? uint32_t(scaled) : 0u);
        sprite_->color = (saved_ & 0x00FFFFFF) | (faded << 24);
    }
    ~fogged_alpha_t() { sprite_->color = saved_; }

  private:
    ISprite* sprite_;
    D3DCOLOR saved_;
};

struct screen_vertex_t {
    float x, y, z, rhw;
    D3DCOLOR colour;
};
static_assert(sizeof(screen_vertex_t) == 20, "FVF 0x44 vertex");

} // namespace

Xorshift::xorshift_t<64>& sprite_random() {
    static Xorshift::xorshift_t<64> engine = [] {
        Xorshift::xorshift_t<64> e;
        e.seed_random();
        return e;
    }();
    return engine;
}

sprite_t::sprite_t(const wide_t& name, bool load, int32_t naming_style) : naming_style(naming_style) {
    if (!load)
        return;
    sprite = ISprite::Create(name.c_str(), g_settings.mipMap ? 3 : 1);
    if (sprite) {
        sprite->flags &= ~flag_fog_off;
        sprite->layer = 1; // stepped and drawn by this holder, not by the frame
    }
}

sprite_t::sprite_t(const sprite_t& source, ISprite* copy)
    : naming_style(source.naming_style), sprite(copy), loop_count(source.loop_count),
      late_draw_(source.late_draw_), fog_fade_(source.fog_fade_) {
    direction_mode = source.direction_mode;
    direction = source.direction;
    mirrored = source.mirrored;
    motion_name = source.motion_name;
    last_view_angle = source.last_view_angle;
    last_target_facing = source.last_target_facing;
    target_facing = source.target_facing;
    view_angle = source.view_angle;
    base_inverted = source.base_inverted;
    direction_mirroring = source.direction_mirroring;
    inverted = source.inverted;
    if (sprite) {
        // The copy's end callbacks must reach the copy, not the holder it was made from.
        if (sprite->endUser == &source)
            sprite->endUser = this;
    }
}

sprite_t::~sprite_t() {
    delete sprite;
}

void sprite_t::collect(std::vector<std::shared_ptr<const void>>& out) {
    if (!sprite)
        return;
    ISprite* copy = ISprite::CopyFrom(sprite);
    if (!copy)
        return;
    copy->layer = 1;
    copy->onEnd = nullptr;
    copy->endUser = nullptr;
    out.push_back(
        std::shared_ptr<const void>(copy, [](const void* p) { delete static_cast<const ISprite*>(p); }));
}

std::unique_ptr<holder_t> sprite_t::clone() {
    ISprite* copy = sprite ? ISprite::CopyFrom(sprite) : nullptr;
    return std::unique_ptr<holder_t>(new sprite_t(*this, copy));
}

std::string sprite_t::variant(const narrow_t& name, int32_t digit) const {
    std::string out = name.c_str();
    if (digit < 0)
        return out;
    out += naming_style == 1 ? "_0" : "_";
    out += char('0' + digit);
    return out;
}

double sprite_t::motion_length(const narrow_t& name) {
    if (!sprite)
        return 0.0;
    for (int32_t digit : {1, 2, 3, 4, 0})
        if (const SpriteAnimation* a = sprite->GetAnimation(variant(name, digit)))
            return length_of(a);
    return 0.0;
}

double sprite_t::exact_motion_length(const narrow_t& name) {
    return sprite ? length_of(sprite->GetAnimation(name.c_str())) : 0.0;
}

const SpriteAnimation* sprite_t::select_motion(const narrow_t& name) {
    if (!sprite)
        return nullptr;
    bool has[5];
    for (int32_t digit = 0; digit < 5; ++digit)
        has[digit] = sprite->FindAnimation(variant(name, digit).c_str()) >= 0;
    int32_t mode = 0;
    if (has[0] && has[1] && has[2] && has[3] && has[4])
        mode = 4;
    else if (has[1] && has[3])
        mode = 2;
    else if (has[0] && has[2] && has[4])
        mode = 3;
    else if (has[0])
        mode = 1;
    if (mode != direction_mode) {
        direction_mode = mode;
        direction = -1;
    }
    motion_name = name;
    if (!std::isnan(target_facing)) {
        choose_direction();
    } else if (direction < 0) {
        // No facing to choose by: the one chosen last, else straight on.
        const float kept = target_facing;
        target_facing = last_target_facing < FLT_MAX ? last_target_facing : 0.0f;
        choose_direction();
        target_facing = kept;
    }
    direction_mirroring = mirrored;
    inverted = base_inverted ? !mirrored : mirrored;
    if (mode == 0)
        return sprite->GetAnimation(name.c_str());
    return sprite->GetAnimation(variant(name, direction));
}

void sprite_t::step(double dt) {
    sprite->flags |= flag_advancing;
    sprite->Step(dt);
    if (sprite)
        sprite->flags &= ~flag_advancing;
}

bool sprite_t::start(const SpriteAnimation* animation, uint32_t flags, double at) {
    if (!sprite->StartAnimation(animation, flags, at)) {
        stop();
        return false;
    }
    sprite->flags &= ~flag_advancing;
    return true;
}

bool sprite_t::play(const narrow_t& name, double, bool random_start) {
    const SpriteAnimation* animation = select_motion(name);
    if (!animation)
        return false;
    playing = true;
    sprite->onEnd = nullptr;
    sprite->endUser = nullptr;
    const double length = length_of(animation);
    double at = 0.0;
    if (random_start && length > 0.0 && std::isfinite(length)) {
        const double u = double(sprite_random().next() >> 8) / 16777216.0;
        at = u * 0.75 * length;
    }
    return start(animation, start_loop, at);
}

bool sprite_t::play_range(const narrow_t& name, double, double position) {
    const SpriteAnimation* animation = select_motion(name);
    if (!animation) {
        stop();
        return false;
    }
    playing = true;
    sprite->onEnd = nullptr;
    sprite->endUser = nullptr;
    const double length = length_of(animation);
    double at = 0.0;
    if (length > 0.0 && std::isfinite(length))
        at = position < DBL_MAX ? std::fmod(position, length) : length;
    if (std::isnan(at))
        at = 0.0;
    return start(animation, start_loop, at);
}

bool sprite_t::play_loop(const narrow_t& name, double, double position, int32_t count) {
    const SpriteAnimation* animation = select_motion(name);
    if (!animation)
        return false;
    playing = true;
    const double length = length_of(animation);
    if (std::isnan(position))
        position = 0.0;
    wrap_loop_start(position, count, length);
    bool started;
    if (count > 0 && position < length) {
        loop_count = count;
        sprite->onEnd = &sprite_t::count_down;
        sprite->endUser = this;
        started = start(animation, start_loop, position);
    } else {
        sprite->onEnd = &sprite_t::stop_at_end;
        sprite->endUser = this;
        started = start(animation, start_once, std::nextafter(length, DBL_MAX));
    }
    if (started)
        step(kSpriteTSmallest);
    return started;
}

int sprite_t::count_down(ISprite*, double, void* user) {
    sprite_t* self = static_cast<sprite_t*>(user);
    if (--self->loop_count > 0)
        return 1;
    self->stop();
    return 0;
}

int sprite_t::stop_at_end(ISprite*, double, void* user) {
    static_cast<sprite_t*>(user)->stop();
    return 0;
}

void sprite_t::stop() {
    if (sprite) {
        sprite->onEnd = nullptr;
        sprite->endUser = nullptr;
        sprite->flags &= ~(flag_advancing | flag_loop);
    }
    playing = false;
}

void sprite_t::turn(double dt) {
    if (sprite)
        step(playing ? dt : 0.0);
}

void sprite_t::update_transform(const render::param_t*, const D3DXVECTOR3& position, const D3DXVECTOR2& scale,
                                float tilt, float pivot, float marker, D3DCOLOR colour) {
    if (!sprite)
        return;
    bool changed = false;
    if (!std::isnan(target_facing) &&
        !(target_facing == last_target_facing && view_angle == last_view_angle)) {
        const int32_t before = direction;
        choose_direction();
        direction_mirroring = mirrored;
        changed = direction != before;
    }
    inverted = base_inverted ? !mirrored : mirrored;
    if (changed && direction_mode != 0 && !motion_name.empty()) {
        if (const SpriteAnimation* animation = sprite->GetAnimation(variant(motion_name, direction))) {
            const ISprite::EndCallback end = sprite->onEnd;
            void* end_user = sprite->endUser;
            const double length = length_of(animation);
            const double at = length > 0.0 ? std::fmod(sprite->animationClock, length) : 0.0;
            sprite->StartAnimation(animation, sprite->flags | flag_advancing, at);
            sprite->Step(0.0);
            sprite->flags &= ~flag_advancing;
            sprite->onEnd = end;
            sprite->endUser = end_user;
        }
    }
    if (std::isnan(marker))
        sprite->flags &= ~flag_marker;
    else
        sprite->flags |= flag_marker;
    sprite->color = colour;
    sprite->x = position.x;
    sprite->y = position.y;
    sprite->z = position.z;
    sprite->scaleX = scale.x;
    sprite->scaleY = scale.y;
    if (inverted)
        sprite->flags |= flag_mirrored;
    else
        sprite->flags &= ~flag_mirrored;
    sprite->rotation = inverted ? -tilt : tilt;
    sprite->pivot = pivot;
}

std::optional<float> sprite_t::fog_factor(const render::param_t& context) const {
    IDirect3DDevice9* d = sprite_t_device();
    if (!fog_fade_ || !context.fog || !d)
        return std::nullopt;
    DWORD mode = 0, start_bits = 0, end_bits = 0;
    if (FAILED(d->GetRenderState(D3DRS_FOGVERTEXMODE, &mode)) || mode != D3DFOG_LINEAR)
        return std::nullopt;
    float start = 0.0f, end = 1.0f;
    if (SUCCEEDED(d->GetRenderState(D3DRS_FOGSTART, &start_bits)))
        start = as_float(start_bits);
    if (SUCCEEDED(d->GetRenderState(D3DRS_FOGEND, &end_bits)))
        end = as_float(end_bits);
    if (!(end > start))
        return std::nullopt;
    const D3DApplication* app = D3DApplication::Get();
    const D3DXVECTOR3 eye = app ? app->eye : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 away = D3DXVECTOR3(sprite->x, sprite->y, sprite->z) - eye;
    const float distance = D3DXVec3Length(&away);
    return (end - distance) / (end - start);
}

void sprite_t::draw_group(int mode, std::optional<float> factor) {
    fogged_alpha_t alpha(sprite, factor);
    sprite->DrawTransformed(mode);
}

void sprite_t::render(const render::param_t& context, int32_t alpha, render_param_t* source) {
    if (alpha == 0 || !sprite)
        return;
    switch (context.pass) {
    case 1:
        if (!late_draw_)
            draw_body(context, alpha, source);
        break;
    case 3: {
        fog_off_scope_t fog(sprite);
        draw_group(3, fog_factor(context));
        break;
    }
    case 5: {
        fog_off_scope_t fog(sprite);
        if (late_draw_) {
            graphic::blend_ex_saver_t blend(1);
            draw_body(context, alpha, source);
        }
        const std::optional<float> factor = fog_factor(context);
        if (source && source->has_param()) {
            render_param_value_t at;
            source->get_param(at);
            const float x = sprite->x, y = sprite->y, z = sprite->z, sx = sprite->scaleX, sy = sprite->scaleY;
            sprite->x = at.position.x, sprite->y = at.position.y, sprite->z = at.position.z;
            sprite->scaleX = at.scale_x, sprite->scaleY = at.scale_y;
            draw_group(2, factor);
            sprite->x = x, sprite->y = y, sprite->z = z, sprite->scaleX = sx, sprite->scaleY = sy;
        } else {
            draw_group(2, factor);
        }
        break;
    }
    case 6: {
        fog_off_scope_t fog(sprite);
        sprite->DrawTransformed(4);
        break;
    }
    default:
        break;
    }
}

void sprite_t::draw_body(const render::param_t& context, int32_t alpha, render_param_t* source) {
    const std::optional<float> factor = fog_factor(context);
    if (source && source->is_inverted()) {
        graphic::auto_invert_texture01_t invert;
        draw_fogged(alpha, factor);
    } else {
        draw_fogged(alpha, factor);
    }
}

void sprite_t::draw_fogged(int32_t alpha, std::optional<float> factor) {
    IDirect3DDevice9* d = sprite_t_device();
    if (!d)
        return;
    state_scope_t reference(D3DRS_ALPHAREF), blending(D3DRS_ALPHABLENDENABLE), testing(D3DRS_ALPHATESTENABLE),
        function(D3DRS_ALPHAFUNC), depth_write(D3DRS_ZWRITEENABLE);
    DWORD ref = alpha < 255 ? 0xF7 : 0x80;
    reference.set(ref);
    blending.set(TRUE);
    testing.set(TRUE);
    auto opaque_parts = [this] {
        sprite->DrawTransformed(0);
        sprite->DrawTransformed(1);
    };
    if (!factor) {
        function.set(D3DCMP_GREATER);
        depth_write.set(TRUE);
        opaque_parts();
        function.set(D3DCMP_LESSEQUAL);
        depth_write.set(FALSE);
        opaque_parts();
        return;
    }

    // The sprite's screen rectangle, clipped to the viewport.
    std::vector<SpriteRect> rects;
    sprite->CollectScreenRects(0, &rects);
    sprite->CollectScreenRects(1, &rects);
    if (rects.empty())
        return;
    float left = FLT_MAX, top = FLT_MAX, right = -FLT_MAX, bottom = -FLT_MAX;
    for (const SpriteRect& r : rects) {
        left = std::min(left, r.x0);
        top = std::min(top, r.y0);
        right = std::max(right, r.x1);
        bottom = std::max(bottom, r.y1);
    }
    D3DVIEWPORT9 viewport{};
    if (FAILED(d->GetViewport(&viewport)))
        return;
    const float l = std::max(std::floor(left), float(viewport.X));
    const float t = std::max(std::floor(top), float(viewport.Y));
    const float r = std::min(std::ceil(right), float(viewport.X + viewport.Width));
    const float b = std::min(std::ceil(bottom), float(viewport.Y + viewport.Height));
    if (!(l < r && t < b))
        return;
    const D3DRECT rect{LONG(l), LONG(t), LONG(r), LONG(b)};
    d->Clear(1, &rect, D3DCLEAR_STENCIL, 0, 1.0f, 0);

    state_scope_t stencil(D3DRS_STENCILENABLE), fail(D3DRS_STENCILFAIL), zfail(D3DRS_STENCILZFAIL),
        pass(D3DRS_STENCILPASS), stencil_function(D3DRS_STENCILFUNC), stencil_ref(D3DRS_STENCILREF),
        mask(D3DRS_STENCILMASK), write_mask(D3DRS_STENCILWRITEMASK), z(D3DRS_ZENABLE), cull(D3DRS_CULLMODE),
        specular(D3DRS_SPECULARENABLE), lighting(D3DRS_LIGHTING);
    stencil.set(TRUE);
    stencil_ref.set(1);
    mask.set(0xFFFFFFFF);
    write_mask.set(0xFFFFFFFF);
    fail.set(D3DSTENCILOP_KEEP);
    zfail.set(D3DSTENCILOP_KEEP);

    // The opaque parts write stencil 1.
    pass.set(D3DSTENCILOP_REPLACE);
    stencil_function.set(D3DCMP_ALWAYS);
    function.set(D3DCMP_GREATER);
    depth_write.set(TRUE);
    const DWORD sprite_alpha = sprite->color >> 24;
    if (sprite_alpha < ref) {
        ref = sprite_alpha > 0 ? sprite_alpha - 1 : 0;
        reference.set(ref);
    }
    opaque_parts();

    // The translucent edges outside them, faded by the fog.
    pass.set(D3DSTENCILOP_KEEP);
    stencil_function.set(D3DCMP_NOTEQUAL);
    function.set(D3DCMP_LESSEQUAL);
    depth_write.set(FALSE);
    {
        fogged_alpha_t faded(sprite, factor);
        opaque_parts();
    }

    // The fog colour over the opaque parts.
    stencil_function.set(D3DCMP_EQUAL);
    testing.set(FALSE);
    z.set(FALSE);
    cull.set(D3DCULL_NONE);
    specular.set(FALSE);
    lighting.set(FALSE);
    DWORD fog_colour = 0;
    d->GetRenderState(D3DRS_FOGCOLOR, &fog_colour);
    const uint32_t fog_alpha = fog_colour >> 24;
    const double wanted = std::floor((1.0 - double(*factor)) * fog_alpha * sprite_alpha / 255.0 + 0.5);
    const uint32_t overlay = std::min<uint32_t>(fog_alpha, wanted > 0.0 ? uint32_t(wanted) : 0u);
    const D3DCOLOR c = (fog_colour & 0x00FFFFFF) | (overlay << 24);
    const screen_vertex_t quad[4] = {{l - 0.5f, t - 0.5f, 0.0f, 1.0f, c},
                                     {r - 0.5f, t - 0.5f, 0.0f, 1.0f, c},
                                     {r - 0.5f, b - 0.5f, 0.0f, 1.0f, c},
                                     {l - 0.5f, b - 0.5f, 0.0f, 1.0f, c}};
    graphic::fvf_saver_t fvf(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    graphic::texture_stage_scope_t texture;
    d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(screen_vertex_t));
}

} // namespace quillon::puppet
