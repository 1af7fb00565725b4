// Sprite-sheet effects: the poison bubbles sprayed along a direction for a second, the pillar of twisting
// streaks, and the blood splash and splat.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"

struct SEffectRequest;

namespace efEffect {

// Ten bubbles every 0.1 s flying out along the axis within a cone around it; ends at 1 s.
class CBubblePoison : public CEffect {
  public:
    CBubblePoison(const D3DXVECTOR3* position, const D3DXVECTOR3* axis, D3DCOLOR colour, float scale);
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    D3DXVECTOR3 axis;
    float scale;
    D3DCOLOR colour;
    D3DXMATRIX orientation;
};

} // namespace efEffect

// Twenty twisting streaks rising one by one below the point, two glows and the sound.
void BuildSwirlPillarHit(const SEffectRequest& request);
// 24 blood drops appearing one by one around a large splash, and the sounds.
void BuildBloodSplash(const D3DXVECTOR3* position, float size);
// One large "blood_01" splat and its sound.
void BuildBloodSplat(const D3DXVECTOR3* position, float size);
