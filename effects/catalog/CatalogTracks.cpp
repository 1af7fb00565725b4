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

namespace {

float CatalogTracksEased(const TrackEase* e, double u) {
    return e ? (*e)(u) : static_cast<float>(u);
}

} // namespace

bool TrackLerpFloatHold(float* out, const float* initial, double t, double d, const TrackEase* e,
                        const float* a, const float* b) {
    const double u = t / (*b * d);
    *out = *initial + (*a - *initial) * std::min(1.0f, CatalogTracksEased(e, u));
    return true;
}

bool TrackLerpVec2TwoStage(D3DXVECTOR2* out, const D3DXVECTOR2* initial, double t, double d,
                           const TrackEase* e, const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
    const double split = b->x * d;
    if (t < split) {
        *out = *initial + (*a - *initial) * CatalogTracksEased(e, t / split);
        return true;
    }
    const double rest = d - split;
    const D3DXVECTOR2 last(b->y, b->y);
    *out = *a + (last - *a) * (rest > 0 ? CatalogTracksEased(e, (t - split) / rest) : 1.0f);
    return true;
}

bool TrackLerpFloatUntil(float* out, const float* initial, double t, double d, const TrackEase* e,
                         const float* a, const float* b) {
    const double until = static_cast<float>(*b * d);
    *out =
        *initial + (*a - *initial) * (until > 0 ? CatalogTracksEased(e, std::min(t, until) / until) : 1.0f);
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
