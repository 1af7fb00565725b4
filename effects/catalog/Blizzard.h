// The blizzard: white wind streaks and flakes blowing through a region around a point for a few seconds,
// with an optional ring opening at its base; a logic form the table runs (the large storms) and a drawing
// form the factory hands to its caller, whose undrawn carrier decides its life.
#pragma once

#include "effects/Effect.h"

#include <vector>

class CBillboard;

namespace efEffect {

class CBlizzard : public CEffect {
  public:
    CBlizzard(const D3DXVECTOR3* position, uint8_t logic, uint8_t noRing, double duration, double startTime,
              float ringSize, float spread);
    ~CBlizzard() override;
    bool Update(double dt) override;
    void CollectRects(std::vector<EffectRect>* rects) override;

    CBillboard* carrier = nullptr;
    double duration;
    D3DXVECTOR3 position;
    float ringSize;
    float spread;
};

} // namespace efEffect

// Two logic-form storms of 3 s with their ring and sounds.
void BuildBlizzard(const D3DXVECTOR3* position, float scale);
// Two pairs, the second wider, with their rings and sounds.
void BuildBlizzardWide(const D3DXVECTOR3* position, float scale);
// The wide storm without rings or sounds.
void BuildBlizzardSilent(const D3DXVECTOR3* position, float scale);
