// The lightning bolt: a bright head racing from a start point to an end point, trailing a glowing beam and
// shedding falling sparks; the strike that throws a pair of them from caster to target, and the storm that
// rains thirty strikes from the sky around a centre.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

class CEffectBeam;

namespace efEffect {

// Logic only: its first update makes the beam (registered on its own, owned by the table) with the head
// glow attached; each update moves the head and adds a beam point; it ends in its arrival frame, starting
// the head's fade, and the beam lives on until its points age out. A travel time of 0 arrives at once.
class CByako : public CEffect {
  public:
    CByako(const D3DXVECTOR3* start, const D3DXVECTOR3* end, float size, int32_t kind, double travel,
           double fade, double startTime);
    bool Update(double dt) override;

    uint8_t arrived = 0;
    double fade;
    double travel;
    D3DXVECTOR3 head, start, end;
    float size;
    int32_t kind;
    EffectRef<CEffectBeam> beam;
};

} // namespace efEffect

// The bolt's beam, head and spark colours of a kind (1 red, 4 yellow, 5 violet, 7 blue, any other green).
struct LightningBoltColours {
    D3DCOLOR beam, head, spark;
};
LightningBoltColours LightningBoltKindColours(int32_t kind);

// A travel time as the strike reads it: one that is not finite or is below 0 reads 0 (the bolt arrives in
// its first update).
double LightningTravelTime(double travel);

// Flashes at the caster, a pair of bolts to the target and a burst there when they arrive.
void SpawnLightningStrike(const D3DXVECTOR3* position, const D3DXVECTOR3* target, float scale, int32_t kind,
                          double travel);
// Thirty strikes from the sky onto random points within 20 units of the centre, 0.075 s apart.
void SpawnLightningStorm(const D3DXVECTOR3* position, float scale);
