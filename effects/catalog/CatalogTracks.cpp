// Track functions several catalog effects share.
#include "effects/catalog/CatalogTracks.h"

#include "effects/Billboard.h"

#include <algorithm>

bool TrackLerpVec2Hold(D3DXVECTOR2* out, const D3DXVECTOR2* initial, double t, double d, const TrackEase* e,
                       const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
    const double u = t / ((double)b->x * d);
    const float f = std::min(1.0f, (*e)(u));
    *out = *initial + (*a - *initial) * f;
    return true;
}

namespace catalogkit {

void SizeToAndHold(CBillboard* b, float width, float height, float fraction, EaseFunc curve) {
    b->sizeTrack.func = &TrackLerpVec2Hold;
    b->sizeTrack.ease.curve = curve;
    b->sizeTrack.a = D3DXVECTOR2(width, height);
    b->sizeTrack.b = D3DXVECTOR2(fraction, 0);
}

} // namespace catalogkit
