// Locus trails: sampling the two ends, ageing each sample (its uvs, its narrowing and its fade) and drawing
// the ribbon as triangle strips in the 3D layer's pass 4.
#include "battle/interface/puppet/attachments.h"

#include "qlib/Easing.h"
#include "scene/core.h"
#include "scene/graphic_records.h"
#include "scene/has_3d.h"
#include "scene/render_state_guards.h"

#include <algorithm>
#include <cmath>

namespace quillon::puppet {

namespace {

constexpr DWORD kTexturedFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1; // 0x142
constexpr DWORD kColouredFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;               // 0x42

D3DXVECTOR3 locus_t_position_of(const implement_t::locus_t::vertex_t& v) {
    return D3DXVECTOR3(v.x, v.y, v.z);
}

void set_position(implement_t::locus_t::vertex_t& v, const D3DXVECTOR3& p) {
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
}

} // namespace

implement_t::locus_t::locus_t(const std::shared_ptr<locus_t>& self, core::core_t* core,
                              std::unique_ptr<locater_t> first, std::unique_ptr<locater_t> second,
                              std::shared_ptr<const locus_param_t> param,
                              std::shared_ptr<graphic::texture_t> texture, int32_t uv_mode, float uv_scale)
    : render::node_t(1.0f), ends{std::move(first), std::move(second)}, param(std::move(param)),
      texture(std::move(texture)), uv_mode(uv_mode), uv_scale(uv_scale), duration(this->param->duration) {
    samples.reserve(50);
    coloured.reserve(100);
    white.reserve(100);
    if (core && core->has_3d && core->has_3d->impl)
        core->has_3d->impl->renders.weak_list_push_pruned(self);
}

implement_t::locus_t::~locus_t() = default;

void implement_t::locus_t::sample(double t) {
    if (!(age < duration) || (!(t > 0.0) && !samples.empty()))
        return;
    locater_t* a = ends[0] ? ends[0].get() : ends[1].get();
    locater_t* b = ends[1] ? ends[1].get() : ends[0].get();
    if (!a)
        return;
    const D3DXVECTOR3 p0 = *a->position();
    const D3DXVECTOR3 p1 = *b->position();
    const D3DXVECTOR3 v = p1 - p0;
    const float length = D3DXVec3Length(&v);
    const D3DXVECTOR3 direction = length > 0.0f ? v / length : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    samples.push_back(sample_t{direction, length, 0.0, 0.0, age});
    const D3DCOLOR colour = param->colour;
    coloured.push_back(vertex_t{p0.x, p0.y, p0.z, colour, 0.0f, 0.0f});
    coloured.push_back(vertex_t{p1.x, p1.y, p1.z, colour, 1.0f, 0.0f});
    white.push_back(vertex_t{p0.x, p0.y, p0.z, 0xFFFFFFFF, 0.0f, 0.0f});
    white.push_back(vertex_t{p1.x, p1.y, p1.z, 0xFFFFFFFF, 1.0f, 0.0f});
}

bool implement_t::locus_t::advance(double t) {
    if (!(t > 0.0))
        return true;
    age += t;
    const locus_param_t& p = *param;
    // The newest sample's time; while it is 0 every u is 0 (nothing to divide by yet).
    const double newest = samples.empty() ? 0.0 : samples.back().time;
    const uint32_t alpha_byte = p.colour >> 24;
    bool fading = false;
    for (size_t i = first_live; i < samples.size(); ++i) {
        sample_t& s = samples[i];
        vertex_t* c = &coloured[2 * i];
        vertex_t* w = &white[2 * i];
        const float u = newest > 0.0 ? float(s.time / newest) * uv_scale : 0.0f;
        float uv[2][2];
        switch (uv_mode) {
        case 1:
            uv[0][0] = u, uv[0][1] = 0.0f, uv[1][0] = u, uv[1][1] = 1.0f;
            break;
        case 2:
            uv[0][0] = 1.0f, uv[0][1] = 1.0f - u, uv[1][0] = 0.0f, uv[1][1] = 1.0f - u;
            break;
        case 3:
            uv[0][0] = 1.0f - u, uv[0][1] = 1.0f, uv[1][0] = 1.0f - u, uv[1][1] = 0.0f;
            break;
        default:
            uv[0][0] = 0.0f, uv[0][1] = u, uv[1][0] = 1.0f, uv[1][1] = u;
            break;
        }
        for (int k = 0; k < 2; ++k) {
            c[k].u = w[k].u = uv[k][0];
            c[k].v = w[k].v = uv[k][1];
        }
        if (s.shrink < 1.0) {
            s.shrink = p.shrink_time > 0.0 ? std::min(1.0, s.shrink + t / p.shrink_time) : 1.0;
            const float factor =
                p.end_width == 1.0f
                    ? 1.0f
                    : float(ease_by_type(p.shrink_easing, s.shrink)) * (p.end_width - 1.0f) + 1.0f;
            const D3DXVECTOR3 end = locus_t_position_of(c[0]) + s.direction * (s.length * factor);
            set_position(c[1], end);
            set_position(w[1], end);
        }
        if (s.fade < 1.0) {
            s.fade = p.fade_time > 0.0 ? s.fade + t / p.fade_time : 1.0;
            if (s.fade < 1.0) {
                if (!fading)
                    first_live = uint32_t(i);
                fading = true;
                const double e = ease_by_type(p.fade_easing, s.fade);
                const double a = std::clamp(std::floor((1.0 - e) * double(alpha_byte) + 0.5), 0.0, 255.0);
                const uint32_t byte = uint32_t(a) << 24;
                c[0].colour = c[1].colour = (p.colour & 0x00FFFFFFu) | byte;
                w[0].colour = w[1].colour = 0x00FFFFFFu | byte;
            } else {
                c[0].colour = c[1].colour = w[0].colour = w[1].colour = 0;
            }
        }
    }
    if (!fading)
        first_live = uint32_t(samples.size());
    return fading || age < duration;
}

void implement_t::locus_t::render(const render::param_t& context) {
    if (context.pass != 4 || context.second)
        return;
    const size_t from = size_t(first_live) * 2;
    if (coloured.size() < from + 4)
        return;
    IDirect3DDevice9* d = graphic::device();
    if (!d)
        return;
    const UINT triangles = UINT(coloured.size() - from - 2);
    const bool textured = texture && texture->prepare() == 1;
    // With a uv scale above 1 the axis along the trail repeats the texture.
    const bool wrap = textured && uv_scale > 1.0f;
    const bool along_u = uv_mode == 1 || uv_mode == 3;
    graphic::world_transform_saver_t world;
    graphic::render_state_saver_t lighting(D3DRS_LIGHTING, FALSE);
    graphic::render_state_saver_t depth(D3DRS_ZENABLE, TRUE);
    graphic::render_state_saver_t depth_write(D3DRS_ZWRITEENABLE, FALSE);
    graphic::render_state_saver_t alpha_test(D3DRS_ALPHATESTENABLE, TRUE);
    graphic::render_state_saver_t alpha_ref(D3DRS_ALPHAREF, 16);
    graphic::render_state_saver_t cull(D3DRS_CULLMODE, D3DCULL_NONE);
    graphic::render_state_saver_t blending(D3DRS_ALPHABLENDENABLE, TRUE);
    graphic::render_state_saver_t source(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    graphic::render_state_saver_t destination(D3DRS_DESTBLEND);
    graphic::sampler_state_saver_t address_u(0, D3DSAMP_ADDRESSU,
                                             wrap && along_u ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
    graphic::sampler_state_saver_t address_v(0, D3DSAMP_ADDRESSV,
                                             wrap && !along_u ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
    if (textured) {
        graphic::fvf_saver_t fvf(kTexturedFvf);
        graphic::texture_stage_scope_t bound(&texture);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        for (int i = 0; i < 2; ++i)
            d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, triangles, &coloured[from], sizeof(vertex_t));
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        for (int i = 0; i < 2; ++i)
            d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, triangles, &white[from], sizeof(vertex_t));
    } else {
        graphic::fvf_saver_t fvf(kColouredFvf);
        graphic::texture_stage_scope_t unbound;
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, triangles, &coloured[from], sizeof(vertex_t));
    }
}

} // namespace quillon::puppet
