// Elemental area attacks built at once: clusters and towers of ice crystals, fields of lightning bolts with
// their rings and thunder balls, the fire tornado, the fire-storm blast and the smoke screen.
#pragma once

#include "effects/EaseCurves.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

// Nine crystals (the centre and eight around it, `spread` apart) of size `size`, leaning out by `tilt` and
// turned about y by `turn`, with wind swirls when `wind` is above 0, glows, glitter, twinkles and sounds,
// all `delay` late. Answers 0.8, the time from the delay to the closing sounds.
double SpawnIceCrystals(const D3DXVECTOR3& centre, float size, float wind, float turn, float tilt,
                        float spread, double delay);
// Five crystal clusters stacked 4 units apart, each 0.1 s after the one below, with their swirls.
void SpawnIceTower(const D3DXVECTOR3& centre, float scale, double delay);
// Bolts, a ring and a thunder ball on every cell of a grid of spacing `spacing`: the square of side 2n - 1,
// or the diamond inside it; only the centre cell gets its ball with `centreOnly`.
void SpawnThunderField(const D3DXVECTOR3& centre, int32_t n, float scale, uint8_t blue, uint8_t diamond,
                       float ballFactor, float spacing, uint8_t centreOnly, double delay);
// The blue field of spacing 5 with its sounds; the loud one ends on a crash.
void SpawnThunderStorm(const D3DXVECTOR3& centre, int32_t n, float scale, uint8_t diamond);
void SpawnThunderStormLoud(const D3DXVECTOR3& centre, int32_t n, float scale, uint8_t diamond);
// The alpha of a thunder field's rings for its n (0 for no cells, the last entry beyond the table).
uint32_t ThunderRingAlpha(int32_t n);
// Five vortex rings shrinking onto the centre, three smoke spirals, then a molotov fire and a fire storm.
void SpawnFireTornado(const D3DXVECTOR3& centre, float scale);
// A molotov fire and a fire storm of fixed size, in blue, with their sounds.
void SpawnFireStormBlast(const D3DXVECTOR3& centre);
// A smoke ball and a wall of 600 smoke puffs on a disc facing the camera, thickening from the middle out.
void SpawnSmokeScreen(const D3DXVECTOR3& centre);
// Position track: a helix of A = (start angle, radius, rise); three half turns as it rises.
bool TrackSpiralRise(D3DXVECTOR3* out, const D3DXVECTOR3* initial, double t, double d, const TrackEase* e,
                     const D3DXVECTOR3* a, const D3DXVECTOR3* b);
