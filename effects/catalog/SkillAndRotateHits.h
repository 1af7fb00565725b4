// The slash lines of the Ibuki skill hits and the hits of spinning attacks: quick flat streaks opening along
// a screen rotation, two counter-spinning cones under a whirl of wind rings, the spikes a lunge shoots
// forward, and the builders that combine them with bursts, rings and sparks.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

class CPrimitive;

namespace efEffect {

// Three "ball_03" streaks 0.04 s apart that open to their length while they flatten; ends with its third.
class CIbukiSkill1 : public CEffect {
  public:
    CIbukiSkill1(const D3DXVECTOR3* position, D3DCOLOR colour, float rotation, float length);
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float length;
    D3DCOLOR colour;
    float rotation;
    int32_t streaks = 0;
};

// Two cones in the colour spinning apart (0.6 s), and for its duration a white wind ring every 0.025 s.
class CRotateHit : public CEffect {
  public:
    CRotateHit(const D3DXVECTOR3* position, D3DCOLOR colour, double duration, float scale);
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float scale;
    D3DCOLOR colour;
    double duration;
};

} // namespace efEffect

// A "wind_00" ring lying across the facing axis (the ground plane when none is given) growing from the start
// to the end size; null when refused.
CPrimitive* SpawnWindRing(float rotation, D3DCOLOR colour, const D3DXVECTOR3* facingAxis, double duration,
                          const D3DXVECTOR3& position, float startSize, float endSize);
// Two pointed cones shot 30 units along the direction after the delay, and their sound.
void SpawnLungeCones(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, double delay);

efEffect::CIbukiSkill1* BuildIbukiSkill1(const D3DXVECTOR3& position, float rotation);
efEffect::CIbukiSkill1* SpawnIbukiSkillHit(const D3DXVECTOR3& position, uint8_t gold, float size,
                                           float length, float rotation);
// A size of exactly 0 acts as 6 (the large form: 12).
efEffect::CIbukiSkill1* BuildIbukiSkillHit(const D3DXVECTOR3& position, uint8_t gold, float size);
efEffect::CIbukiSkill1* BuildIbukiSkillHitLarge(const D3DXVECTOR3& position, uint8_t gold, float size);
// The red rotating hit of scale 9 and its sounds.
efEffect::CRotateHit* BuildRotateHit(const D3DXVECTOR3& position);
// Sixteen flame pillar bursts walked twice round a square, the sounds and a rotating hit (orange with the
// variant flag, else blue).
efEffect::CRotateHit* BuildRotateBurstRing(const D3DXVECTOR3& position, uint8_t variant);
// Four spikes shortening and widening along the yaw, the sounds and a red rotating hit.
efEffect::CRotateHit* BuildLungeRotateHit(const D3DXVECTOR3& position, float yaw);
