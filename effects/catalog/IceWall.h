// The ice wall that raises six rows of crystals advancing along a direction, and the builders that place
// crystals in fixed or random patterns: the wall's builder, the cluster, the crystals falling into place and
// the ice ball.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"

namespace efEffect {

// A row of three columns of four crystals every 0.01 s until six stand; ends at 0.8 s with its sounds.
class CIce : public CEffect {
  public:
    CIce(const D3DXVECTOR3* origin, const D3DXVECTOR3* direction, float spacing, float scale);
    bool Update(double dt) override;

    CEffectResources resources;
    D3DXVECTOR3 origin;
    D3DXVECTOR3 direction;
    D3DXVECTOR3 side;
    float scale;
    float spacing;
    int32_t rows = 0;
    int32_t tilts = 0;
};

} // namespace efEffect

// A wall along the yaw `a` (sin a, 0, cos a).
void BuildIceWall(const D3DXVECTOR3* origin, float yaw, float scale, float spacing);
// Five or nine crystals in the cluster pattern of the size b; with the closing flag a last crash.
void BuildIceCluster(const D3DXVECTOR3* place, int32_t count, float size, int32_t closing);
// Five crystals dropping from the sky into place, the centre one on the place and the others alternately to
// its -x and +x side; with the closing flag a last crash.
void SpawnFallingIceCrystals(const D3DXVECTOR3* place, float size, int32_t closing);
// Two ice balls of the size that swell and burst, with glows and twinkles.
void BuildIceBall(const D3DXVECTOR3* place, float size);

// (2x)^2 before a half, then 1.
float EaseSquareToHalf(double x);
