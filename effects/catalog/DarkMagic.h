// Energy gathering at or bursting from one point: dark magic (motes streaming into a swelling glow that
// collapses into a black hole, with small ones around it on a disc facing the camera), the fatal hit's
// flash with its flickering diagonal cross, and the violet burst.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

namespace efEffect {

// Logic only: its motes and glows stream in from construction; at its duration it collapses and ends.
class CDarkMagic : public CEffect {
  public:
    CDarkMagic(const D3DXVECTOR3* position, float size, uint8_t echo, int32_t satellites, uint8_t unused,
               double duration);
    bool Update(double dt) override;

    double duration;
    D3DXVECTOR3 position;
    float size;
    uint8_t echo;
    int32_t satellites;
};

// Logic only: two crossing streaks per 0.04 s tick; ends with the third tick.
class CFatalHit : public CEffect {
  public:
    CFatalHit(const D3DXVECTOR3* position, float length, D3DCOLOR colour, float angle, float width);
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float length;
    D3DCOLOR colour;
    float angle;
    float width;
    int32_t count = 0;
};

} // namespace efEffect

// Rings, stars and streaks of a critical hit around the cross, with its sounds.
void SpawnFatalHit(const D3DXVECTOR3* position, D3DCOLOR colour, float scale, D3DCOLOR streakColour);
// Streaks, staggered rings and motes in violet.
void SpawnVioletBurst(const D3DXVECTOR3* position, float scale);
// `count` motes of the colour flying out of the point within 0.8 of the size (their own widths whatever the
// size), each waiting up to 0.2 s (the wait drawn from 0 down to -0.2 when `fromZero`, else from -0.2 up).
void SpawnBurstMotes(const D3DXVECTOR3& point, float size, int count, D3DCOLOR colour, bool fromZero);
