// Cross impacts and whirling sprays: twelve impact flashes in three widening rings of a cross, the spray of
// picture pieces arcing up and out around a point, streaks shooting up from a ring, and the whirlwind pillar
// of spinning wind rings with its sprays.
#pragma once

#include "effects/EaseCurves.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

class CPrimitive;

// The quadratic Bezier curve from the initial position through the pull of A to B:
// initial + 2u (A - initial) + u^2 (B - 2A + initial), u = E(t / d). Runs on.
bool TrackBezierVec3(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                     const D3DXVECTOR3* a, const D3DXVECTOR3* b);

// Twelve impact groups around the point: four at 5 units on the axes at once, four on the diagonals 0.1 s
// later, four at 10 units on the axes 0.2 s later.
void SpawnCrossImpacts(const D3DXVECTOR3* position, float scale);
// Thirty "kyper0" pieces setting off from high on a small ring during 0.6 s after the delay, dipping out
// over the radius and landing farther out, lower than they started.
void SpawnArcingPieces(const D3DXVECTOR3* position, float pieceSize, float radius, float height,
                       double lifeFactor, double delay);
// Thirty streaks shooting up and out from a ring of the radius during 0.6 s after the delay.
void SpawnRisingStreaks(const D3DXVECTOR3* position, float lengthFactor, float radius, double delay);
// A flat "wind_00" ring of half width w lying at the point for 0.5 s, at a random turn and spinning at a
// random 0.5 to 1 radian a second either way, widening to 4w along EaseSqrt, fade 0.2/0.6, `delay` late;
// null when refused.
CPrimitive* SpawnTurningWindRing(const D3DXVECTOR3& at, float w, D3DCOLOR colour, int layer, double delay);
// Three sprays, twenty levels of spinning wind rings climbing the pillar over a second, and the twister.
void SpawnWhirlwindPillar(const D3DXVECTOR3* position, float scale);
