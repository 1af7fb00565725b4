// The sheena bomb, the ice twin of the lime bomb: three blue rings slide together and turn violet, flash,
// and the bomb bursts into blue flames while seven ice crystals shoot out of the ground one after another.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

namespace efEffect {

// Logic only: its rings slide in, flash at 0.2 of its duration and at 0.3 it bursts into 32 flames and
// seven crystals, and ends.
class CSheenaBomb : public CEffect {
  public:
    CSheenaBomb(const D3DXVECTOR3* position, float size, double duration);
    bool Update(double dt) override;

    double duration;
    D3DXVECTOR3 position;
    float size;
};

// Logic only: puffs of its colour twenty times a second for its duration.
class CSheenaBombFire : public CEffect {
  public:
    CSheenaBombFire(const D3DXVECTOR3* position, float size, D3DCOLOR colour, double duration);
    bool Update(double dt) override;

    double duration;
    double unused = 1.0;
    D3DXVECTOR3 position;
    float size;
    D3DCOLOR colour;
};

// Logic only: a crystal shooting out of the ground along its axis with its winds, glows and twinkles; it
// ends at its duration, the last one of a bomb with the closing sounds.
class CCrushIce : public CEffect {
  public:
    CCrushIce(const D3DXVECTOR3* position, const D3DXVECTOR3* axis, float size, uint8_t last,
              double duration);
    bool Update(double dt) override;

    CEffectResources resources;
    double duration;
    D3DXVECTOR3 position;
    D3DXVECTOR3 axis;
    D3DXVECTOR3 side;
    float size;
    uint32_t state = 0;
    uint8_t last;
};

} // namespace efEffect
