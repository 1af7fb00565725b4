// Skill effects ending in showers of cherry petals or maple leaves: the petal storm with its rotating blow,
// the rain of knife flashes over falling petals, maple showers and the maple burst.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

// Rings, a rotating blow, eight petal showers stacked upward and seven sounds.
void SpawnPetalStorm(const D3DXVECTOR3* point);
// 24 knife flashes around and above the point, 0.03 s apart, each with its petal shower.
void SpawnKnifeRain(const D3DXVECTOR3* point);
// Four maple showers (white and red, low and high layers), `delay` late.
void SpawnMapleShower(const D3DXVECTOR3* point, float size, double delay);
// A hit flash and a maple shower.
void SpawnMapleBurst(const D3DXVECTOR3* point, float size);
