// Small strikes and bursts: the falling frying pan that bursts on the target, the heart pop, the red hits
// and the rotating hit ring with their sounds, the charge circle with its spinning funnels and wind rings,
// and the fast flame spiral followed by three rings of fires.
#pragma once

#include "effects/Effect.h"
#include "platform/d3dx9/d3dx9math.h"

namespace efEffect {

// Logic only: the pan it drops lands after `drop` seconds; the burst follows at once and again 0.12 s later,
// when the effect ends.
class CMorningShot : public CEffect {
  public:
    CMorningShot(const D3DXVECTOR3* position, float size);
    bool Update(double dt) override;

    double drop = 0.5;
    D3DXVECTOR3 position;
    float size;
};

} // namespace efEffect

// A pink heart swelling to three times its size as it fades, and a soft flash.
void SpawnHeartPop(const D3DXVECTOR3* position, float scale);
// A red hit at a random angle and its sound.
void SpawnRedHitWithSound(const D3DXVECTOR3* position, float scale);
// The rotating hit ring and its sounds.
void SpawnRotateHitWithSound(const D3DXVECTOR3* position, float scale);
// Light gathering `height` above the point with rings and waves there, two red funnels spinning apart on
// the ground and ten white wind rings opening around them.
void SpawnChargeCircle(const D3DXVECTOR3* position, float height, float scale);
// The flame spiral at double speed, then three rings of eight fires from 1.35 s, the middle one turned half
// a step.
void SpawnFlameSpiralRings(const D3DXVECTOR3* position, float scale);
