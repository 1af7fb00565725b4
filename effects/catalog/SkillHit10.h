// Skill hit 10: a short bright skill impact sending cones, rings, swirls and sparks up from the hit point
// while translucent columns rise, the form with two ground rings that builders use, the arrangements of
// several hits in a ring or a row, and the flying spark it throws.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>

class CBillboard;

namespace efEffect {

// Start cones at 0.01 s, cones and rings every 0.08 s, swirls every 0.015 s, columns every 0.08 s until
// 0.3 s and sparks every 0.045 s; ends at 0.35 s, or at once when a marching cone or column cannot be built.
class CSkillHit10 : public CEffect {
  public:
    CSkillHit10(const D3DXVECTOR3* position, const D3DXVECTOR3* axis, uint8_t sound, float unit);
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    D3DXVECTOR3 axis;
    float reach;
    float unit;
    uint8_t sound;
};

} // namespace efEffect

// Two ground rings and the hit (0.1 of the size as its unit) after the delay; the hit is returned.
efEffect::CSkillHit10* SpawnSkillHit10(const D3DXVECTOR3& position, float size, double delay);
// A "ball_05" or "ball_03" spark of the colour's RGB flying a random way about `distance` while it fades.
CBillboard* SpawnFlyingSpark(const D3DXVECTOR3& position, D3DCOLOR colour, double duration, float distance,
                             float size, uint8_t depthTest);
// Six smaller hits 0.3 s late around a central one, with rings and sounds.
void BuildSkillHit10Ring(const D3DXVECTOR3& position, float size);
// A hit and three pairs of smaller ones spreading sideways 0.15 s apart.
void BuildSkillHit10Row(const D3DXVECTOR3& position, float size);
