// Slash hits drawn in the camera plane (three flashes along a diagonal with their streaks, and with a spiral
// of smoke sparks), and the knife throw: a spinning wind blade and a delayed burst in front of it.
#pragma once

#include "effects/EaseCurves.h"
#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>

namespace efEffect {

// Its burst, made in its first update after its 0.15 s delay; then it ends.
class CKnifeSkill04 : public CEffect {
  public:
    CKnifeSkill04(const D3DXVECTOR3* position, float scale);
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float scale;
};

} // namespace efEffect

// Three impact flashes along a diagonal (angle `angle` - 72 degrees from the vertical) in the plane facing
// the camera; answers the middle flash's delay, which the slash's streaks take.
double SpawnSlashFlashes(const D3DXVECTOR3& position, D3DCOLOR colourA, D3DCOLOR colourB, float size,
                         float angle);
// The slash with four or eight streaks and, when `delayedColour` is not 0, twelve streaks in the camera
// plane.
void SpawnSlashHitSet(const D3DXVECTOR3& position, float s, float angle, D3DCOLOR colourA, D3DCOLOR colourB,
                      D3DCOLOR streakColour, int count, float length, D3DCOLOR delayedColour);
// 160 smoke sparks on four arms unwinding outward in the camera plane, and a slash.
void SpawnSpiralSlash(const D3DXVECTOR3& position, float s, float angle);
// The blade circling and growing at the point, and the burst 0.8 s ahead along the angle 0.15 s later.
efEffect::CKnifeSkill04* CreateKnifeSkill04(const D3DXVECTOR3& position, float s, float angle);

// `count` knife slashes at the point `interval` apart (2 for a count of 0 or less, 0.2 s for an interval of
// 0 or less), each with two flashes and streaks.
void SpawnKnifeFlurry(const D3DXVECTOR3& position, int32_t count, float s, double interval);
// `count` knife slashes around and above the point `interval` apart, each with two flashes, streaks and,
// with `fan`, a fan of streaks; the slashes take the colour at three quarters of its alpha.
void SpawnKnifeScatter(const D3DXVECTOR3& position, int32_t count, float size, bool fan, D3DCOLOR colour,
                       double interval);

// Anchor track: the quad circles its position; the initial anchor holds the start and end angles, A the
// start and end radius (in half-sizes).
bool TrackAnchorArc(D3DXVECTOR2* out, const D3DXVECTOR2* initial, double t, double d, const TrackEase* e,
                    const D3DXVECTOR2* a, const D3DXVECTOR2* b);
