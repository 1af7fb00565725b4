// The fire family: the short fire and the larger molotov (rising smoke, hopping embers, flame cones over
// flat fire rings), the fire trail that moves from one point to another, the rising smoke puff they share,
// and the three molotov builders.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "platform/d3d9/d3d9.h"

class CBillboard;

namespace efEffect {

// The fields the fire and the molotov share; `limit` and `lifetime` are what tell them apart.
struct SFireSpot {
    D3DXVECTOR3 position{0, 0, 0};
    float smokeSize = 1, flameSize = 1;
    int32_t flames = 0;
    double emberInterval = 0, emberLife = 1;
    float emberSize = 1, emberSpread = 1;
    int32_t embers = 0, emberCount = 0;
    D3DCOLOR fireColour = 0, emberColour = 0;
    uint8_t upperLayer = 0;
};

// The short fire: 0.5 s, two flames 0.1 s apart, depth-tested smoke (layer 3 with the layer flag).
class CFire : public CEffect {
  public:
    CFire(const D3DXVECTOR3* position, float emberSize, float emberSpread, int32_t emberCount,
          D3DCOLOR fireColour, D3DCOLOR emberColour, uint8_t upperLayer, double emberInterval,
          double emberLife, float smokeSize, float flameSize);
    bool Update(double dt) override;

    CEffectResources resources;
    SFireSpot spot;
};

// The fire bomb: 0.8 s, three flames 0.18 s apart, everything drawn over the scene on layer 5.
class CMolotov : public CEffect {
  public:
    CMolotov(const D3DXVECTOR3* position, float emberSize, float emberSpread, int32_t emberCount,
             D3DCOLOR fireColour, D3DCOLOR emberColour, uint8_t upperLayer, double emberInterval,
             double emberLife, float smokeSize, float flameSize);
    bool Update(double dt) override;

    CEffectResources resources;
    SFireSpot spot;
};

// A fire trail from start to end over `duration`: an afterimage head and smoke every 0.025 s along the way;
// ends in the call whose puff reaches the end.
class CMoveFire : public CEffect {
  public:
    CMoveFire(const D3DXVECTOR3* start, const D3DXVECTOR3* end, D3DCOLOR colour, double duration, float size);
    bool Update(double dt) override;

    CEffectResources resources;
    double duration;
    D3DXVECTOR3 start, end;
    float size;
    D3DCOLOR colour;
};

} // namespace efEffect

// A "smoke_00" puff that drifts out, slows sideways and speeds up upward.
CBillboard* SpawnRisingSmoke(const D3DXVECTOR3* position, D3DCOLOR colour, double duration, float size,
                             uint8_t depthTest, double startTime, float spread, int layer);
// The same, always drawn over the scene.
CBillboard* SpawnRisingSmokeNoDepth(const D3DXVECTOR3* position, D3DCOLOR colour, double duration, float size,
                                    uint8_t depthTest, double startTime, float spread, int layer);
// Molotovs of scale s with their sounds (the large one with its rings first).
efEffect::CMolotov* BuildMolotovSmall(const D3DXVECTOR3* position, float s);
efEffect::CMolotov* BuildMolotovMedium(const D3DXVECTOR3* position, float s);
efEffect::CMolotov* BuildMolotovLarge(const D3DXVECTOR3* position, float s);
