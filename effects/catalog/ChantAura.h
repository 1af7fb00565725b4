// The chant aura around a unit that chants or charges: a ring swelling every 0.2 s while it emits and thin
// and wider sparks in the three colours of its kind all the time; its holder moves, resizes, fades and stops
// it through the setters, and it ends when its duration has passed.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "platform/d3d9/d3d9.h"

struct SEffectRequest;

namespace efEffect {

class CAria : public CEffect {
  public:
    CAria(const D3DXVECTOR3* position, uint32_t unused, D3DCOLOR colour1, D3DCOLOR colour2, D3DCOLOR colour3,
          double duration, float size);
    void SetPosition(const D3DXVECTOR3* position) override;
    void SetScale(float scale) override;
    void SetAlpha(int alpha) override;
    void SetEmit(bool on, int unused) override;
    bool Update(double dt) override;

    CEffectResources resources;
    double duration;
    D3DXVECTOR3 position;
    float size;
    float scale = 1.0f;
    D3DCOLOR colours[3];
    int32_t alpha = 255;
    uint8_t emit = 1;
};

} // namespace efEffect

// The three colours of a kind (1 red, 2 blue, 3 green, 4 yellow, 5 violet, 6 orange, 7 sky; white for
// others).
void AriaColours(int32_t kind, D3DCOLOR out[3]);
efEffect::CAria* CreateAria(const D3DXVECTOR3* position, int32_t kind, float size, double duration);
// The aura of the request: kind = its first float word truncated, duration = its second (1.2 s for 0).
efEffect::CAria* BuildAria(const SEffectRequest& request);
