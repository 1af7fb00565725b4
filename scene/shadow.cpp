#include "scene/shadow.h"

#include "app/D3DApplication.h"
#include "qlib/log.h"
#include "scene/render_state_guards.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace quillon::core {

namespace SHADOW {

namespace {
// Whether a mesh with an index beyond its vertices was logged in this run.
bool g_logged_index_fault = false;
} // namespace

void forget_logged_faults_for_testing() {
    g_logged_index_fault = false;
}

template <class Vertices, class Indices>
void indexed_vertices_t<Vertices, Indices>::draw(const Vertices& vertices, const Indices& indices) {
    IDirect3DDevice9* d = graphic::device();
    if (!d || indices.empty())
        return;
    const size_t count = vertices.size();
    const bool in_range =
        std::all_of(indices.begin(), indices.end(), [count](uint16_t i) { return (size_t)i < count; });
    if (!in_range) {
        if (!g_logged_index_fault) {
            g_logged_index_fault = true;
            quillon::log_print(
                "SHADOW::indexed_vertices_t::draw: an index lies beyond the %u vertices; the mesh "
                "is not drawn.",
                (unsigned)count);
        }
        return;
    }
    const UINT triangles = (UINT)(indices.size() / 3);
    if (triangles == 0)
        return;
    d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, (UINT)count, triangles, indices.data(), D3DFMT_INDEX16,
                              vertices.data(), sizeof(typename Vertices::value_type));
}

template class indexed_vertices_t<shadow_vertices_t, shadow_indices_t>;

} // namespace SHADOW

namespace ROUND_SHADOW {

shadow_t::shadow_t() {
    auto file = graphic::make_file_texture(u"battle\\shadow");
    file->mip_levels = 1;
    texture = file;
}

shadow_t::shadow_t(std::shared_ptr<graphic::texture_t> texture) : texture(std::move(texture)) {}

void shadow_t::draw(const render::param_t& param) {
    if (indices.empty()) {
        ++draw_count;
        return;
    }
    if (param.frame != drawn_frame) {
        drawn_frame = param.frame;
        graphic::fvf_saver_t fvf(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        graphic::texture_stage_scope_t bound(&texture);
        IDirect3DDevice9* d = graphic::device();
        DWORD mode = 0, start_bits = 0, end_bits = 0;
        float start = 0.0f, end = 1.0f;
        const bool linear = param.fog && d && SUCCEEDED(d->GetRenderState(D3DRS_FOGVERTEXMODE, &mode)) &&
                            mode == D3DFOG_LINEAR;
        if (linear) {
            if (SUCCEEDED(d->GetRenderState(D3DRS_FOGEND, &end_bits)))
                end = std::bit_cast<float>(end_bits);
            if (SUCCEEDED(d->GetRenderState(D3DRS_FOGSTART, &start_bits)))
                start = std::bit_cast<float>(start_bits);
        }
        if (linear && end > start) {
            if (fogged.size() < vertices.size())
                fogged.resize(vertices.size());
            std::copy(vertices.begin(), vertices.end(), fogged.begin());
            const D3DApplication* app = D3DApplication::Get();
            const D3DXVECTOR3 eye = app ? app->eye : D3DXVECTOR3(0, 0, 0);
            for (size_t i = 0; i < vertices.size(); ++i) {
                SHADOW::shadow_vertex_t& v = fogged[i];
                const D3DXVECTOR3 delta = D3DXVECTOR3(v.x, v.y, v.z) - eye;
                const float distance = D3DXVec3Length(&delta);
                const int alpha = (int)(v.diffuse >> 24);
                const int faded = (int)((end - distance) / (end - start) * alpha + 0.5f);
                if (faded <= alpha)
                    v.diffuse = (v.diffuse & 0x00FFFFFF) | (D3DCOLOR)std::max(faded, 0) << 24;
            }
            fogged.resize(vertices.size());
            graphic::render_state_saver_t no_fog(D3DRS_FOGENABLE, FALSE);
            indexed_vertices_t::draw(fogged, indices);
        } else {
            indexed_vertices_t::draw(vertices, indices);
        }
    }
    vertices.clear();
    indices.clear();
    ++draw_count;
}

} // namespace ROUND_SHADOW

} // namespace quillon::core
