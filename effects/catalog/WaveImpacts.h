// Ground impacts over a wide area: two flat shock waves 0.1 s apart, the heavy downward smash with its wave,
// fireball ring, thrown sparks and (for large scales) red streaks, the rings of orange hits around it, and
// the rose-coloured burst hit.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "platform/d3d9/d3d9.h"

namespace efEffect {

// A wave every 0.1 s until the count reaches the total; the entry that makes it makes the first wave.
class CWaveImpact : public CEffect {
  public:
    CWaveImpact(const D3DXVECTOR3* position, float radius, int32_t wavesMade);
    bool Update(double dt) override;

    CEffectResources resources;
    double waveDuration = 0.4;
    double interval = 0.1;
    D3DXVECTOR3 position;
    float radius;
    D3DCOLOR top = 0x4B6464C8;
    D3DCOLOR bottom = 0x5AC86432;
    int32_t waveTotal = 3;
    int32_t wavesMade;
};

// Its wave, fireballs and sparks at once; from scale 2.5 red streaks for a quarter second, living 0.5 s.
class CDownHitEx : public CEffect {
  public:
    CDownHitEx(const D3DXVECTOR3* position, float scale);
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float scale;
};

} // namespace efEffect

// Three rings of eight orange hits 0.15 s apart and one at the point, then the smash at half the size (a size
// of 0 counts as 6); the smash is returned.
efEffect::CDownHitEx* BuildOrangeHitRings(const D3DXVECTOR3* position, float size);
// Flashes, sparks, rings, ground streaks, a spray and two waves facing the viewer in rose tones.
void BuildRoseBurstHit(const D3DXVECTOR3* position, float size);
