// The rotating attack (two translucent cones spinning in opposite senses round the target while hit streaks
// burst from it and a rotating hit plays) and the sword skill (three blade flashes in front of the target, a
// spray of rising streaks and, when asked for, three lightning arcs over the blade).
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>

class CEffectModel;

namespace efEffect {

// Hit streaks every 0.1 s until D - 0.3 s, when it ends; its cones spin on until D.
class CRotateAttack : public CEffect {
  public:
    CRotateAttack(const D3DXVECTOR3* position, D3DCOLOR streakColour, D3DCOLOR coneColour, D3DCOLOR hitColour,
                  double duration, float size, float hitSize);
    bool Update(double dt) override;

    double duration;
    D3DXVECTOR3 position;
    float size;
    D3DCOLOR streakColour;
};

// Three blade flashes 0.1 s apart, streaks every 0.02 s from 0.1 s, the arcs at 0.1 s; ends at 0.6 s.
class CSwordSkill : public CEffect {
  public:
    CSwordSkill(const D3DXVECTOR3* position, float yaw, uint8_t arcs, float size, float height);
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float size;
    float height;
    float yaw;
    uint8_t arcs;
    int32_t blades = 0;
};

} // namespace efEffect

// A funnel of the colour held at (w, h, w) turning by `spin` over its duration, both faces drawn; a model
// whose mesh cannot be built comes back bare.
CEffectModel* SpawnSpinningCone(const D3DXVECTOR3& position, D3DCOLOR colour, float width, float height,
                                float spin, double duration);
void BuildRotateAttack(const D3DXVECTOR3& position, float size);
void BuildRotateAttackDouble(const D3DXVECTOR3& position, float size);
