// The fireball shot: a glowing smoke ball flying straight from caster to target trailing smoke, with its
// muzzle flash and launch smoke, and a row of five fires lit where it lands.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

namespace efEffect {

// Logic only: its ball (an afterimage billboard the manager owns) flies from start to end shrinking to
// nothing, and it leaves a smoke puff every 0.025 s of flight. A flight time that is not finite or not
// positive reads 0: the ball ends in its first update.
class CFireball : public CEffect {
  public:
    CFireball(const D3DXVECTOR3* start, const D3DXVECTOR3* end, D3DCOLOR colour, double duration, float size);
    bool Update(double dt) override;

    double duration;
    D3DXVECTOR3 start, end;
    float size;
    D3DCOLOR colour;
};

} // namespace efEffect

// The colours of a shot's kind (1 red, 4 gold, 5 pink, 7 blue, any other white); the flash pair is RGB.
struct FireballColours {
    D3DCOLOR flashFrom, flashTo, smoke, flame, spark;
};
FireballColours FireballKindColours(int32_t kind);

// The whole shot of a kind and scale, landing after the flight time.
void SpawnFireballShot(const D3DXVECTOR3* position, const D3DXVECTOR3* target, float scale, int32_t kind,
                       double flightTime);
// The red and the blue shot of scale 3.
void SpawnFireballShotRed(const D3DXVECTOR3* position, const D3DXVECTOR3* target, double flightTime);
void SpawnFireballShotBlue(const D3DXVECTOR3* position, const D3DXVECTOR3* target, double flightTime);
