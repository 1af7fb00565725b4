// The bright counterparts of the status effects: sparks and crosses swirling up when a bad status is cured,
// the revival's curtain of light, falling crosses, twinkles and swirls, the fortune's coloured light columns,
// the meteor streak and the spray of twinkling crosses toward the viewer; and the builders of their ids.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

namespace efEffect {

// Logic only: afterimage sparks rise and spin around the position for 7/17 s; a spread above 1 starts
// them on a disc of that radius three times as often.
class CCureBadStatus : public CEffect {
  public:
    CCureBadStatus(float size, const D3DXVECTOR3* position, D3DCOLOR colour, float spread);
    bool Update(double dt) override;

    CEffectResources resources;
    D3DXVECTOR3 position;
    float unit;
    float spread;
    D3DCOLOR color;
    bool bright;
};

// Logic only: a curtain of light unrolls, crosses fall until 1.0 s, twinkle rounds burst at 1.2 s, then a
// round of swirls every 0.1 s; it ends with the tenth.
class CRevival : public CEffect {
  public:
    CRevival(float size, const D3DXVECTOR3* position, int32_t rounds, float glow, bool blue);
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float size;
    int32_t swirls = 0;
    int32_t rounds;
    float glow;
    bool blue;
};

// Logic only: two light columns moving from the first colour to the second over `duration`, and crosses
// of the blended tints falling until 0.4 s. Ends at the later of its duration and 0.4 s.
class CFortune : public CEffect {
  public:
    CFortune(const D3DXVECTOR3* position, D3DCOLOR colour1, D3DCOLOR colour2, double duration, float size);
    bool Update(double dt) override;

    double duration;
    D3DXVECTOR3 position;
    float size;
    D3DCOLOR color1, color2;
    D3DXVECTOR4 tint1, tint2; // the colours' channels over 255 with 0.3 added to red, green and blue
    bool started = false;
};

} // namespace efEffect

// One orange streak flying up and out of the point.
void SpawnMeteorStreak(const D3DXVECTOR3& point, double duration, float size);
// A ring, a twinkle and 32 crosses flickering in as they fly toward the viewer, with their sounds.
void SpawnTwinkleSpray(const D3DXVECTOR3* point, float size);
// The cure ids: a sparkle, a rain of light drops before a late sparkle, three fortunes in a row.
void CreateCureSparkle(const D3DXVECTOR3& point, float size);
void CreateCureRain(const D3DXVECTOR3& point, float size);
void CreateFortune(const D3DXVECTOR3& point, float size);
