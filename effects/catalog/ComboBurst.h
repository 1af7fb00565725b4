// The combo burst: a short burst on the ground around a unit (a flat ring, light streaks shooting up and
// out, four narrowing and three wide cone waves with ground rings) in two colours.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"

namespace efEffect {

class CCombo : public CEffect {
  public:
    // Mode not 0: the burst sounds. Every part is drawn on `layer`.
    CCombo(const D3DXVECTOR3& position, D3DCOLOR colourA, D3DCOLOR colourB, int mode, int layer, float scale);
    bool Update(double dt) override;

    double period = 0.35;
    D3DXVECTOR3 position; // raised by 0.3
    float scale;
    D3DCOLOR colourA, colourB;
    int32_t layer;
    int32_t narrowCones = 0, wideCones = 0;
    uint8_t sound;
    uint8_t started = 0;
};

} // namespace efEffect
