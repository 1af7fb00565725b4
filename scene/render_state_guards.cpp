#include "scene/render_state_guards.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"

namespace quillon::graphic {

IDirect3DDevice9Ex* device() {
    D3DApplication* app = D3DApplication::Get();
    return app ? app->device : nullptr;
}

// ---- single states ----

render_state_saver_t::render_state_saver_t(D3DRENDERSTATETYPE type) : type(type) {
    if (IDirect3DDevice9* d = device())
        valid = SUCCEEDED(d->GetRenderState(type, &saved));
}

render_state_saver_t::render_state_saver_t(D3DRENDERSTATETYPE type, DWORD value)
    : render_state_saver_t(type) {
    if (valid)
        device()->SetRenderState(type, value);
}

render_state_saver_t::~render_state_saver_t() {
    if (valid)
        if (IDirect3DDevice9* d = device())
            d->SetRenderState(type, saved);
}

sampler_state_saver_t::sampler_state_saver_t(DWORD sampler, D3DSAMPLERSTATETYPE type)
    : type(type), sampler(sampler) {
    if (IDirect3DDevice9* d = device())
        valid = SUCCEEDED(d->GetSamplerState(sampler, type, &saved));
}

sampler_state_saver_t::sampler_state_saver_t(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
    : sampler_state_saver_t(sampler, type) {
    if (valid)
        device()->SetSamplerState(sampler, type, value);
}

sampler_state_saver_t::~sampler_state_saver_t() {
    if (valid)
        if (IDirect3DDevice9* d = device())
            d->SetSamplerState(sampler, type, saved);
}

texture_stage_state_saver_t::texture_stage_state_saver_t(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                                         DWORD value)
    : type(type), stage(stage) {
    if (IDirect3DDevice9* d = device()) {
        valid = SUCCEEDED(d->GetTextureStageState(stage, type, &saved));
        if (valid)
            d->SetTextureStageState(stage, type, value);
    }
}

texture_stage_state_saver_t::~texture_stage_state_saver_t() {
    if (valid)
        if (IDirect3DDevice9* d = device())
            d->SetTextureStageState(stage, type, saved);
}

fvf_saver_t::fvf_saver_t() {
    if (IDirect3DDevice9* d = device())
        valid = SUCCEEDED(d->GetFVF(&saved));
}

fvf_saver_t::fvf_saver_t(DWORD fvf) : fvf_saver_t() {
    if (valid)
        device()->SetFVF(fvf);
}

fvf_saver_t::~fvf_saver_t() {
    if (valid)
        if (IDirect3DDevice9* d = device())
            d->SetFVF(saved);
}

// ---- bindings ----

texture_stage_scope_t::texture_stage_scope_t() : texture_stage_scope_t(nullptr) {}

texture_stage_scope_t::texture_stage_scope_t(const std::shared_ptr<texture_t>* holder) {
    IDirect3DDevice9* d = device();
    if (!d)
        return;
    valid = SUCCEEDED(d->GetTexture(stage, &saved));
    if (!valid)
        return;
    if (holder)
        texture_stage_t(stage).set(holder);
    else
        d->SetTexture(stage, nullptr);
}

texture_stage_scope_t::~texture_stage_scope_t() {
    if (valid)
        if (IDirect3DDevice9* d = device())
            d->SetTexture(stage, saved);
    if (saved)
        saved->Release();
}

stream_source_saver_t::stream_source_saver_t() {
    IDirect3DDevice9* d = device();
    if (!d)
        return;
    valid = SUCCEEDED(d->GetStreamSource(stream, &saved, &offset, &stride));
    if (valid)
        d->SetStreamSource(stream, nullptr, 0, 0);
}

stream_source_saver_t::~stream_source_saver_t() {
    if (valid)
        if (IDirect3DDevice9* d = device())
            d->SetStreamSource(stream, saved, offset, stride);
    if (saved)
        saved->Release();
}

index_buffer_saver_t::index_buffer_saver_t() {
    IDirect3DDevice9* d = device();
    if (!d)
        return;
    valid = SUCCEEDED(d->GetIndices(&saved));
    if (valid)
        d->SetIndices(nullptr);
}

index_buffer_saver_t::~index_buffer_saver_t() {
    if (valid)
        if (IDirect3DDevice9* d = device())
            d->SetIndices(saved);
    if (saved)
        saved->Release();
}

// ---- blends ----

namespace {
// The saver's starting record: ordinary alpha blending, preset 1.
std::shared_ptr<raw_blend_t> default_blend() {
    static raw_blend_t record{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 1};
    static const std::shared_ptr<raw_blend_t> shared(&record, smart_ptr::no_deleter_t());
    return shared;
}
} // namespace

blend_saver_t::blend_saver_t() : saved(default_blend()) {
    if (device())
        valid = push_blend(saved);
}

blend_saver_t::~blend_saver_t() {
    if (valid && saved)
        apply_blend(*saved);
}

blend_ex_saver_t::blend_ex_saver_t() : saved(default_blend_ex()) {
    if (device())
        valid = raw_blend_ex_t::capture(saved);
}

blend_ex_saver_t::blend_ex_saver_t(int preset) : blend_ex_saver_t() {
    if (valid)
        blend_ex_presets().at(preset)->apply();
}

blend_ex_saver_t::~blend_ex_saver_t() {
    if (valid && saved)
        saved->apply();
}

// ---- lights ----

light_saver_t::light_saver_t(DWORD index) : index(index), saved(default_light()) {
    IDirect3DDevice9* d = device();
    if (!d)
        return;
    D3DLIGHT9* light = unique_light(saved);
    valid = SUCCEEDED(d->GetLight(index, light));
}

light_saver_t::~light_saver_t() {
    if (valid)
        if (IDirect3DDevice9* d = device())
            d->SetLight(index, saved.get());
}

light_enable_saver_t::light_enable_saver_t(DWORD index) : index(index) {
    if (IDirect3DDevice9* d = device())
        valid = SUCCEEDED(d->GetLightEnable(index, &saved));
}

light_enable_saver_t::~light_enable_saver_t() {
    if (valid)
        if (IDirect3DDevice9* d = device())
            d->LightEnable(index, saved);
}

// ---- filters and world ----

filter_scope_t::filter_scope_t(DWORD filter)
    : min(0, D3DSAMP_MINFILTER, filter), mag(0, D3DSAMP_MAGFILTER, filter) {}

world_transform_saver_t::world_transform_saver_t() : saved(identity_matrix()) {
    IDirect3DDevice9* d = device();
    if (!d)
        return;
    D3DXMATRIXA16* copy = unique_matrix(saved);
    valid = SUCCEEDED(d->GetTransform(D3DTS_WORLD, copy));
    if (valid)
        set_world_transform(identity_matrix());
}

world_transform_saver_t::~world_transform_saver_t() {
    if (valid)
        set_world_transform(saved);
}

void render_state_setter_t::set(DWORD value) const {
    if (IDirect3DDevice9* d = device())
        d->SetRenderState(type, value);
}

void texture_stage_t::set(const std::shared_ptr<texture_t>* holder) const {
    IDirect3DDevice9* d = device();
    if (!d)
        return;
    if (!holder || !*holder) {
        d->SetTexture(stage, nullptr);
        return;
    }
    std::shared_ptr<texture_t> texture = *holder;
    if (texture->prepare() != 1) {
        d->SetTexture(stage, nullptr);
        return;
    }
    std::shared_ptr<D3DTexture> bound = texture->texture;
    d->SetTexture(stage, bound ? bound->texture() : nullptr);
}

void set_world_transform(const matrix_ptr& matrix) {
    if (!matrix)
        return;
    if (D3DApplication* app = D3DApplication::Get())
        app->SetTransform(D3DTS_WORLD, matrix.get());
}

D3DXVECTOR3 transform_origin(float a, float b, float c) {
    D3DXMATRIXA16 m;
    if (c != 0.0f)
        D3DXMatrixTranslation(&m, 0.0f, 0.0f, c);
    else
        D3DXMatrixIdentity(&m);
    if (b != 0.0f) {
        D3DXMATRIXA16 r;
        D3DXMatrixRotationX(&r, b);
        D3DXMatrixMultiply(&m, &m, &r);
    }
    if (a != 0.0f) {
        D3DXMATRIXA16 r;
        D3DXMatrixRotationY(&r, a);
        D3DXMatrixMultiply(&m, &m, &r);
    }
    D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f), out;
    D3DXVec3TransformCoord(&out, &origin, &m);
    return out;
}

} // namespace quillon::graphic
