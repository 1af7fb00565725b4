#include "battle/interface/actor/screen_point.h"

#include "effects/EffectRequest.h"
#include "scene/has_3d.h"
#include "scene/screen_geometry.h"

#include <cmath>

namespace quillon::Interface {

void project_points(D3DXVECTOR3* out, const D3DXVECTOR3* points, size_t n) {
    const core::view_snapshot_t& s = core::view_snapshot;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DXVec3ProjectArray(out, sizeof(D3DXVECTOR3), points, sizeof(D3DXVECTOR3), &s.viewport, &s.projection,
                         &s.view, &identity, UINT(n));
}

int32_t round_half_away(float v) {
    return TruncToInt(v < 0.0f ? double(v) - 0.5 : double(v) + 0.5);
}

D3DXVECTOR2 layout_point(float x, float y) {
    const RECT layout = screen_geometry::layout_rect();
    const double s = screen_geometry::interface_scale();
    return D3DXVECTOR2(float((x - layout.left) / s), float((y - layout.top) / s));
}

graphic::matrix_ptr scale_then_move(float s, float x, float y) {
    auto m = std::make_shared<D3DXMATRIXA16>();
    D3DXMATRIX scale, move;
    D3DXMatrixScaling(&scale, s, s, 1.0f);
    D3DXMatrixTranslation(&move, x, y, 0.0f);
    D3DXMatrixMultiply(m.get(), &scale, &move);
    return m;
}

} // namespace quillon::Interface
