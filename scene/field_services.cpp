#include "scene/field_services.h"

#include "app/D3DApplication.h"
#include "qlib/Xorshift.h"
#include "scene/render_state_guards.h"
#include "scene/screen_geometry.h"

#include <bit>
#include <cmath>

namespace quillon::core {

uint8_t field_request_flags[2] = {0, 0};

namespace {

IFieldServices g_default_field;
IFieldServices* g_field = &g_default_field;
IEffectServices g_default_effects;
IEffectServices* g_effects = &g_default_effects;

// The smoothing of a lagged value toward its target; true while it still moves.
bool follow(float& v, float target, float lag, double elapsed, double unit) {
    if (lag <= 1.0f) {
        v = target;
        return false;
    }
    if (elapsed > 0.0) {
        const double ratio = elapsed / unit;
        v = v + (target - v) / (float)(lag / ratio + 1.0);
    }
    return std::fabs(target - v) > 0.01f;
}

// A uniform draw in [min(s, -s), max(s, -s)) from the program-wide random state.
float shake_offset(float s) {
    Xorshift::global_engine_t engine;
    const double lo = std::fmin(s, -s), hi = std::fmax(s, -s);
    return (float)(lo + Xorshift::canonical(engine) * (hi - lo));
}

} // namespace

void SetFieldServices(IFieldServices* services) {
    g_field = services ? services : &g_default_field;
}
IFieldServices& FieldServices() {
    return *g_field;
}
void SetEffectServices(IEffectServices* services) {
    g_effects = services ? services : &g_default_effects;
}
IEffectServices& EffectServices() {
    return *g_effects;
}

bool step_lagged(float* values, const float* targets, const float* lags, int count, double elapsed,
                 double unit) {
    if (unit == 0.0) {
        for (int i = 0; i < count; ++i)
            values[i] = targets[i];
        return false;
    }
    bool moving = false;
    for (int i = 0; i < count; ++i)
        moving |= follow(values[i], targets[i], lags[i], elapsed, unit);
    return moving;
}

// ---- plain_field_view_t ----

plain_field_view_t::plain_field_view_t()
    : camera_(*graphic::default_camera()), perspective_(*graphic::default_perspective()) {
    perspective_.aspect = (float)screen_geometry::aspect_ratio();
    for (float& lag : camera_lags_)
        lag = 1.0f;
    for (float& lag : perspective_lags_)
        lag = 1.0f;
}

std::unique_ptr<field_view_t> plain_field_view_t::clone() const {
    return std::make_unique<plain_field_view_t>(*this);
}

void plain_field_view_t::assign(const field_view_t& other) {
    if (const auto* plain = dynamic_cast<const plain_field_view_t*>(&other))
        *this = *plain;
}

D3DXVECTOR3 plain_field_view_t::GetEyePosition(const graphic::raw_camera_t& c) {
    return D3DXVECTOR3(c.x, c.y, c.z) + graphic::transform_origin(c.yaw, c.pitch, -c.distance);
}

bool plain_field_view_t::StepCamera(const graphic::raw_camera_t& target, double elapsed, double unit) {
    return step_lagged(&camera_.x, &target.x, camera_lags_, 6, elapsed, unit);
}

bool plain_field_view_t::StepPerspective(const graphic::_FLDPERS& target, double elapsed, double unit) {
    return step_lagged(&perspective_.fov, &target.fov, perspective_lags_, 4, elapsed, unit);
}

void plain_field_view_t::SetupView() {
    D3DApplication* app = D3DApplication::Get();
    if (!app)
        return;
    D3DXVECTOR3 eye = GetEyePosition(camera_);
    D3DXVECTOR3 at(camera_.x, camera_.y, camera_.z);
    if (shake_ != 0.0f) {
        at.x += shake_offset(shake_);
        at.y += shake_offset(shake_);
        at.z += shake_offset(shake_);
    }
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    app->SetView(&eye, &at, &up);
}

void plain_field_view_t::ApplyAmbient() {
    if (IDirect3DDevice9* d = graphic::device())
        d->SetRenderState(D3DRS_AMBIENT, ambient);
}

void plain_field_view_t::ApplyFog() {
    IDirect3DDevice9* d = graphic::device();
    if (!d)
        return;
    d->SetRenderState(D3DRS_FOGENABLE, fog_enabled ? TRUE : FALSE);
    if (!fog_enabled)
        return;
    d->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    d->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    d->SetRenderState(D3DRS_FOGCOLOR, fog_colour);
    d->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
    d->SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(fog_start));
    d->SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(fog_end));
}

void plain_field_view_t::ApplyLights() {
    IDirect3DDevice9* d = graphic::device();
    if (!d)
        return;
    bool any = false;
    for (int32_t used : light_used_)
        any |= used != 0;
    d->SetRenderState(D3DRS_LIGHTING, any ? TRUE : FALSE);
    if (!any)
        return;
    for (DWORD i = 0; i < 8; ++i)
        if (light_used_[i])
            d->SetLight(i, &lights_[i]);
    for (DWORD i = 0; i < 8; ++i)
        d->LightEnable(i, light_used_[i] ? TRUE : FALSE);
}

} // namespace quillon::core
