// Track functions several catalog effects share beyond the framework's own: a size or an angle that reaches
// its target part-way through the life and holds it, and a size that grows and then settles on a square.
#pragma once

#include "effects/EaseCurves.h"
#include "platform/d3dx9/d3dx9math.h"

class CBillboard;

// u = t / (B.x d); output = initial + (A - initial) min(1, E(u)): the target A is reached at the fraction
// B.x of the life and held after. Runs on.
bool TrackLerpVec2Hold(D3DXVECTOR2* out, const D3DXVECTOR2* initial, double t, double d, const TrackEase* e,
                       const D3DXVECTOR2* a, const D3DXVECTOR2* b);

// The same for one float: the target is reached at the fraction B of the life and held after.
bool TrackLerpFloatHold(float* out, const float* initial, double t, double d, const TrackEase* e,
                        const float* a, const float* b);
// Two stages split at the fraction B.x of the life: towards A until the split, then from A towards the square
// (B.y, B.y) over the rest.
bool TrackLerpVec2TwoStage(D3DXVECTOR2* out, const D3DXVECTOR2* initial, double t, double d,
                           const TrackEase* e, const D3DXVECTOR2* a, const D3DXVECTOR2* b);
// A reached at the fraction B of the life (that moment taken as a float) and held; a fraction of 0 holds A
// from the start.
bool TrackLerpFloatUntil(float* out, const float* initial, double t, double d, const TrackEase* e,
                         const float* a, const float* b);

namespace catalogkit {

// The size track to (width, height), reached at `fraction` of the life along the curve and held.
void SizeToAndHold(CBillboard* b, float width, float height, float fraction, EaseFunc curve);

} // namespace catalogkit
