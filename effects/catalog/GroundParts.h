// The parts the ground markers and glyph emitters are built from: a flat quad lying on the floor, a streak
// rising from a ring around a point and a glow rising from a disc, each handed to its layer's manager.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

class CBillboard;
class CPrimitive;

namespace groundparts {

// The colour's RGB with a new alpha byte (an alpha outside 0..255 keeps its low byte).
constexpr D3DCOLOR Recolour(D3DCOLOR colour, int32_t alpha) {
    return (colour & 0x00FFFFFFu) | ((uint32_t)alpha & 0xFFu) << 24;
}

// A flat quad (facing axis +y, no flags) of half extents w x h on the layer, depth-tested, with the alpha
// envelope (p1, p2); null when the manager refuses it.
CPrimitive* SpawnFlat(const WCHAR* texture, const D3DXVECTOR3& position, float w, float h, D3DCOLOR colour,
                      int layer, double life, double p1, double p2, float rotation = 0);

// A streak standing along its own path and turned to the camera about it: w = (0.2 + 0.2 r) s, from a point
// (0.9 + 0.1 r') 0.9 s out from the centre at a random angle to 1.125 times as far out and
// (1.8 + 0.9 r'') s / 2 higher; half extents 0.1 w x 2 w, fade (0.2, 0.8).
CPrimitive* SpawnRisingStreak(const WCHAR* texture, const D3DXVECTOR3& centre, float s, D3DCOLOR colour,
                              int layer, double life);
// A screen-facing glow of w x 2 w (w = (0.2 + 0.2 r) s) starting on a disc of radius s around the centre and
// rising (2 + 0.5 r'') s, fade (0.1, 0.7).
CBillboard* SpawnRisingGlow(const WCHAR* texture, const D3DXVECTOR3& centre, float s, D3DCOLOR colour,
                            int layer, double life);

} // namespace groundparts
