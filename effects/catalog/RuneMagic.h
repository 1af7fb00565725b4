// The large rune spells: two counter-turning rune circles with a flash, the world end (converging sparks,
// swelling glows, twisting beams, imploding rings, a wide burst and a screen fade), the holy spiral of wind
// rings and twinkling crosses, and the pentagram whose light pillars run out along five rays and its rim.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

namespace efEffect {

// Logic only, on a clock that runs twice as fast as the frames: 3 units of gathering, then the finale; it
// ends at 6.5 units (3.25 s).
class CWorldEnd : public CEffect {
  public:
    // Only the RGB of the two colours is used.
    CWorldEnd(const D3DXVECTOR3* position, D3DCOLOR colour, D3DCOLOR flashColour, float scale);
    bool Update(double dt) override;

    int32_t stage = 0;
    double duration = 3.0;
    D3DXVECTOR3 position;
    float scale;
    D3DCOLOR colour;
    D3DCOLOR flashColour;
};

} // namespace efEffect

// Two rune circles with their dark copies growing to twice the size and turning two turns either way by
// 1.2 s, then a flash.
void SpawnMagicCircle(const D3DXVECTOR3* position, float scale);
// A column of 200 wind rings, 1,500 crosses on a rising double spiral and two cure lights.
void SpawnHolySpiral(const D3DXVECTOR3* position, float scale);
// The rune circle turning from red to green, 55 light pillars along the five rays and 102 around its rim.
void SpawnPentagramCircle(const D3DXVECTOR3* position, float scale);
