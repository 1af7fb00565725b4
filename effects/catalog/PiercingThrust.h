// The piercing thrust: rings standing across a horizontal direction, a line of glowing motes along it, a
// long lance cone shooting forward, and for a fifth of a second streaks and cone pairs racing down the line.
#pragma once

#include "effects/Effect.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

class CEffectModel;

namespace efEffect {

// Streaks every 0.01 s and a cone pair every 0.02 s; ends with its tenth pair.
class CAzusaSkill7 : public CEffect {
  public:
    CAzusaSkill7(const D3DXVECTOR3* position, const D3DXVECTOR3* direction, float length);
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    D3DXVECTOR3 direction;
    float length;
    uint32_t pairsMade = 0;
    D3DXMATRIX turn; // (0, 1, 0) onto the direction
};

} // namespace efEffect

// The thrust of size s (6 for 0) along the angle about the vertical; with `smoke`, a smoke puff at every
// eighth mote.
efEffect::CAzusaSkill7* CreateAzusaSkill7(const D3DXVECTOR3& position, float angle, float s, bool smoke);
// A cone of the thrust along the direction, shaded from pale yellow at its top to red at its bottom and
// drawn over everything; null (the model deleted) when its mesh cannot be built.
CEffectModel* SpawnThrustCone(double life, const D3DXVECTOR3& position, const D3DXVECTOR3& scale,
                              const D3DXVECTOR3& direction, float topRadius, float bottomRadius);
