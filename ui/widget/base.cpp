#include "ui/widget/base.h"

#include "scene/render_state_guards.h"

namespace quillon::widget {

D3DCOLOR apply_opacity(D3DCOLOR color, double alpha) {
    if (alpha == 1.0)
        return color;
    double a = std::trunc(double(color >> 24) * alpha);
    uint32_t byte = !(a > 0.0) ? 0u : a >= 255.0 ? 255u : uint32_t(a);
    return (byte << 24) | (color & 0xFFFFFFu);
}

bool is_identity(const graphic::draw_context_t& context) {
    static const D3DXMATRIXA16* const identity = graphic::identity_matrix().get();
    return context.matrix.get() == identity || !context.matrix;
}

void place_vertices(const graphic::draw_context_t& context, const D3DXVECTOR3* corners, size_t count,
                    bool snap, float* vertices, size_t stride) {
    auto* out = reinterpret_cast<D3DXVECTOR3*>(vertices);
    if (is_identity(context))
        graphic::copy_strided(out, corners, count, stride, sizeof(D3DXVECTOR3), sizeof(D3DXVECTOR3));
    else
        D3DXVec3TransformCoordArray(out, UINT(stride), corners, sizeof(D3DXVECTOR3), context.matrix.get(),
                                    UINT(count));
    const bool round = snap && context.point;
    auto* bytes = reinterpret_cast<uint8_t*>(vertices);
    for (size_t i = 0; i < count; ++i) {
        float* v = reinterpret_cast<float*>(bytes + i * stride);
        if (round) {
            v[0] = round_half_even(v[0]);
            v[1] = round_half_even(v[1]);
        }
        v[0] -= 0.5f;
        v[1] -= 0.5f;
        v[3] = 1.0f;
    }
}

void draw_fan(DWORD fvf, const void* vertices, UINT primitives, UINT stride,
              const std::shared_ptr<graphic::texture_t>* texture) {
    IDirect3DDevice9* d = graphic::device();
    if (!d)
        return;
    graphic::fvf_saver_t fvf_scope;
    d->SetFVF(fvf);
    graphic::texture_stage_scope_t texture_scope(texture);
    d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, primitives, vertices, stride);
}

} // namespace quillon::widget
