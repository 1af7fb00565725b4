// The thunder beam, a flat double spiral of light unwinding from a point with lightning crackling between
// its arms and sparks along them (drawn by itself: it takes its two ribbons out of the table), and the
// planet spark that unwinds four of them and then bursts into two thunder bombs and two fireball shells.
#pragma once

#include "effects/Effect.h"

#include <vector>

class CBillboard;
class CEffectBeam;

namespace efEffect {

// Two ribbons, one arm and its mirror through the centre, growing over one and a half turns in D seconds,
// with a glow at each head; ends once both ribbons have emptied (no sooner than 1.5 D).
class CThunderBeam : public CEffect {
  public:
    CThunderBeam(const D3DXVECTOR3* position, float startAngle, uint8_t blue, uint8_t defaultTexture,
                 double duration, float width, float radius);
    ~CThunderBeam() override;
    bool Update(double dt) override;
    bool Draw() override;

    // The arm point at progress p (negative progress continues the spiral through the centre); the mirror
    // arm with `mirror`.
    D3DXVECTOR3 ArmPoint(float p, bool mirror) const;

    CEffectBeam* trails[2] = {nullptr, nullptr};
    double duration;
    D3DXVECTOR3 position;
    float width;
    float radius;
    float startAngle;
    uint8_t blue;
    uint8_t defaultTexture;
    uint8_t stopped = 0;
};

// The spell of id 105 around its point: a beam every 0.2 s (one per update, four in all, each turned 10
// degrees further), the burst at 1.4 s, the end at 3.2 s. Outside the table: its holder drives it.
class CPlanetThunderSpark : public CEffect {
  public:
    CPlanetThunderSpark(const D3DXVECTOR3& point, double startTime, uint32_t beamsMade);
    ~CPlanetThunderSpark() override;
    bool Update(double dt) override;
    void CollectRects(std::vector<EffectRect>* rects) override;

    CBillboard* carrier = nullptr;
    D3DXVECTOR3 point;
    uint32_t beams;
};

// A ball of lightning for 0.7 s: arcs over a growing sphere, long strips outward and flickering sparks.
class CThunderBomb : public CEffect {
  public:
    CThunderBomb(const D3DXVECTOR3* centre, float size);
    bool Update(double dt) override;

    double life = 0.7;
    D3DXVECTOR3 centre;
    float size;
};

} // namespace efEffect

// One of the planet spark's yellow beams at the point, turned by `angle`.
efEffect::CThunderBeam* MakePlanetBeam(const D3DXVECTOR3& point, float angle);

// sqrt(x / 0.15) before 0.15, then 1.
float EaseSqrtFirst15(double x);
