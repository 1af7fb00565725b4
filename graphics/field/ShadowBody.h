// The convex body a shadow map must cover: the camera frustum clipped to the receivers' box, with the points
// where rays toward the light leave the box.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

#include <vector>

namespace field_shadow {

using Polygon = std::vector<D3DXVECTOR3>;
using Body = std::vector<Polygon>;

// The six faces of the frustum whose normalised device cube (x, y in -1..1, z in 0..1) the inverse of
// view-projection maps back; empty when the matrix cannot be inverted.
Body FrustumBody(const D3DXMATRIX& viewProjection);
// Keeps the part of the body on the side of the plane where a * x + b * y + c * z + d >= 0, closing the cut
// with a new face.
void ClipBodyByPlane(Body& body, const D3DXPLANE& plane);
// Two points are one when their coordinates agree within 0.001 of their size (at least 0.001).
bool SamePoint(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
// The point where the ray from `from` along `direction` leaves the box; false when it does not move.
bool RayBoxExit(const D3DXVECTOR3& from, const D3DXVECTOR3& direction, const D3DXVECTOR3& boxMin,
                const D3DXVECTOR3& boxMax, D3DXVECTOR3* exit);
// The frustum of view-projection clipped to the box; its distinct corners, each followed by the point where
// the ray from it toward the light (-lightDirection) leaves the box.
std::vector<D3DXVECTOR3> ComputeBody(const D3DXMATRIX& viewProjection, const D3DXVECTOR3& boxMin,
                                     const D3DXVECTOR3& boxMax, const D3DXVECTOR3& lightDirection);

} // namespace field_shadow
