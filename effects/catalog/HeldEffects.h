// Effects their holder keeps for as long as it wants them: the glowing trap circle, twinkling crosses over a
// spot, the rising sparkle rings of an encounter, the barrier of growing rings and the smoke fountain. They
// are made outside the effect table, never end by themselves and emit nothing while their time group is held
// or their alpha is 0; their setters only store.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>

namespace efEffect {

// Shadows, turning rings, spreading rings and rising glows; starts as if it had run for a second.
class CCircleTrap : public CEffect {
  public:
    CCircleTrap(const D3DXVECTOR3* position, float scale);
    ~CCircleTrap() override;
    void SetPosition(const D3DXVECTOR3* p) override { position = *p; }
    void SetScale(float s) override { scale = s; }
    void SetColor(D3DCOLOR c) override { colour = c; }
    void SetAlpha(int a) override { alpha = a; }
    bool Update(double dt) override;

    CEffectResources resources;
    D3DXVECTOR3 position;
    float scale;
    D3DCOLOR colour;
    int32_t alpha = 255;
};

// A twinkling cross every 0.2 s.
class CTwinkle : public CEffect {
  public:
    CTwinkle(const D3DXVECTOR3* position, float scale);
    ~CTwinkle() override;
    void SetPosition(const D3DXVECTOR3* p) override { position = *p; }
    void SetScale(float s) override { scale = s; }
    void SetColor(D3DCOLOR c) override { colour = c; }
    void SetAlpha(int a) override { alpha = a; }
    bool Update(double dt) override;

    CEffectResources resources;
    D3DXVECTOR3 position;
    float scale;
    D3DCOLOR colour;
    int32_t alpha = 255;
};

// A smoke burst every 0.06 s.
class CSmokeTest : public CEffect {
  public:
    CSmokeTest(const D3DXVECTOR3* position, float scale);
    ~CSmokeTest() override;
    void SetPosition(const D3DXVECTOR3* p) override { position = *p; }
    void SetScale(float s) override { scale = s; }
    void SetColor(D3DCOLOR c) override { colour = c; }
    void SetAlpha(int a) override { alpha = a; }
    bool Update(double dt) override;

    CEffectResources resources;
    D3DXVECTOR3 position;
    float scale;
    D3DCOLOR colour;
    int32_t alpha = 255;
    double rate = 1.0;
};

// Four sparkle-ring emitters at falling heights; its colour is never used.
class CEncount : public CEffect {
  public:
    CEncount(const D3DXVECTOR3* position, float scale, int32_t alpha);
    void SetPosition(const D3DXVECTOR3* p) override { position = *p; }
    void SetScale(float s) override { scale = s; }
    void SetAlpha(int a) override { alpha = a; }
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float scale;
    int32_t alpha;
};

// A ring every 0.3 s.
class CMagicBarrier : public CEffect {
  public:
    CMagicBarrier(const D3DXVECTOR3* position, float scale, D3DCOLOR colour, int32_t alpha);
    void SetPosition(const D3DXVECTOR3* p) override { position = *p; }
    void SetScale(float s) override { scale = s; }
    void SetColor(D3DCOLOR c) override { colour = c; }
    void SetAlpha(int a) override { alpha = a; }
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float scale;
    D3DCOLOR colour;
    int32_t alpha;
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
