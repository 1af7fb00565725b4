// Clouds of a bad status over a unit: the poison cloud that puffs smoke and then bubbles, glows rising from
// the ground, a carpet of bubbles under lingering smoke and a twister of orbiting wind rings, with the
// builders of the poison ids.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>

namespace efEffect {

// Smoke bursts every 0.04 s until 0.6 s, then a bubble every 0.04 s until 1.2 s.
class CBatPoison : public CEffect {
  public:
    CBatPoison(float size, float height, const D3DXVECTOR3* position, D3DCOLOR smokeColor,
               D3DCOLOR bubbleColor, int32_t layer);
    ~CBatPoison() override;
    bool Update(double dt) override;

    CEffectResources resources;
    D3DXVECTOR3 position;
    float size;
    float height;
    D3DCOLOR smokeColor;
    D3DCOLOR bubbleColor;
    int32_t layer;
};

} // namespace efEffect

// One burst of three smoke puffs thrown around and above the point, drifting back down (the smoke of the
// poison cloud and of the failed item).
void SpawnStatusSmokeBurst(const D3DXVECTOR3& point, float size, float height, D3DCOLOR colour);
// A green poison cloud with its sounds.
efEffect::CBatPoison* CreateGreenPoison(const D3DXVECTOR3& point, float size);
// Thirty glows rising from a disc, their colour growing from 60 % of the alpha to the full colour.
void SpawnRisingGlows(const D3DXVECTOR3* point, D3DCOLOR colour, float size, int32_t layer, double delay);
// `count` bubbles rising from an evenly dense carpet (none for a count of 0 or less), a smoke puff pair and
// four lingering smoke effects.
void SpawnBubbleCloud(const D3DXVECTOR3& point, D3DCOLOR colour, float size, int32_t count);
// 120 wind rings orbiting up and down a twister of the height, and its three sounds, after the delay.
void SpawnWindTwister(const D3DXVECTOR3& point, float size, float height, double delay);
// One flat wind ring orbiting the point at the radius from the angle, four turns a second.
void SpawnTwisterRing(float radius, float angle, double life, double delay, const D3DXVECTOR3& point,
                      float startSize, float endSize);
void CreatePoisonGlow(const D3DXVECTOR3& point, float size);
void CreatePoisonCloud(const D3DXVECTOR3& point, float size);
void CreatePoisonSlash(const D3DXVECTOR3& point, float size);
void CreateBubblePoison(const D3DXVECTOR3& point, float size);
