// Healing sparkles a holder can keep, move and stop: the heal's double spiral rising around a unit, with its
// burst and rounds of cross twinkles, and the short shower of falling cross sparkles; and the position setter
// the catalog's holdable classes share.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectResources.h"
#include "platform/d3d9/d3d9.h"

// The SetPosition of the classes whose first own field is their position: a plain copy.
void SetPositionCopy(D3DXVECTOR3* field, const D3DXVECTOR3* position);

namespace efEffect {

// Phase 0: two spiralling sparkles every 0.02 s for 0.7 s; with the cross style a burst, then phase 1: a
// round of two twinkles every 0.05 s until `rounds` are done. SetAlpha(0) stops it at its next update.
class CHeal : public CEffect {
  public:
    CHeal(const D3DXVECTOR3* position, D3DCOLOR colour, uint32_t unused, int32_t rounds, uint8_t crossStyle,
          float heightFactor, float scale);
    void SetPosition(const D3DXVECTOR3* position) override;
    void SetAlpha(int alpha) override;
    bool Update(double dt) override;

    CEffectResources resources;
    int32_t phase = 0;
    D3DXVECTOR3 position;
    float heightFactor;
    float scale;
    D3DCOLOR colour, clearColour;
    int32_t alpha;
    int32_t rounds;
    int32_t roundsDone = 0;
    uint8_t crossStyle;
    uint8_t stop = 0;
};

// A sparkle every 0.01 s falling around the unit for 0.4 s and two twinkle rounds at 0.1 and 0.2 s. Outside
// the table: its holder drives and deletes it.
class CSimpleHeal : public CEffect {
  public:
    CSimpleHeal(const D3DXVECTOR3* position, float scale);
    void SetPosition(const D3DXVECTOR3* position) override;
    void SetAlpha(int alpha) override;
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float scale;
    D3DCOLOR clearColour = 0x005050F0;
    int32_t alpha = 200;
    int32_t rounds = 2;
    int32_t roundsDone = 0;
    uint8_t stop = 0;
};

} // namespace efEffect

// One round of the heals' twinkles: two cross twinkles around the point 2.5 f above the position.
void SpawnHealTwinkles(const D3DXVECTOR3& position, float heightFactor, D3DCOLOR rgb, float scale);
