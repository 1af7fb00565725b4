// One-shot skill bursts: rising light under a spinning blow, stone chips thrown along a direction, columns of
// stacked rings with rising glows, a spark fountain under spinning wind, a pair of smoke clouds and a single
// rising bubble.
#pragma once

#include "effects/EaseCurves.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

void SpawnRisingLightBurst(const D3DXVECTOR3& position, float s);
// `size` 15 for id 62 whatever the request's scale; `angle` turns the direction about the vertical.
void SpawnStoneBurst(const D3DXVECTOR3& position, float size, float angle);
// Ten flat rings of the texture stacked up to the height, appearing bottom to top.
void SpawnRingColumn(const D3DXVECTOR3& position, const WCHAR* texture, float size, float height);
// A glow rising from a disc of the radius a fifth of the way up the column, after the delay.
void SpawnColumnGlow(const D3DXVECTOR3& position, float radius, float height, float size, double delay);
void SpawnRingColumnCircle(const D3DXVECTOR3& position, float s);
// A wind swirl every 0.1 s of the duration and twenty sparks thrown up.
void SpawnSparkFountain(const D3DXVECTOR3& position, float s, double duration);
void SpawnSmokePuffs(const D3DXVECTOR3& position, float s);
void SpawnBubble(const D3DXVECTOR3& position, float s);

// Position track: from the initial value to A along the curve, swaying by B as it goes
// ((0.2 + 0.8 u) sin(3 pi u) times B).
bool TrackSwayLerp(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                   const D3DXVECTOR3* a, const D3DXVECTOR3* b);
