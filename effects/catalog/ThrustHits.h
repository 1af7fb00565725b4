// The hits of piercing blows: cones, shock rings and twisting spikes shot along the thrust from the point of
// impact in orange or sky-blue tones, the spray of white streaking sparks, the ice chips of the icy thrust,
// and the undrawn flare its holder keeps for a rectangle.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"

#include <vector>

class CBillboard;
struct SEffectRequest;

namespace efEffect {

// Opening cones at 0.005 s, a shock ring every 0.045 s, four spikes 0.035 s apart; ends at 0.35 s, or at once
// when a mesh cannot be built.
class CHitThrust2 : public CEffect {
  public:
    CHitThrust2(const D3DXVECTOR3* position, const D3DXVECTOR3* direction, uint8_t blue, float scale);
    bool Update(double dt) override;

    CEffectResources resources;
    D3DXVECTOR3 position;
    D3DXVECTOR3 direction;
    float scale;
    int32_t spikes = 0;
    uint8_t blue;
};

// An undrawn carrier that lives its duration once its holder drives it; outside the table.
class CFlareBurst : public CEffect {
  public:
    CFlareBurst(const D3DXVECTOR3* position, double duration, double startTime, float directionFactor,
                float scale);
    ~CFlareBurst() override;
    bool Update(double dt) override;
    void CollectRects(std::vector<EffectRect>* rects) override;

    CBillboard* carrier = nullptr;
};

} // namespace efEffect

// 24 streaking sparks, white for colour 0, else in the colour's RGB, whose lengths follow the size (silent).
void SpawnSparkShower(const D3DXVECTOR3& position, D3DCOLOR colour, float size);
// One update of a thrust hit's pieces: the two opening cones at 0.005 s, a shock ring every 0.045 s whose
// colour runs from white to `ringEnd` (red, green, blue over 1) and, while fewer than four are out, spikes
// 0.035 s apart; false when a mesh cannot be built, else whether the hit runs on (until 0.35 s).
bool UpdateThrustHitPieces(double time, double dt, const D3DXVECTOR3& position, const D3DXVECTOR3& direction,
                           float scale, uint8_t blue, const D3DXVECTOR3& ringEnd, int32_t* spikes);
// 24 white streaking sparks at the request's position and their sounds.
void SpawnThrustSparks(const SEffectRequest& request);
// Twelve ice chips, the sparks and a blue thrust hit of half the size (returned).
efEffect::CHitThrust2* BuildIceThrustHit(const SEffectRequest& request);
