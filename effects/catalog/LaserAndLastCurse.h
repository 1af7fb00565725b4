// The laser (a long scrolling beam that keeps sending rings and cones along itself), the last curse (a dark
// gathering that grows for seconds and ends in an imploding ring, a burst, an explosion and a fade to
// black), the light pillar burst with its pulsing cones, and the musical note.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

class CEffectModel;

namespace efEffect {

// Sends a ring and a cone along the beam every 0.05 s until 0.9 of its duration; ends at its duration.
class CLaser : public CEffect {
  public:
    CLaser(const D3DXVECTOR3* position, float width, float yaw, float length, double duration);
    bool Update(double dt) override;

    double duration;
    D3DXVECTOR3 position;
    D3DXVECTOR3 direction;
    float length;
    float width;
};

// Runs on a clock twice the framework's: gathers for 3 of its seconds, then implodes, bursts and fades the
// screen to black; ends at 6.5 (3.25 s of real time).
class CLastCurse : public CEffect {
  public:
    CLastCurse(const D3DXVECTOR3* position, float k);
    bool Update(double dt) override;

    int32_t phase = 0;
    D3DXVECTOR3 position;
    float k;

  private:
    void SpawnMotes(int64_t count) const;
    void SpawnFlames(int64_t count) const;
    void SpawnImplodingRing() const;
    void SpawnBurst() const;
};

} // namespace efEffect

// One "musical01" note of the 4 x 4 sheet's cell n, bobbing and pulsing at the point.
void SpawnMusicNote(const D3DXVECTOR3& position, int32_t n, float size);
// A cone widening to the width while its height swells to the height and falls back; both faces drawn on
// layer 2, back faces culled elsewhere. Null when it cannot be made; without texture or tracks when its
// mesh cannot be built.
CEffectModel* SpawnPulseCone(const D3DXVECTOR3& position, D3DCOLOR colour, float width, float height,
                             float topRadius, int layer, double duration, double delay);
// Two light-blue and white columns, sparks thrown up and six swirls, all after the delay.
void SpawnLightPillarBurst(const D3DXVECTOR3& position, float size, double delay);
