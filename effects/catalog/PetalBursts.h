// Skill effects ending in showers of cherry petals or maple leaves: the petal storm with its rotating blow,
// the rain of knife flashes over falling petals, maple showers, the maple burst and whirlwind, and the
// sparkle pairs and their circle.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

// Rings, a rotating blow, eight petal showers stacked upward and seven sounds.
void SpawnPetalStorm(const D3DXVECTOR3* point);
// 24 knife flashes around and above the point, 0.03 s apart, each with its petal shower.
void SpawnKnifeRain(const D3DXVECTOR3* point);
// Four maple showers (white and red, low and high layers), `delay` late.
void SpawnMapleShower(const D3DXVECTOR3* point, float size, double delay);
// A hit flash and a maple shower.
void SpawnMapleBurst(const D3DXVECTOR3* point, float size);
// A fire tornado, five maple showers rising one after another and a swarm of 100 leaves swinging out and
// up to 12 units above the point.
void SpawnMapleWhirl(const D3DXVECTOR3* point);
// A screen-facing glow and a turning star at the point, their colour running from `from` to `to`.
void SpawnSparklePair(const D3DXVECTOR3& point, D3DCOLOR from, D3DCOLOR to, int layer, double life,
                      float size);
// Ten blue sparkle pairs at random places on the circle of `radius` around the point.
void SpawnSparkleCircle(const D3DXVECTOR3* point, float radius, float size);
