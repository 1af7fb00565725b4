// The knife family (a short bright slash of three streaks with rings, sparks and hit streaks) and the
// rotating blow (two wide spinning cones, coloured cylinder waves and a smoke puff, then a climbing column of
// wind rings and a shower of sparks).
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>

namespace efEffect {

// A streak every 0.04 s widening to its length while it flattens; ends with the third.
class CKnifeSkill : public CEffect {
  public:
    CKnifeSkill(const D3DXVECTOR3* position, float length, D3DCOLOR colour, float rotation, float thickness);
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float length;
    D3DCOLOR colour;
    float rotation;
    float thickness;
    int32_t streaks = 0;
};

// Wind rings every 0.025 s climbing over the duration, sparks every 0.01 s for its first half; ends 0.3 s
// before its duration.
class CRotateBlow : public CEffect {
  public:
    CRotateBlow(const D3DXVECTOR3* position, uint8_t blue, double duration, float burstSize, float blowSize);
    bool Update(double dt) override;

    double duration;
    D3DXVECTOR3 position;
    float burstSize;
    float blowSize;
    D3DCOLOR coneColour;
    uint8_t blue;
};

} // namespace efEffect

// A spark burst, three rings, a fan of hit streaks, 32 flying sparks and the knife streak (returned).
efEffect::CKnifeSkill* SpawnKnifeSlashBurst(const D3DXVECTOR3& position, D3DCOLOR colour, float s,
                                            float length, float rotation);
// The same without the knife streak, in fixed colours, after the delay.
void SpawnKnifeSlashBurstDelayed(const D3DXVECTOR3& position, float s, double delay);
void BuildKnifeHit(const D3DXVECTOR3& position, D3DCOLOR colour, float s);
void BuildKnifeSlash(const D3DXVECTOR3& position, D3DCOLOR colour, float s, float rotation);
// The angle in degrees; a negative sense mirrors it.
void BuildKnifeSlashAngled(const D3DXVECTOR3& position, float s, float angle, float sense, D3DCOLOR colour);
void BuildDoubleKnifeSlash(const D3DXVECTOR3& position, float s);
void BuildDoubleStreakBurst(const D3DXVECTOR3& position, float s);
void BuildRotateBlow(const D3DXVECTOR3& position, float s);
