// The crush (a rock model rising out of the ground between a ring and three flame cones, two showers of
// glowing sparks, the model's own break animation and its fade) and the critical hit (two bursts of
// camera-facing star quads, glows and sparks 0.14 s apart), with the coloured spark burst they share.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

class D3DObject;

namespace efEffect {

// Draws its model itself on layer 0: rises until 0.15 s, bursts at 0.15 and 0.95 s, plays the model's
// animation from the second burst, fades from 1.95 s and lets the model go at 2.45 s. Ends at the update
// after that, or at once when no model was loaded.
class CCrush : public CEffect {
  public:
    CCrush(const D3DXVECTOR3* position, const D3DXVECTOR3* size);
    ~CCrush() override;
    bool Update(double dt) override;
    bool Draw() override;

    double modelTimer = 0;
    double riseTime = 0.15;
    D3DXVECTOR3 position;
    D3DXVECTOR3 size;
    float spin;
    float sinkDepth;
    uint8_t firstBurst = 0, secondBurst = 0;
    int32_t soundFlag = 1;
    D3DObject* model = nullptr; // one reference, or null
    // The model timer as the last draw passed it on, and whether the animation set was chosen.
    double drawnTimer = 0;
    uint8_t animationChosen = 0;

  private:
    void SparkShower(int count, bool offset, float lift) const;
};

// Bursts in the update that passes 0.01 s and in the one that passes 0.15 s; ends with the second, or once
// its time has passed 0.15 s.
class CCriticalHit : public CEffect {
  public:
    CCriticalHit(const D3DXVECTOR3* position, D3DCOLOR starColour, D3DCOLOR glowColour, float size);
    ~CCriticalHit() override;
    bool Update(double dt) override;

    CEffectResources resources;
    D3DXVECTOR3 position;
    float size;
    D3DCOLOR starColour;
    D3DCOLOR glowColour;
    int32_t bursts = 0;

  private:
    void Burst();
};

} // namespace efEffect

// The three "recite_0" glows of a critical-hit burst.
void SpawnCriticalFlash(const efEffect::CCriticalHit& hit);
// 24 "ball_03" sparks in the colour flying out to about 1.5 radius.
void SpawnColorSparkBurst(const D3DXVECTOR3& position, D3DCOLOR rgb, float radius);
