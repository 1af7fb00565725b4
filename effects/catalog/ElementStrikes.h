// Element strike rows: one elemental strike at a point, or a row of five or seven that spreads outward to
// both sides along the world x axis in waves, for three strength levels.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

// One strike (level 1), five (level 2) or seven (level 3) of element 1 fire, 2 ripple, 3 wind, 4 thunder,
// 6 rock or 7 ice, `size` apart (at least 4) and shrinking outward, with the row's sounds; levels above 3
// act as 3 and below 1 as 1; any other element makes nothing.
void SpawnElementStrike(const D3DXVECTOR3& point, int32_t element, float size, int32_t level);

// The single strikes the rows are made of; everything of one starts `delay` late.
void StrikeFire(const D3DXVECTOR3& point, float size, double delay);
void StrikeRipple(const D3DXVECTOR3& point, float size, double delay);
void StrikeWind(const D3DXVECTOR3& point, float size, double delay);
void StrikeThunder(const D3DXVECTOR3& point, float size, double delay);
void StrikeCrush(const D3DXVECTOR3& point, float size, double delay);
void StrikeIce(const D3DXVECTOR3& point, float size, double delay);
