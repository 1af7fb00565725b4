// The fireball explosion (a swelling ball of textured spheres, rising cones and swirls in one of five colour
// schemes), the ember and dust bursts, and the builders of the explosion and impact ids and of the storm
// field (fire storm, ice, lightning and crushing rocks over a diamond of grid cells).
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

struct SEffectRequest;

namespace efEffect {

// Logic only: its first update makes six spheres, a ground ring, three cones and, with a flash, a ring and
// a wave; then a pair of swirls every 0.1 s while its time is below 0.75 s.
class CExplosion : public CEffect {
  public:
    CExplosion(float size, const D3DXVECTOR3* position, bool sound, float flash, int32_t palette);
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float size;
    bool sound;
    float flash;
    int32_t palette;
    bool started = false;
};

// The colours of a scheme: 1 orange, 4 gold, 5 pink, 7 blue, any other green.
struct ExplosionColours {
    D3DCOLOR swirl, core, cone, third, sixth;
};
ExplosionColours ExplosionPalette(int32_t palette);

} // namespace efEffect

// Twenty embers flying out of the point.
void SpawnEmberBurst(const D3DXVECTOR3& point, float size);
// Twenty dust puffs thrown out of the point, starting at `start` - 0.4 s.
void SpawnDustBurst(const D3DXVECTOR3& point, float size, double duration, double start);
// The explosion ids: rings and plates under an orange explosion of the request's size.
void CreateExplosionBurst(const SEffectRequest& request);
// The impact explosions: a glow, streaks, two rings, embers and a burst of fireballs; the fan adds a fan of
// streaks.
void CreateImpactExplosion(const D3DXVECTOR3& point, float size);
void CreateImpactExplosionFan(const D3DXVECTOR3& point, float size);
// The storm field around the point.
void CreateStormField(const D3DXVECTOR3& point);
