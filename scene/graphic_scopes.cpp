#include "scene/graphic_scopes.h"

#include "app/D3DApplication.h"
#include "app/Settings.h"

#include <bit>

namespace quillon::graphic {

bool shader_enabled = true;

void install_shader_switch() {
    D3DApplication::shaderSwitch = [] { return shader_enabled; };
}

flat_state_t::flat_state_t() : fvf_(D3DFVF_XYZRHW | D3DFVF_DIFFUSE) {
    static const std::pair<D3DRENDERSTATETYPE, DWORD> kStates[13] = {
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_LIGHTING, FALSE},
        {D3DRS_SPECULARENABLE, FALSE},
        {D3DRS_FOGENABLE, FALSE},
        {D3DRS_ZENABLE, FALSE},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_DEPTHBIAS, 0},
        {D3DRS_SLOPESCALEDEPTHBIAS, 0},
        {D3DRS_ALPHATESTENABLE, TRUE},
        {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
        {D3DRS_ALPHAREF, 0},
        {D3DRS_ALPHABLENDENABLE, TRUE},
    };
    for (int i = 0; i < 13; ++i)
        states_[i].emplace(kStates[i].first, kStates[i].second);

    int n = 0;
    auto pair = [&](D3DSAMPLERSTATETYPE type, DWORD v0, DWORD v1) {
        samplers_[n++].emplace(0, type, v0);
        samplers_[n++].emplace(1, type, v1);
    };
    pair(D3DSAMP_MINFILTER, default_2d_filter(), D3DTEXF_POINT);
    pair(D3DSAMP_MAGFILTER, default_2d_filter(), D3DTEXF_POINT);
    pair(D3DSAMP_MIPFILTER, D3DTEXF_NONE, D3DTEXF_NONE);
    pair(D3DSAMP_MIPMAPLODBIAS, 0, 0);
    pair(D3DSAMP_MAXMIPLEVEL, 0, 0);
    pair(D3DSAMP_MAXANISOTROPY, 1, 1);
    pair(D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP);
    pair(D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP);
    pair(D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
    pair(D3DSAMP_BORDERCOLOR, 0, 0);

    blend_.emplace(1);
}

scene_state_t::scene_state_t() {
    int n = 0;
    auto set = [&](D3DRENDERSTATETYPE type, DWORD value) { states_[n++].emplace(type, value); };
    auto save = [&](D3DRENDERSTATETYPE type) { states_[n++].emplace(type); };
    set(D3DRS_CULLMODE, D3DCULL_CCW);
    set(D3DRS_LIGHTING, TRUE);
    save(D3DRS_AMBIENT);
    save(D3DRS_SPECULARENABLE);
    set(D3DRS_ZENABLE, TRUE);
    set(D3DRS_ZWRITEENABLE, TRUE);
    set(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    set(D3DRS_DEPTHBIAS, std::bit_cast<DWORD>(0.0f));
    set(D3DRS_SLOPESCALEDEPTHBIAS, std::bit_cast<DWORD>(0.0f));
    set(D3DRS_ALPHATESTENABLE, TRUE);
    set(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    set(D3DRS_ALPHAREF, 0);
    set(D3DRS_ALPHABLENDENABLE, TRUE);
    save(D3DRS_FOGENABLE);
    save(D3DRS_FOGVERTEXMODE);
    save(D3DRS_FOGTABLEMODE);
    save(D3DRS_FOGCOLOR);
    save(D3DRS_RANGEFOGENABLE);
    save(D3DRS_FOGSTART);
    save(D3DRS_FOGEND);

    int s = 0;
    samplers_[s++].emplace(0, D3DSAMP_MINFILTER);
    samplers_[s++].emplace(1, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    samplers_[s++].emplace(0, D3DSAMP_MAGFILTER);
    samplers_[s++].emplace(1, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    samplers_[s++].emplace(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    samplers_[s++].emplace(1, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    samplers_[s++].emplace(0, D3DSAMP_MIPMAPLODBIAS, 0);
    samplers_[s++].emplace(1, D3DSAMP_MIPMAPLODBIAS, 0);
    samplers_[s++].emplace(0, D3DSAMP_MAXMIPLEVEL, 0);
    samplers_[s++].emplace(1, D3DSAMP_MAXMIPLEVEL, 0);
    samplers_[s++].emplace(0, D3DSAMP_MAXANISOTROPY);
    samplers_[s++].emplace(1, D3DSAMP_MAXANISOTROPY, 1);

    blend_.emplace();
    light_.emplace(0);
    light_enable_.emplace(0);
    set_texture_filters(g_settings.textureFilterMin, g_settings.textureFilterMag, 0);
}

auto_invert_texture01_t::auto_invert_texture01_t() {
    static const struct {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
    } kStates[14] = {
        {0, D3DTSS_CONSTANT, 0xFFFFFFFF},     {0, D3DTSS_COLORARG1, D3DTA_CONSTANT},
        {0, D3DTSS_COLOROP, D3DTOP_SUBTRACT}, {0, D3DTSS_COLORARG2, D3DTA_TEXTURE},
        {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
        {1, D3DTSS_COLORARG1, D3DTA_CURRENT}, {1, D3DTSS_COLOROP, D3DTOP_MODULATE},
        {1, D3DTSS_COLORARG2, D3DTA_DIFFUSE}, {1, D3DTSS_ALPHAARG1, D3DTA_CURRENT},
        {1, D3DTSS_ALPHAOP, D3DTOP_MODULATE}, {1, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
        {2, D3DTSS_COLOROP, D3DTOP_DISABLE},  {2, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
    };
    for (int i = 0; i < 14; ++i)
        stages_[i].emplace(kStates[i].stage, kStates[i].type, kStates[i].value);
    shader_was_enabled_ = shader_enabled;
    shader_enabled = false;
}

auto_invert_texture01_t::~auto_invert_texture01_t() {
    shader_enabled = shader_was_enabled_;
    for (int i = 13; i >= 0; --i)
        stages_[i].reset();
}

// ---- draw context ----

draw_context_t::draw_context_t(matrix_ptr layout)
    : draw_context_t(std::move(layout), {0, default_2d_filter()}, {-1, 1}, 1.0) {}

draw_context_t::draw_context_t(matrix_ptr matrix, std::pair<DWORD, DWORD> filter,
                               std::pair<int32_t, int32_t> blend, double alpha)
    : matrix(std::move(matrix)), filter(filter), blend(blend), point(filter.second <= D3DTEXF_POINT),
      alpha(alpha) {}

filter_change_t::filter_change_t(std::pair<DWORD, DWORD> filter) {
    if (filter.second != filter.first && filter.second != 0)
        scope_ = std::make_unique<filter_scope_t>(filter.second);
}

blend_change_t::blend_change_t(std::pair<int32_t, int32_t> blend) {
    if (blend.second != blend.first && blend.second != -1) {
        scope_ = std::make_unique<blend_saver_t>();
        if (scope_->valid)
            apply_blend_preset(blend.second);
    }
}

} // namespace quillon::graphic
