// Large fire and stone magic: the animated explosion sprites, the burst of flung debris, the fire eruption
// with or without stones, the tumbling stone model, the falling fire meteor and the rain of fire that
// combines them.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "effects/catalog/FireShots.h"
#include "platform/d3d9/d3d9.h"

#include <vector>

class CBillboard;

namespace efEffect {

// A stone field model rising (k > 0) or sinking (k < 0) by |k| over its life while it spins.
class CCatasStone : public CEffect {
  public:
    CCatasStone(const WCHAR* model, const D3DXVECTOR3* scale, const D3DXVECTOR3* start, float fall,
                float spin, double duration);
    bool Update(double dt) override;

    SEffectField model;
    double duration;
    D3DXVECTOR3 start, position;
    D3DXVECTOR3 scale;
    float fall;
    float startAngle, angle;
    float spin;
};

// A fire meteor falling along the angle from `distance` away onto the target, trailing smoke.
class CSpFire : public CEffect {
  public:
    CSpFire(const D3DXVECTOR3* target, float size, double flightTime, float distance, float angle);
    ~CSpFire() override;
    bool Update(double dt) override;

    SFireFlight flight;
};

// Meteors from 0 to 1.6 s, blasts from 0.8 to 2.0 s, the end at 3.2 s; when it goes the field fades back.
class CSpecialFire : public CEffect {
  public:
    CSpecialFire(D3DXVECTOR3 position, float unused, float meteorAngle);
    ~CSpecialFire() override;
    bool Update(double dt) override;
    void CollectRects(std::vector<EffectRect>* rects) override;

    CBillboard* carrier = nullptr;
    CEffectResources resources;
    D3DXVECTOR3 position;
    float meteorAngle;
    int32_t blasts = 0;
};

} // namespace efEffect

// Two "explo_16" sprites (layers 2 and 5) playing the sheet once over the duration. Always true.
bool SpawnExplosionSprites(const D3DXVECTOR3* position, uint8_t depthTest, double duration, float size,
                           double startTime);
// `count` pieces of the texture flung up and out within the radius, falling back. Always true.
bool SpawnDebris(const WCHAR* texture, const D3DXVECTOR3* position, float radius, float upward, float size,
                 D3DCOLOR colour, int layer, int32_t count, uint8_t depthTest, double delay);
// A flame column and a ground ring; with stones debris and a fireball shell, else flames and an outer ring.
bool SpawnFireBlast(const D3DXVECTOR3* position, int32_t stones, double duration, float size, float height,
                    uint8_t depthTest);
