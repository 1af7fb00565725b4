// Sword techniques: a pillar of light with rising flame streaks and widening funnels, a double spiral of
// smoke sparks under a spinning slash, and a spinning slash with thirty lightning bolts.
#pragma once

#include "effects/Effect.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

namespace efEffect {

// A funnel every 0.1 s (six in all) and flame streaks every 0.01 s until the sixth funnel.
class CSwordSkill04 : public CEffect {
  public:
    CSwordSkill04(const D3DXVECTOR3* position, float scale);
    bool Update(double dt) override;

    double life = 1.0;
    D3DXVECTOR3 position;
    float scale;
    uint32_t funnelsMade = 0;
};

// Two opposite smoke sparks every 0.005 s tracing a double spiral of two turns over one second.
class CSwordSkill05 : public CEffect {
  public:
    CSwordSkill05(const D3DXVECTOR3* position, float scale);
    bool Update(double dt) override;

    double life = 1.0;
    D3DXVECTOR3 position;
    float scale;
    float sparkSize;
    float turns = 2.0f;
    uint32_t sparksMade = 0;
};

} // namespace efEffect

// The two rings, the pillar effect and its sounds.
efEffect::CSwordSkill04* CreateSwordSkill04(const D3DXVECTOR3& position, float s);
efEffect::CSwordSkill05* CreateSwordSkill05(const D3DXVECTOR3& position, float s);
void CreateLightningSword(const D3DXVECTOR3& position, float s);
