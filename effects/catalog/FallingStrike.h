// The falling strike (a heavy block model dropped from high above onto the target, squashed on landing with
// smoke and ground waves, then faded out) and the column splash (translucent columns shooting up and
// spreading, with ground rings, waves and smoke).
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "platform/d3dx9/d3dx9math.h"

namespace efEffect {

// Falls for T1, squashes and holds for T2, fades for T3; ends at once without its model.
class CVeskStrike : public CEffect {
  public:
    CVeskStrike(const D3DXVECTOR3* target, float scale, float yaw);
    bool Update(double dt) override;

    SEffectField model;
    double fallTime = 0.5, holdTime = 0.5, fadeTime = 0.5;
    float modelScale;
    float impactSize;
    D3DXVECTOR3 target;
    float dropHeight = 25.0f;
    float yaw;
    float spin = 0;
};

} // namespace efEffect

// Loads the strike's model and places it at the top of its fall.
efEffect::CVeskStrike* BuildVeskStrike(const D3DXVECTOR3* target, float scale, float yaw);
// Six columns and rings in two waves, two ground waves, two smokes and their sounds.
void BuildColumnSplash(const D3DXVECTOR3* position, float size);
