// Effects that stay on a cell until their owner lets them go: the web marker of a trap just set (which owns,
// advances and draws its three parts, fading them out over 0.5 s once told to go) and the ground fire, a
// patch of flames or a smoke column that keeps making puffs (never in the effect table: its owner updates
// it).
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <vector>

class CPrimitive;

namespace efEffect {

class CSetTrap : public CEffect {
  public:
    CSetTrap(const D3DXVECTOR3* position, float size);
    ~CSetTrap() override;
    // Alpha 0 starts the fade (a second call keeps the time already faded).
    void SetAlpha(int alpha) override;
    bool Update(double dt) override;
    bool Draw() override;

    std::vector<CPrimitive*> parts;
    double fadeDuration = 0;
    double fadeElapsed = 0;
    D3DCOLOR colourA = 0x64FFFFFF; // the darkening part on layer 6
    D3DCOLOR colourB = 0xC86464C8;
};

class CGroundFire : public CEffect {
  public:
    // Flames: short puffs on layer 5; otherwise long smoke on layer 2.
    CGroundFire(const D3DXVECTOR3* position, D3DCOLOR colour, bool flames, float size, float height);
    // A colour with alpha 0 stops it.
    void SetColor(D3DCOLOR colour) override;
    // Alpha 0 stops it.
    void SetAlpha(int alpha) override;
    bool Update(double dt) override;
    // Runs `steps` updates of 1/60 s whose puffs are made as old as the fire will be after `age` seconds,
    // so the first drawn frame shows a fire that has burnt that long.
    void Prewarm(int steps, double age);

    D3DXVECTOR3 position;
    float size;
    float height;
    D3DCOLOR colour;
    uint8_t flames;
    uint8_t stopped = 0;
    float prewarmAge = 0; // the start time of the puffs made now
};

} // namespace efEffect

// The ground fire of the flame kind (0) or the smoke column (1), warmed up.
efEffect::CGroundFire* CreateGroundFire(const D3DXVECTOR3& position, float s, int32_t kind);
