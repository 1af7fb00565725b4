// The flame wall that walks along the ground: one flame column after another in a row in front of the
// caster, each puffing smoke upward inside two pairs of wind swirls; the strong wall adds an upward blow
// at every flame.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "platform/d3d9/d3d9.h"

#include <vector>

class CBillboard;
struct SEffectRequest;

namespace efEffect {

// Held outside the effect table by its caller. Lights a flame every 0.1 s until the step total is reached;
// one undrawn carrier per step gives its rectangle.
class CGroundFlame : public CEffect {
  public:
    CGroundFlame(const SEffectRequest& request, D3DCOLOR colour, uint8_t strong);
    ~CGroundFlame() override;
    bool Update(double dt) override;
    void CollectRects(std::vector<EffectRect>* rects) override;

    double flameLife = 0.8, stepInterval = 0.1;
    CEffectResources resources;
    D3DXVECTOR3 position;
    float direction, scale;
    D3DCOLOR colour;
    uint32_t steps = 0, stepTotal;
    uint8_t strong;
    std::vector<CBillboard*> carriers;
};

// One flame: a puff of rising smoke every 0.03 s for 0.4 s.
class CFlame : public CEffect {
  public:
    CFlame(const D3DXVECTOR3& position, float scale, D3DCOLOR colour);
    bool Update(double dt) override;

    double life = 0.4, smokeDuration = 0.4, smokeInterval = 0.03;
    D3DXVECTOR3 position;
    float smokeScale, rise;
    D3DCOLOR colour;
};

} // namespace efEffect

// The ground flame of a request: `value` steps (negative ones walk the other way) along the direction.
efEffect::CGroundFlame* CreateGroundFlame(const SEffectRequest& request, D3DCOLOR colour, uint8_t strong);
// A "smoke_00" puff thrown out at random and rising by `rise`.
CBillboard* SpawnFlameSmoke(const D3DXVECTOR3* position, D3DCOLOR colour, float scale, float rise,
                            double duration);
// sqrt(4x) for x below a quarter, then 1.
float EaseSqrtQuarter(double x);
