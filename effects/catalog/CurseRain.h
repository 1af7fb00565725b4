// The curse rain: two seconds of dark rain slanting down over a wide disc, 350 drops a second, each landing
// in a splash of swirls, droplets and ripples.
#pragma once

#include "effects/Effect.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

namespace efEffect {

// Logic only: spawns its drops on its own clock until the 700th, then ends.
class CCurseRain : public CEffect {
  public:
    CCurseRain(const D3DXVECTOR3* position, float scale, uint8_t mirror);
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float scale;
    int32_t count = 0;
    uint8_t mirror;
};

} // namespace efEffect

// One drop streaking down the slant (angle in radians) onto the landing point over the fall time, and its
// splash there when it lands; everything `delay` late.
void SpawnCurseRainDrop(const D3DXVECTOR3* landing, float fall, float size, float slant, double fallTime,
                        double delay);
