// The lime bomb: an orange ring gathers on the ground, flashes and bursts into a field of flames, each
// throwing a glowing meteor up that falls back and explodes, and a large central flame dropping one from
// high above; the flame puff and the two ease curves its ice twin shares.
#pragma once

#include "effects/Beam.h"
#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

class CBillboard;

namespace efEffect {

// Logic only: its ring shrinks in and turns orange, flashes at 0.2 of its duration and bursts into 33
// flames at 0.3, where it ends.
class CLimeBomb : public CEffect {
  public:
    CLimeBomb(const D3DXVECTOR3* position, float size, double duration);
    bool Update(double dt) override;

    double duration;
    D3DXVECTOR3 position;
    float size;
};

// Logic only: puffs twenty times a second (the central flame none), glows 0.5 s before its end and at its
// end scatters and throws its meteor.
class CLimeBombFire : public CEffect {
  public:
    CLimeBombFire(const D3DXVECTOR3* position, float size, uint8_t central, uint8_t loud, double duration,
                  double rate);
    bool Update(double dt) override;

    double duration;
    double rate;
    D3DXVECTOR3 position;
    float size;
    uint8_t central;
    uint8_t loud;
};

// Logic only: a meteor rising to `height` and falling back on its trail beam (the central one falls from
// the top), throwing streaks on the way down, exploding on impact and ending 0.6 s later.
class CLimeBombMeteo : public CEffect {
  public:
    CLimeBombMeteo(const D3DXVECTOR3* position, float height, uint8_t central, uint8_t loud, double duration,
                   float size);
    bool Update(double dt) override;

    double duration;
    double linger = 0.6;
    D3DXVECTOR3 position;
    float size;
    float height;
    uint8_t central;
    uint8_t loud;
    EffectRef<CEffectBeam> beam;
};

} // namespace efEffect

// A "ball_02" flame puff drifting out, pulled back and rising ever faster; null when refused.
CBillboard* SpawnBombFlame(const D3DXVECTOR3* point, D3DCOLOR colour, double life, float size,
                           double startTime);
// 0 before 0.2, then rising linearly to 1 at 0.5.
float EaseRamp20To50(double x);
// sqrt(min(1, x / 0.2)).
float EaseRampSqrt20(double x);
