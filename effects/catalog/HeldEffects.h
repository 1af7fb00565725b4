// Effects their holder keeps for as long as it wants them: the glowing trap circle, twinkling crosses over a
// spot, the rising sparkle rings of an encounter, the barrier of growing rings and the smoke fountain. They
// are made outside the effect table, never end by themselves and emit nothing while their time group is held
// or their alpha is 0; their setters only store.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <initializer_list>

namespace efEffect {

// What every held effect keeps: where it stands, its size, colour and alpha, each set by its holder. Those
// that load textures release them when they go.
class CHeldEffect : public CEffect {
  public:
    CHeldEffect(const D3DXVECTOR3* position, float scale, D3DCOLOR colour, int32_t alpha,
                std::initializer_list<const char16_t*> textures = {});
    ~CHeldEffect() override;
    void SetPosition(const D3DXVECTOR3* p) override { position = *p; }
    void SetScale(float s) override { scale = s; }
    void SetColor(D3DCOLOR c) override { colour = c; }
    void SetAlpha(int a) override { alpha = a; }

    CEffectResources resources;
    D3DXVECTOR3 position;
    float scale;
    D3DCOLOR colour;
    int32_t alpha;
};

// Shadows, turning rings, spreading rings and rising glows; starts as if it had run for a second.
class CCircleTrap : public CHeldEffect {
  public:
    CCircleTrap(const D3DXVECTOR3* position, float scale);
    bool Update(double dt) override;
};

// A twinkling cross every 0.2 s.
class CTwinkle : public CHeldEffect {
  public:
    CTwinkle(const D3DXVECTOR3* position, float scale);
    bool Update(double dt) override;
};

// A smoke burst every 0.06 s.
class CSmokeTest : public CHeldEffect {
  public:
    CSmokeTest(const D3DXVECTOR3* position, float scale);
    bool Update(double dt) override;
    double rate = 1.0;
};

// Four sparkle-ring emitters at falling heights; its colour is never used.
class CEncount : public CHeldEffect {
  public:
    CEncount(const D3DXVECTOR3* position, float scale, int32_t alpha);
    bool Update(double dt) override;
};

// A ring every 0.3 s.
class CMagicBarrier : public CHeldEffect {
  public:
    CMagicBarrier(const D3DXVECTOR3* position, float scale, D3DCOLOR colour, int32_t alpha);
    bool Update(double dt) override;
};

} // namespace efEffect

// The dt a held effect steps by: the frame's while its time group advances, else 0.
double HeldDt(const CEffect& effect, double dt);

// One frame of the trap circle's emitters for the time after the frame's advance and the frame's dt.
void SpawnTrapCircle(const D3DXVECTOR3& position, D3DCOLOR colour, float scale, int32_t alpha, double time,
                     double dt);
// One ring of the barrier; a positive start time ages it.
void SpawnBarrierRing(const efEffect::CMagicBarrier& barrier, double startTime);
efEffect::CTwinkle* BuildTwinkle(const D3DXVECTOR3* position, float scale);
efEffect::CSmokeTest* BuildSmokeTest(const D3DXVECTOR3* position, float scale);
