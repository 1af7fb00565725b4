// Screen-space placement of actor decorations: world points projected with the current view, screen pixels
// rounded and turned into layout coordinates, and the bone that scales and places a decoration.
#pragma once

#include "platform/d3dx9/d3dx9math.h"
#include "scene/graphic_records.h"

#include <cstddef>
#include <cstdint>

namespace quillon::Interface {

// Projects `n` world points with the viewport, view and projection of the current frame.
void project_points(D3DXVECTOR3* out, const D3DXVECTOR3* points, size_t n);
// Rounds half away from zero (NaN and values beyond the int32 range stay defined).
int32_t round_half_away(float v);
// A screen pixel in layout coordinates: ((x - layout left) / interface scale, (y - layout top) / scale).
D3DXVECTOR2 layout_point(float x, float y);
// A scale by (s, s) followed by a move to (x, y).
graphic::matrix_ptr scale_then_move(float s, float x, float y);

} // namespace quillon::Interface
