#include "camp/buildup_effect.h"

#include "camp/camp_globals.h"
#include "camp/counter_viewers.h"
#include "camp/node_t.h"
#include "camp/system_t.h"
#include "data/GameStateInterface.h"
#include "effects/Effect.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectRequest.h"
#include "effects/EffectView.h"
#include "effects/catalog/EffectCatalog.h"
#include "qlib/btConfig.h"
#include "scene/graphic_records.h"
#include "scene/has_3d.h"
#include "scene/render_state_guards.h"
#include "scene/screen_geometry.h"

#include <cmath>

namespace quillon::camp {

namespace {

constexpr float kPi = 3.14159265358979f;
// Where the blows rise, in the 1280 x 720 layout.
constexpr float kPointX = 1184.0f, kPointY = 684.0f;

struct camera_t {
    D3DXMATRIX view, projection;
};

// The layer's fixed camera: the default camera's target seen from above the front, turned down by the angle
// of btConfig 71, the view widened for screens narrower than 16:9.
const camera_t& layer_camera() {
    static const camera_t camera = [] {
        camera_t c{};
        const float angle = btConfig::get_float_or(71, 25.0f) * kPi / 180.0f;
        const D3DXVECTOR3 target{0, 0, 0};
        const float distance = 100.0f;
        const D3DXVECTOR3 eye{0, distance * std::sin(angle), -distance * std::cos(angle)};
        const D3DXVECTOR3 up{0, 1, 0};
        D3DXMatrixLookAtLH(&c.view, &eye, &target, &up);
        const float aspect = float(screen_geometry::aspect_ratio());
        float fov = kPi / 4.0f;
        if (aspect > 0 && aspect < 16.0f / 9.0f)
            fov = 2.0f * std::atan(std::tan(fov / 2.0f) * (16.0f / 9.0f) / aspect);
        D3DXMatrixPerspectiveFovLH(&c.projection, fov, aspect > 0 ? aspect : 16.0f / 9.0f, 1.0f, 2000.0f);
        return c;
    }();
    return camera;
}

D3DVIEWPORT9 screen_viewport() {
    const SIZE size = screen_geometry::screen_size();
    return D3DVIEWPORT9{0,    0,   DWORD(std::max<LONG>(size.cx, 1)), DWORD(std::max<LONG>(size.cy, 1)),
                        0.0f, 1.0f};
}

// The celebration point on the screen.
D3DXVECTOR3 screen_point(float depth) {
    const double scale = screen_geometry::interface_scale();
    const RECT layout = screen_geometry::layout_rect();
    return D3DXVECTOR3{float(scale * kPointX + layout.left), float(scale * kPointY + layout.top), depth};
}

void make_blows(const D3DXVECTOR3& at, float size) {
    SEffectRequest request;
    request.position = at;
    request.scale = {size, size, size};
    for (uint32_t colour : {0xC8C83232u, 0xC8C85032u}) {
        const CatalogArg args[] = {CatalogArg::Point(at),   CatalogArg::Colour(colour),
                                   CatalogArg::Float(size), CatalogArg::Float(1.0f),
                                   CatalogArg::Int(1),      CatalogArg::Int(5)};
        EffectCatalog().Call(CatalogOp::CUpper, request, args);
    }
}

} // namespace

float buildup_effect_size() {
    static const float size = btConfig::get_float_or(72, 5.0f) * 0.4f;
    return size;
}

void buildup_effect_t::play_buildup_effect(system_t& system) {
    show_solid_flash(&system);
    io_t* io = system.io_ptr;
    if (io && io->is_battle()) {
        play_sound(u"ef064");
        play_sound(u"ef109");
        play_sound(u"ef802");
        return;
    }
    if (io && io->holder_3d()) {
        // The camp's own view: unproject through the last 3D frame's viewport and transforms.
        const core::view_snapshot_t& view = core::view_snapshot;
        const D3DXVECTOR3 point = screen_point(0.9f);
        D3DXVECTOR3 world{0, 0, 0};
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        D3DXVec3Unproject(&world, &point, &view.viewport, &view.projection, &view.view, &identity);
        make_blows(world, buildup_effect_size() * 0.15f);
        return;
    }
    effects_t::ensure(system, 10.0);
    effects_t::with_camera([] {
        const camera_t& camera = layer_camera();
        const D3DVIEWPORT9 viewport = screen_viewport();
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        const D3DXVECTOR3 reference{0, 0, 0};
        D3DXVECTOR3 projected{0, 0, 0};
        D3DXVec3Project(&projected, &reference, &viewport, &camera.projection, &camera.view, &identity);
        const D3DXVECTOR3 point = screen_point(projected.z);
        D3DXVECTOR3 world{0, 0, 0};
        D3DXVec3Unproject(&world, &point, &viewport, &camera.projection, &camera.view, &identity);
        make_blows(world, buildup_effect_size());
    });
}

// ---- the effect layer ----

effects_t::effects_t(const std::shared_ptr<effects_t>&)
    : advancer::node_t(0), draw::node_t(draw::priority_id(0x7fffff00)) {}

std::shared_ptr<effects_t> effects_t::ensure(system_t& system, double seconds) {
    std::shared_ptr<effects_t> layer = camp_globals().effect_layer.lock();
    if (!layer || !layer->owner) {
        layer = pre_shared::make_pre_shared<effects_t>();
        system.advancers->weak_list_push_pruned(std::shared_ptr<advancer::node_t>(layer));
        system.drawers->weak_list_push_pruned(std::shared_ptr<draw::node_t>(layer));
        system.owned->adopt(layer);
        camp_globals().effect_layer = layer;
        system.effects_used = 1;
    }
    layer->remaining = std::max(layer->remaining, seconds);
    return layer;
}

void effects_t::advance(const inputter::state_t& state) {
    if (state.running)
        remaining -= state.dt;
    if (remaining > 0) {
        CEffectView::Get()->Update();
        ApplyEffectLights();
        CEffect::UpdateAll(state.dt);
        return;
    }
    if (CEffectTable::Get().LiveCount() == 0) {
        std::shared_ptr<effects_t> keep = weak_from_this().lock();
        suicide();
        return;
    }
    remaining = 1.0; // effects still live: one more second
}

void effects_t::with_camera(const std::function<void()>& body) {
    IDirect3DDevice9Ex* d = graphic::device();
    if (!d) {
        body();
        return;
    }
    D3DMATRIX view{}, projection{};
    D3DVIEWPORT9 saved_viewport{};
    const bool have_view = SUCCEEDED(d->GetTransform(D3DTS_VIEW, &view));
    const bool have_projection = SUCCEEDED(d->GetTransform(D3DTS_PROJECTION, &projection));
    const bool have_viewport = SUCCEEDED(d->GetViewport(&saved_viewport));
    const camera_t& camera = layer_camera();
    d->SetTransform(D3DTS_VIEW, &camera.view);
    d->SetTransform(D3DTS_PROJECTION, &camera.projection);
    {
        graphic::world_transform_saver_t world;
        const D3DVIEWPORT9 viewport = screen_viewport();
        d->SetViewport(&viewport);
        body();
    }
    if (have_viewport)
        d->SetViewport(&saved_viewport);
    if (have_view)
        d->SetTransform(D3DTS_VIEW, &view);
    if (have_projection)
        d->SetTransform(D3DTS_PROJECTION, &projection);
}

void effects_t::draw(const graphic::draw_context_t&) {
    with_camera([] {
        graphic::texture_stage_scope_t texture;
        graphic::stream_source_saver_t stream;
        graphic::render_state_saver_t fog(D3DRS_FOGENABLE, FALSE);
        graphic::render_state_saver_t lighting(D3DRS_LIGHTING, FALSE);
        graphic::render_state_saver_t specular(D3DRS_SPECULARENABLE, FALSE);
        graphic::render_state_saver_t alpha_ref(D3DRS_ALPHAREF, 8);
        graphic::render_state_saver_t blend(D3DRS_ALPHABLENDENABLE, TRUE);
        graphic::render_state_saver_t z(D3DRS_ZENABLE, TRUE);
        graphic::render_state_saver_t zwrite(D3DRS_ZWRITEENABLE, TRUE);
        CEffectView::Get()->Update();
        ApplyEffectLights();
        graphic::render_state_setter_t(D3DRS_ALPHABLENDENABLE).set(FALSE);
        CEffect::DrawLayer(0, kEffectMaskAll);
        graphic::render_state_setter_t(D3DRS_ZENABLE).set(FALSE);
        graphic::render_state_setter_t(D3DRS_ZWRITEENABLE).set(FALSE);
        graphic::render_state_setter_t(D3DRS_ALPHABLENDENABLE).set(TRUE);
        for (int layer : {6, 2, 5})
            CEffect::DrawLayer(layer, kEffectMaskAll);
    });
}

// ---- globals ----

camp_globals_t& camp_globals() {
    static camp_globals_t globals;
    return globals;
}

bool buildup_screen_open() {
    auto& flags = camp_globals().buildup_screen_flags;
    std::erase_if(flags, [](const std::weak_ptr<bool>& f) { return f.expired(); });
    return !flags.empty() && *flags.back().lock();
}

} // namespace quillon::camp
