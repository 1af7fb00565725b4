// Hit flashes in which light pulls together and breaks apart at one point: the concentrate burst (glows,
// gathering light, sparks, rings, motes and a stroke cutting across three times), its ring and heavy forms,
// the rapid series of blue bursts, and the coloured rings with a fireball explosion.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

// `strong` pairs the rings, motes and strokes, lengthens the strokes and lowers their alpha; `vertical`
// stands the strokes upright.
void SpawnConcentrateBurst(const D3DXVECTOR3* point, bool strong, float size, bool vertical);
// The burst of a request's scale (7 when the scale is 0).
void SpawnConcentrateBurstDefault(const D3DXVECTOR3* point, float scale);
// Orange glows, white gathering light and two fans of streaks before a strong burst (size 7 for a scale of
// 0).
void SpawnConcentrateRings(const D3DXVECTOR3* point, float scale);
// The rings' form whose last burst stands upright.
void SpawnConcentrateRingsUpright(const D3DXVECTOR3* point, float scale);
// The heavy burst: glows, grey discs, eight pairs of fans 0.025 s apart and an upright strong burst.
void SpawnConcentrateHeavy(const D3DXVECTOR3* point, float scale);
// One blue burst whose every part starts `delay` late.
void SpawnBlueConcentrate(const D3DXVECTOR3* point, float size, double delay);
// Eight blue bursts 0.1 s apart with their sound (and a second one when loud).
void SpawnBlueConcentrateSeries(const D3DXVECTOR3* point, float size, bool loud);
// Rings in the palette's colour (1 orange, 4 gold, 5 pink, 7 blue, any other green) around an explosion of
// that palette, all `delay` late.
void SpawnPaletteExplosion(const D3DXVECTOR3* point, int32_t palette, float size, double delay);
