// Track functions several catalog effects share beyond the framework's own: a size that reaches its target
// part-way through the life and holds it.
#pragma once

#include "effects/EaseCurves.h"
#include "platform/d3dx9/d3dx9math.h"

class CBillboard;

// u = t / (B.x d); output = initial + (A - initial) min(1, E(u)): the target A is reached at the fraction
// B.x of the life and held after. Runs on.
bool TrackLerpVec2Hold(D3DXVECTOR2* out, const D3DXVECTOR2* initial, double t, double d, const TrackEase* e,
                       const D3DXVECTOR2* a, const D3DXVECTOR2* b);

namespace catalogkit {

// The size track to (width, height), reached at `fraction` of the life along the curve and held.
void SizeToAndHold(CBillboard* b, float width, float height, float fraction, EaseFunc curve);

} // namespace catalogkit
