// Ground eruptions on the floor grid: flame columns shooting up from the cells of a diamond, a square or a
// ring, and fields of rock spikes. Spawners only: each call makes its pieces and effects and returns.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

// One flame column with its glow, eight sparks and a ring; every part starts at `startTime` (a negative
// time delays it, a positive one starts it part-way). Always true.
bool SpawnFlamePillar(const D3DXVECTOR3& point, uint8_t depthTest, float width, float height, uint8_t red,
                      double life, double startTime);
// Pillars half a scale unit apart in every cell with |i| + |j| <= n - 1, row after row along +z 0.02 s
// apart after the offset.
void SpawnPillarDiamond(const D3DXVECTOR3& centre, int32_t n, float scale, double offset);
// The same on the 3 x 3 cells.
void SpawnPillarSquare(const D3DXVECTOR3& centre, float scale, double offset);
// A diamond of radius 2 and a rotating hit, with their sounds.
void SpawnPillarHit(const D3DXVECTOR3& centre, float scale);
// Five rock spikes in a plus, each over a pillar, all after the offset.
void SpawnCrushCross(const D3DXVECTOR3& centre, float scale, double offset);
// Thirteen rock spikes in a diamond, with their sounds.
void SpawnCrushDiamond(const D3DXVECTOR3& centre, float scale);
// Twenty-five rock spikes in a diamond, with their sounds.
void SpawnCrushField(const D3DXVECTOR3& centre, float scale);
