// Arrows: an arrow model (or, blue, only a glowing head) flying a smooth curve through a middle point to its
// target with a ribbon trail and its glows, streaks, cones and sparks along the way and a hit of one of three
// strengths at the target; the charged and hit shots that fire it, and the lit spark burst of its hit.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

class CBillboard;
class CEffectBeam;
class CEffectModel;
class D3DObject;

namespace efEffect {

// Flies from start to target in D; mode 0 plays the hit of its level on arrival, modes 1 to 3 (charged) throw
// glows and sparks from the head. Ends at D + 0.2 s, or sooner once its trail has run out.
class alignas(16) CArrow : public CEffect {
  public:
    CArrow(const D3DXVECTOR3* start, const D3DXVECTOR3* middle, const D3DXVECTOR3* target, float size,
           float beamWidth, float sparkSize, int32_t mode, int32_t hitLevel, uint8_t blue, double flightTime);
    ~CArrow() override;
    bool Update(double dt) override;
    bool Draw() override;

    // The point of the path at u (0..1) and the direction of travel there.
    D3DXVECTOR3 PathPoint(float u) const;
    D3DXVECTOR3 PathDirection(float u) const;

    D3DObject* model = nullptr;
    double flightTime;
    D3DXVECTOR3 start, middle, target;
    float size;
    float beamWidth;
    float sparkSize;
    uint8_t blue;
    int32_t mode;
    int32_t hitLevel;
    CEffectBeam* trail = nullptr;
    CBillboard* headGlow = nullptr;
    D3DXMATRIX world;
    uint8_t arrived = 0;
    uint8_t leaves = 0;

  private:
    void Arrive();
};

} // namespace efEffect

// A flying model and its glow: the model unlit at `world`, then the glow (when there is one) at the model's
// origin over everything.
void DrawFlyingModel(D3DObject* model, const D3DXMATRIX& world, CBillboard* glow);
// A streak thrown from a ring of `radius` round the point backwards against the direction of travel.
void SpawnArrowStreak(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, const D3DXVECTOR4& colour,
                      float radius, float size);
// A cone along the direction of travel widening and stretching; null when its mesh cannot be built.
CEffectModel* SpawnArrowCone(const D3DXVECTOR3& position, const D3DXVECTOR3& direction,
                             const D3DXVECTOR4& colour, float size);
// 24 "ball_03" sparks thrown upwards in the colour and a short light.
void SpawnLitColorSparkBurst(const D3DXVECTOR3& position, D3DCOLOR colour, float size);

// Charged shots (levels 1 to 3): a straight arrow with muzzle flashes and rings.
efEffect::CArrow* BuildChargedArrow(int level, const D3DXVECTOR3& start, const D3DXVECTOR3& target,
                                    float size, uint8_t blue, double flightTime);
// Hit shots (levels 1 to 3): an arrow arcing `arcHeight` above the middle that plays the hit of its level.
efEffect::CArrow* BuildArrowHit(int level, const D3DXVECTOR3& start, const D3DXVECTOR3& target,
                                float arcHeight, float size, double flightTime);
