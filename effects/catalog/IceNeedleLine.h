// The ice needle line (pairs of ice shards growing step by step along a direction on the ground, each pair
// glowing, swirling and shattering) and the third thrust hit (cones, shock rings and spikes along the thrust
// in a red or a blue palette) with the builders that add rings, sparks, a volt and sounds.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"

#include <cstdint>

namespace efEffect {

// One pair of shards every 0.05 s until the step total; ends 0.5 s after the last step.
class CIceNeedle2 : public CEffect {
  public:
    CIceNeedle2(const D3DXVECTOR3* position, const D3DXVECTOR3* direction, int32_t stepTotal, float size);
    ~CIceNeedle2() override;
    bool Update(double dt) override;

    double shardLife = 0.5;
    double stepInterval = 0.05;
    CEffectResources resources;
    D3DXVECTOR3 position;
    D3DXVECTOR3 direction;
    float size;
    int32_t steps = 0;
    int32_t stepTotal;
};

// Opening cones at 0.005 s, a shock ring every 0.045 s, four spikes 0.035 s apart; ends at 0.35 s, or at once
// when a mesh cannot be built.
class CHitThrust3 : public CEffect {
  public:
    CHitThrust3(const D3DXVECTOR3* position, const D3DXVECTOR3* direction, uint8_t blue, float size);
    ~CHitThrust3() override;
    bool Update(double dt) override;

    CEffectResources resources;
    D3DXVECTOR3 position;
    D3DXVECTOR3 direction;
    float size;
    int32_t rings = 0;
    uint8_t blue;
};

} // namespace efEffect

// A red thrust hit of half the size along the direction, starting after the delay, and its sounds.
void BuildHitThrust3(const D3DXVECTOR3* position, float size, double delay, D3DXVECTOR3 direction);
// The same along the yaw, at once.
void BuildHitThrust3Yaw(const D3DXVECTOR3* position, float size, float yaw);
// Rings across the thrust, white sparks, a blue thrust hit and its sounds.
void BuildHitThrust3Burst(const D3DXVECTOR3* position, float size, D3DXVECTOR3 direction);
void BuildHitThrust3BurstYaw(const D3DXVECTOR3* position, float size, float yaw);
// A lightning volt along the yaw, then the burst.
void BuildHitThrust3Volt(const D3DXVECTOR3* position, float size, float yaw);
