// Pulling a world point toward the camera (bodies drawn in front of what stands at the same place).
#pragma once

#include "platform/d3dx9/d3dx9math.h"

namespace quillon::graphic {

// Moves `point` along its line to the camera eye so that its distance to the eye becomes the larger of
// (distance - d) and the smaller of (distance, 5.0), and multiplies `size` by new distance / old distance.
// False (nothing moved) when d is 0 or the point is at the eye.
bool pull_toward_camera(D3DXVECTOR3& point, float& size, float d);
// The same toward a given eye.
bool pull_toward_camera(D3DXVECTOR3& point, float& size, float d, const D3DXVECTOR3& eye);

} // namespace quillon::graphic
