// Healing over an area: a column of flickering crosses rising from a disc with a large cross flashing at
// mid-height and twinkles scattered around it, the healing rain, and the builders that show the catalog's
// healing column in other colours.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>

namespace efEffect {

// Crosses rise until 7/15 s, then the flash and six steps of twinkles 0.05 s apart. It keeps the healing
// column's fields in their order (the healing column of the catalog shows the same look in one colour).
class CAreaHealing : public CEffect {
  public:
    CAreaHealing(const D3DXVECTOR3* position, float densityBase, float flashSize, float radius, float height);
    ~CAreaHealing() override;
    void SetPosition(const D3DXVECTOR3* position) override;
    // The alpha that crosses made afterwards flicker up to.
    void SetAlpha(int alpha) override;
    bool Update(double dt) override;

    CEffectResources resources;
    D3DXVECTOR3 position;
    float radius;
    float height;
    float density;
    D3DCOLOR colour = 0x6464C8;
    int32_t alpha = 200;
    uint8_t sound = 1;
    double twinkleClock = 0;
    int32_t repeatCount = 6;
    int32_t repeatsDone = 0;
    float flashSize;
};

} // namespace efEffect

// Forty streaks falling to the ground and forty crosses twinkling along with them.
void SpawnHealingRain(const D3DXVECTOR3& position, float s, float height);
