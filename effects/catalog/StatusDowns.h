// Small status effects on a unit: the smoke of a failed item, the repeated smoke bursts of blindness and the
// glowing streaks that rain into the ground for a lowered state.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>

namespace efEffect {

// Smoke bursts every 0.02 s until 1.2 s, its sounds at 0.01 s.
class CBatFailItem : public CEffect {
  public:
    CBatFailItem(float size, float height, const D3DXVECTOR3* position, D3DCOLOR smokeColor,
                 D3DCOLOR secondColor);
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float size;
    float height;
    D3DCOLOR smokeColor;
    D3DCOLOR secondColor; // kept; nothing draws with it
};

// Ten smoke bursts, the first at once and then one per frame that crosses a 0.1 s step.
class CBatBlind : public CEffect {
  public:
    CBatBlind(const D3DXVECTOR3* position, float size, D3DCOLOR color);
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float size;
    D3DCOLOR color;
    int32_t bursts = 0;
};

// A streak every 0.015 s raining into the ground, sixty in all.
class CDowner : public CEffect {
  public:
    CDowner(float height, float radius, const D3DXVECTOR3* position, D3DCOLOR color);
    // Moves the centre; streaks already made stay where they are.
    void SetPosition(const D3DXVECTOR3* position) override;
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float height;
    float radius;
    D3DCOLOR color;
    int32_t streaks = 0;
};

} // namespace efEffect

efEffect::CDowner* CreateDowner(const D3DXVECTOR3& point, float size, D3DCOLOR colour);
// Forty twinkling crosses falling with the rain, then the rain itself.
efEffect::CDowner* CreateDownerTwinkle(const D3DXVECTOR3& point, float size);
