// Two skills that open a pillar of light 40 units high over the target (a scrolling beam, three growing glows
// and four lightning strips down its sides) and spread cones at its foot: Yayoi's skill 7, orange or blue,
// with ground rings, ending after nine cones; Houmeizan with bolts and flickering sparks flying out in the
// screen plane, ending after twenty of them.
#pragma once

#include "effects/Effect.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

namespace efEffect {

// A cone every 0.1 s, the ninth ends it; its pillar pieces live 1.3 s after the delay.
class CYayoiSkill7 : public CEffect {
  public:
    CYayoiSkill7(const D3DXVECTOR3* position, uint8_t blue, double delay, float size);
    bool Update(double dt) override;

    double duration = 1.3;
    D3DXVECTOR3 position;
    float size;
    uint8_t blue;
    int32_t cones = 0;
    uint8_t depthTest = 0;
};

// A cone and a ring every 0.08 s, and every 0.02 s two bolts and six sparks out in the screen plane; the
// twentieth of those ends it.
class CHoumeizan : public CEffect {
  public:
    CHoumeizan(const D3DXVECTOR3* position, float size);
    bool Update(double dt) override;

    double duration = 1.0;
    D3DXVECTOR3 position;
    float size;
    int32_t sparks = 0;
};

} // namespace efEffect

// x / 0.05 below 0.05, (1 - x) / 0.3 above 0.7, 1 between: a pillar that flashes open and closes early.
float EaseFlashHoldEarlyFall(double x);
