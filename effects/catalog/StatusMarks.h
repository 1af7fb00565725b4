// Status marks (falling smoke, then rising bubbles over a unit), the spinning magic square under a caster,
// the skill aura (streaks rising from a ring and widening cones), and the builders of the status-mark ids.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "platform/d3d9/d3d9.h"

namespace efEffect {

// Smoke bursts falling onto the unit for 0.7 s, then bubbles rising from it until 1.2 s.
class CBatStatus : public CEffect {
  public:
    CBatStatus(const D3DXVECTOR3& position, D3DCOLOR smokeColour, D3DCOLOR bubbleColour, int bubbleLayer);
    bool Update(double dt) override;

    CEffectResources resources;
    D3DXVECTOR3 position;
    D3DCOLOR smokeColour, bubbleColour;
    int32_t bubbleLayer;
};

// A flat "s_ring0" ring laid every 0.1 s, turning at the spin rate; ends at its duration unless SetAlpha
// with a value other than 0 keeps it running (SetAlpha (0) lets it end again).
class CMagicSquare : public CEffect {
  public:
    CMagicSquare(const D3DXVECTOR3& position, D3DCOLOR colour, float spinRate, uint32_t unused,
                 double duration, float size);
    bool Update(double dt) override;
    void SetPosition(const D3DXVECTOR3* p) override { position = *p; }
    void SetAlpha(int alpha) override { finite = alpha == 0; }

    uint8_t finite = 1;
    double duration;
    D3DXVECTOR3 position;
    float size;
    D3DCOLOR colour;
    float spinRate;
};

// Streaks rising from a ring and four widening cone waves; ends with its fourth wave, or at the next update
// after SetAlpha (0).
class CSkill : public CEffect {
  public:
    CSkill(const D3DXVECTOR3& position, D3DCOLOR colour, uint32_t unused, double speed, float size,
           float coneHeight);
    bool Update(double dt) override;
    void SetPosition(const D3DXVECTOR3* p) override { position = *p; }
    void SetAlpha(int alpha) override { stop = alpha == 0; }

    uint8_t stop = 0;
    CEffectResources resources;
    D3DXVECTOR3 position;
    float size, coneHeight;
    int32_t waves = 0;
    D3DCOLOR colour;
    double speed;
};

} // namespace efEffect

// A smoke column over the unit (when the height is above 0) and its status mark.
void BuildBatStatus(const D3DXVECTOR3& position, D3DCOLOR smokeColour, float height, float size,
                    D3DCOLOR bubbleColour, int bubbleLayer);
// Three waves of rising glows in the bubble colour, then the status mark.
void BuildStatusMark(const D3DXVECTOR3& position, D3DCOLOR smokeColour, float height, float size,
                     D3DCOLOR bubbleColour, int bubbleLayer);
// Black and white glows and the marks of five ailments at once, with a black smoke column.
void BuildMixedStatusMark(const D3DXVECTOR3& position, float size);
