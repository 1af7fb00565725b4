// Horizontal lightning: the volt that shoots three running bolts along a yaw over a length, with the fan of
// short bolts and the flash its builder adds, and the railgun's long scrolling beam with its muzzle puffs
// and the rounds of bolts spraying forward from the muzzle.
#pragma once

#include "effects/Effect.h"

#include <vector>

class CBillboard;
struct SEffectRequest;

namespace efEffect {

// Lives length x 0.02 s (its undrawn carrier's duration). Outside the table unless `registerIt`.
class CLightningVolt : public CEffect {
  public:
    CLightningVolt(const D3DXVECTOR3* position, float scale, uint8_t registerIt, double startTime, float yaw,
                   float length);
    ~CLightningVolt() override;
    bool Update(double dt) override;
    void CollectRects(std::vector<EffectRect>* rects) override;

    CBillboard* carrier = nullptr;
    uint8_t registered;
};

// A 150-unit beam to the left (facing below 0) or right whose width flashes open, holds and closes over D,
// puffing rings and cones at the muzzle every 0.05 s until 0.9 D.
class CRailgun : public CEffect {
  public:
    CRailgun(const D3DXVECTOR3* position, float width, uint8_t blue, double duration, float facing,
             float length);
    ~CRailgun() override;
    bool Update(double dt) override;
    void CollectRects(std::vector<EffectRect>* rects) override;

    CBillboard* carrier = nullptr;
    double duration;
    D3DXVECTOR3 position;
    float facing;
    float length;
    float width;
    uint8_t blue;
};

} // namespace efEffect

// The flash, eight fanned bolts toward the request's yaw and the volt of the request's length (its second
// word); the volt is returned.
efEffect::CLightningVolt* BuildLightningVolt(const SEffectRequest& request, uint8_t registerIt);
// The sounds, two flashes, rounds of bolts 0.2 s apart (at most 64) and the railgun of the request's duration
// (its second word; its third word not 0 makes it blue); the railgun is returned.
efEffect::CRailgun* BuildRailgun(const SEffectRequest& request);

// 2x until 0.5, then 1, falling from 0.85 to 0 at 1.
float EaseRiseHoldFall(double x);
// Up by 0.05, then 1, falling from 0.9 to 0 at 1.
float EaseFlashHoldFall(double x);
