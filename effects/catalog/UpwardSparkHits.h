// The hits of rising blows: small sparkling bursts, hits that drive a column of them up (or down) from the
// point of impact with a spray of streaking sparks, and the builders that throw sparks, stone chips, smoke
// pillars and lightning from the point.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

struct SEffectRequest;

namespace efEffect {

// Two "explo_00" puffs at once, showers of sparks from 60 % of its duration; ends at 90 %.
class CTwinkleBom : public CEffect {
  public:
    CTwinkleBom(const D3DXVECTOR3* position, D3DCOLOR colour, float sparkRadius, double duration, float size);
    bool Update(double dt) override;

    double duration;
    D3DXVECTOR3 position;
    float size;
    D3DCOLOR colour;
    float sparkRadius;
    uint8_t started = 0;
};

// A ring and sparks at once (smoke too when rising), then a twinkle burst every 0.05 s climbing (or falling)
// along the facing side and streak sparks for 0.25 s; ends with the burst that reaches the column's end.
class CUpperHitEx : public CEffect {
  public:
    CUpperHitEx(const D3DXVECTOR3* position, float directionFactor, float scale, uint8_t rising,
                uint8_t orange);
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float directionFactor;
    float scale;
    int32_t bursts = 0;
    uint8_t rising;
    uint8_t orange;
};

// The same, larger and always straight up, in orange or blue.
class CUpperHitEx2 : public CEffect {
  public:
    CUpperHitEx2(const D3DXVECTOR3* position, float scale, uint8_t blue);
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float scale;
    int32_t bursts = 0;
    uint8_t blue;
};

} // namespace efEffect

// Two ground waves, smoke and twelve white sparks leaning 25 degrees to the facing side.
void BuildUpperSparkHit(const SEffectRequest& request);
// The same without smoke, the sparks leaning 115 degrees.
void BuildUpperSparkHit2(const SEffectRequest& request);
// Twelve stone chips flung up and out, and smoke.
void BuildStoneUpperHit(const SEffectRequest& request);
// Four smoke puffs along the facing side (sized by the request's second word) and a vertical disc of sparks.
void BuildSmokePillarHit(const SEffectRequest& request);
// A flash, a fan of eight bolts, a vertical bolt of the request's second word in height after the delay of
// its third, and the upward spark hit.
void BuildThunderUpperHit(const SEffectRequest& request);
// The smoke pillar hit, a flash, four waves, a line of twinkle bursts along the facing side (one per three
// units of the request's second word, at most 64) and the lightning volt of that length.
void BuildLightningColumnHit(const SEffectRequest& request);
