// The short bursts centred on one point: swirling wind flashes (upright or lying on the ground), the
// flickering circle, the resonance pulses that run through seven colours, and the impact blow with its waves,
// flash, streaks and small bolts.
#pragma once

#include "effects/Effect.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

namespace efEffect {

// Logic only: every 0.09 s of its clock a widening flat ring and a flattening cone band in the next colour
// of the cycle, seven in all; it ends with the seventh.
class CResonance : public CEffect {
  public:
    CResonance(const D3DXVECTOR3* position, float size);
    bool Update(double dt) override;

    D3DXVECTOR3 position;
    float size;
    int32_t colourIndex = 0;
};

} // namespace efEffect

// The resonance colours in the order the pulses show them.
extern const D3DCOLOR kResonanceColours[7];

// `count` swirl flashes 0.05 s apart, each a "wind_00" swirl growing and turning for 0.12 s, then a wider,
// fainter copy and (outer factor above 0) a white outer copy; nothing for a count of 0 or less.
void SpawnWindSwirlBurst(const D3DXVECTOR3* position, D3DCOLOR colour, float size, int32_t count,
                         float outerFactor);
// Three of the same flashes lying flat on the ground, in fixed colours.
void SpawnWindSwirlPlanes(const D3DXVECTOR3* position, float size, float outerFactor);
// A white circle flickering three times, then a softer ring flickering three times.
void SpawnCircleFlicker(const D3DXVECTOR3* position, float size);
// One blow `delay` late: two cylinder waves, two flashes, streaks, thirty small bolts and its sounds.
void SpawnImpactBurst(const D3DXVECTOR3* position, float size, double delay);
