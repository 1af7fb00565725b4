// Buff and status sparkles: the enchantment that keeps sending coloured streaks up around a unit until its
// holder removes it, the streak it sends (rainbow-coloured when given no colour), the four-pointed star
// twinkle and the ring-and-concentration burst.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"

namespace efEffect {

// A streak every 0.05 s; never ends by itself. Outside the table: its holder drives and deletes it.
class CEffectEnchant : public CEffect {
  public:
    CEffectEnchant(const D3DXVECTOR3* position, D3DCOLOR colour, float scale);
    void SetPosition(const D3DXVECTOR3* position) override;
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float scale;
    D3DCOLOR colour;
};

} // namespace efEffect

// A "ball_02" streak rising and spreading from a point of the ring of radius r around the position; a colour
// whose RGB is 0 takes the next colour of the rainbow.
void SpawnEnchantStreak(const D3DXVECTOR3* position, D3DCOLOR colour, float radius, float size);
// The rainbow's next position (0 to 6), shared by every streak of the run.
int32_t EnchantRainbowIndex();
// A cross star, two crossed rays, a glow and a late white ring swelling and holding, with its sound.
void SpawnStarTwinkle(const D3DXVECTOR3* position, D3DCOLOR colour, float size);
// Six rings closing in and three concentrations in the kind's colour (1 to 6; white for any other).
void BuildConcentrateBurst(const D3DXVECTOR3* position, int32_t kind);
// The kind's colour of the burst.
D3DCOLOR ConcentrateBurstColour(int32_t kind);

// sqrt(x / 0.15) before 0.15, 1 until 0.6, then falling to 0 at 1.
float EaseSwellHold(double x);
