// Logic-only emitters other effects make as parts of their timelines: streaks bursting out of a point, a
// short smoke column, a ball of smoke bursts and a spreading ring or shell of fireballs; and the builders
// of the smoke columns and explosions.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "platform/d3d9/d3d9.h"

#include <cfloat>

namespace efEffect {

// Thin "ball_03" / "ball_05" streaks that burst out of the point for `duration`, one every `interval`.
class CConcentrate : public CEffect {
  public:
    CConcentrate(const D3DXVECTOR3& position, D3DCOLOR colour, uint32_t unused, int layer, double duration,
                 double interval, float length, float width);
    bool Update(double dt) override;

    CEffectResources resources;
    double duration, interval;
    D3DXVECTOR3 position;
    float length, width;
    D3DCOLOR colour;
    uint8_t mode = 0;
    int32_t layer;
};

// A short smoke column: puffs thrown out of a widening ring for 0.6 s, darkening as they age.
class CSmoke : public CEffect {
  public:
    CSmoke(const D3DXVECTOR3& position, float size, D3DCOLOR colour, const D3DXVECTOR3* drift,
           double interval, float puffScale, float startRadius);
    bool Update(double dt) override;

    CEffectResources resources;
    D3DXVECTOR3 position;
    float puffScale;
    double interval;
    float startRadius;
    float size;
    D3DCOLOR colour;
    int32_t alpha;
    uint8_t drifting;
    D3DXVECTOR3 drift{0, 0, 0};
};

// A ball of smoke bursts around the point, alternately light and mid grey; `speed` shortens it.
class CSmokeBall : public CEffect {
  public:
    CSmokeBall(const D3DXVECTOR3& position, uint32_t unused1, uint32_t unused2, double speed);
    bool Update(double dt) override;

    CEffectResources resources;
    D3DXVECTOR3 position;
    uint32_t lightGrey = 0xF0F0F0, midGrey = 0xB4B4B4;
    double speed;
    uint8_t toggle = 0;
};

// "explo_00" fireballs in a ring widening from the start to the end radius over D (or, with the end radius
// FLT_MAX, scattered over a disc or ball of the start radius), four per emission.
class CExplode : public CEffect {
  public:
    static constexpr float kDisc = FLT_MAX;
    CExplode(const D3DXVECTOR3& position, float endRadius, bool shell, D3DCOLOR colour, int32_t group,
             uint8_t depthTest, double duration, float fireballSize, float startRadius);
    bool Update(double dt) override;
    void SpawnFireball(const D3DXVECTOR3& point);

    CEffectResources resources;
    double duration;
    D3DXVECTOR3 position;
    float fireballSize, startRadius, endRadius;
    uint8_t shell;
    D3DCOLOR colour;
    int32_t group;
    int32_t fireballs = 0;
    double interval;
    uint8_t depthTest;
};

} // namespace efEffect

// A smoke column of `size` a quarter of the size above the point, its clock set to `startTime`. Always true.
bool BuildSmokeColumn(const D3DXVECTOR3& position, D3DCOLOR colour, float size, const D3DXVECTOR3* drift,
                      double startTime);
// A smoke column that starts 0.2 s into its life (so it emits for 0.4 s).
efEffect::CSmoke* SpawnSmokeShort(const D3DXVECTOR3& position, D3DCOLOR colour, float size);
// Two ground waves, two smoke columns and a ring of fireballs, with their sounds.
void BuildExplosion(const D3DXVECTOR3& position, D3DCOLOR colour, float size);
