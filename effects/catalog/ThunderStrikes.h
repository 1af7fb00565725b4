// Thunder from the sky: the storm that drops 35 bolts onto a 6 x 6 field of cells around a point, one every
// 0.01 s, and the single strike on a point, optionally announced by a glow on the ground; with the ground
// glow and the lone thunder ball they use.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"

#include <vector>

class CBillboard;

namespace efEffect {

// Marks each cell once (the centre cell is taken from the start); ends when all 36 are taken.
class CThunder : public CEffect {
  public:
    CThunder(const D3DXVECTOR3* position, float boltScale, float glowScale, float height);
    bool Update(double dt) override;

    static constexpr int kCells = 36;
    D3DXVECTOR3 position;
    float boltScale, glowScale;
    uint32_t cells[kCells] = {};
    uint32_t taken = 1;
    uint8_t blue = 1;
    float height;
};

// Strips, glow and thunder ball made at once, all waiting `delay`; its undrawn carrier lives 1 s after it.
class CThunderVolt : public CEffect {
  public:
    CThunderVolt(const D3DXVECTOR3* position, uint8_t blue, double delay, double startTime, float size);
    ~CThunderVolt() override;
    bool Update(double dt) override;
    void CollectRects(std::vector<EffectRect>* rects) override;

    CBillboard* carrier = nullptr;
    D3DXVECTOR3 position;
    float size;
    uint8_t blue;
    double delay;
};

} // namespace efEffect

// A "circle_11" glow growing to `size` on layer 5, drawn over everything; false when it was not added.
bool SpawnStrikeGlow(const D3DXVECTOR3* position, float duration, float size, D3DCOLOR colour);
// A thunder ball of half a second after its sound.
void BuildThunderBall(const D3DXVECTOR3* position, float scale);
