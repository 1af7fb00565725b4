// Helpers the 2D and 3D sprite drawing share: vertex layouts, the blend states of a mode, the mip filter
// choice, mirrored source rectangles and the cell transforms.
#pragma once

#include "graphics/sprite/SpriteData.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cmath>
#include <cstdint>

class D3DTexture;

namespace spritedraw {

struct ScreenVertex { // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
struct LitVertex { // D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(ScreenVertex) == 28 && sizeof(LitVertex) == 32, "sprite vertex layouts");
constexpr DWORD kScreenFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD kLitFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// The source rectangle and anchor offsets of a cell after the sprite's mirroring.
struct MirroredCell {
    float sL, sR, sT, sB; // texels; swapped when mirrored
    float w, h;           // unmirrored width and height
    float ox, oy;
};
MirroredCell Mirror(const SpriteCell& cell, uint32_t flags);

void SetBlendStates(IDirect3DDevice9* device, int mode);
// The mip filter for a minification filter and the sprite's flags.
DWORD MipFilter(DWORD minFilter, uint32_t flags);
// The cell's angles (and, when asked, its scale) about the centre, with the mirror rules.
D3DXMATRIX CellAngles(const SpriteCell& cell, uint32_t flags, float cx, float cy, bool withScale);
D3DXMATRIX RotationAbout(float rotation, float px, float py);
D3DTexture* CellTexture(const SpriteData* data, const SpriteCell& cell);
void SetCellTexture(IDirect3DDevice9* device, D3DTexture* texture);
// A screen coordinate cut towards zero, held inside the range of LONG (NaN gives 0).
inline LONG ScreenLong(float v) {
    if (!(v > -2147483648.0f))
        return v != v ? 0 : (LONG)0x80000000;
    return v < 2147483647.0f ? (LONG)v : (LONG)0x7FFFFFFF;
}

} // namespace spritedraw
