// The directional impact (a cone blast out of a point along a horizontal direction), the healing of battle
// units (a double spiral of crosses, a burst and waves of twinkles) and the point cure (spinning wind rings,
// then sparks, crosses and a ring).
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>

namespace efEffect {

// Eight cones 0.04 s apart marching along the direction and four cylinder rings 0.07 s apart; ends with the
// eighth cone, or at once when a mesh cannot be built.
class CDirImpact : public CEffect {
  public:
    CDirImpact(const D3DXVECTOR3* position, const D3DXVECTOR3* direction, float size);
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    D3DXVECTOR3 direction;
    float size;
    int32_t cones = 0;
    int32_t rings = 0;
};

// The spiral winds up for 7/15 s, the burst of crosses follows, then `waveCount` waves of twinkles 0.05 s
// apart (none: it ends at the burst). SetAlpha(0) ends it at its next update.
class CHealing : public CEffect {
  public:
    CHealing(const D3DXVECTOR3* centre, float size, D3DCOLOR colour, uint32_t unused, int32_t waveCount,
             float twinkleSize, float spread, float height);
    ~CHealing() override;
    void SetPosition(const D3DXVECTOR3* position) override;
    void SetAlpha(int alpha) override;
    bool Update(double dt) override;

    CEffectResources resources;
    D3DXVECTOR3 centre;
    float spread;
    float height;
    float particleSize;
    D3DCOLOR rgb;
    int32_t alpha;
    double waveTimer = 0;
    int32_t waveCount;
    int32_t wavesDone = 0;
    float twinkleSize;
};

// Wind rings for 0.3 s, then at 0.4 s sparks, a cross (with the full flag a second cross and a ring) and the
// end.
class CPointCure : public CEffect {
  public:
    CPointCure(const D3DXVECTOR3* position, float scale, D3DCOLOR colour, uint8_t full, float crossScale);
    void SetPosition(const D3DXVECTOR3* position) override;
    // Replaces the colour's alpha byte with the argument's low byte.
    void SetAlpha(int alpha) override;
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float scale;
    D3DCOLOR colour;
    uint8_t full;
    float crossScale;
};

} // namespace efEffect

// The violet healing with six waves and a large twinkle (returned).
efEffect::CHealing* BuildVioletHealing(const D3DXVECTOR3* position, float s);
