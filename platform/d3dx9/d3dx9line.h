// D3DX lines: anti-aliased polylines of a given width, expanded into screen quads on the CPU (a feathered
// edge one pixel wide when anti-aliasing is on) and drawn through the device's pre-transformed vertices.
// Every strip drawn between Begin and End goes to the device as one draw.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>
#include <vector>

extern const IID IID_ID3DXLine;

struct ID3DXLine : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    // Saves the device states the line drawing changes and sets them; strips drawn until End are gathered.
    virtual HRESULT Begin() = 0;
    // A strip of `count` screen points (pixel centres at integer coordinates). Outside Begin/End it is drawn
    // at once, with its own Begin and End.
    virtual HRESULT Draw(const D3DXVECTOR2* vertices, DWORD count, D3DCOLOR color) = 0;
    // A strip of world points through `transform` (world x view x projection) and the device's viewport; the
    // width stays in pixels. Segments reaching behind the camera are left out.
    virtual HRESULT DrawTransform(const D3DXVECTOR3* vertices, DWORD count, const D3DXMATRIX* transform,
                                  D3DCOLOR color) = 0;
    virtual HRESULT SetPattern(DWORD pattern) = 0;
    virtual DWORD GetPattern() = 0;
    virtual HRESULT SetPatternScale(float scale) = 0;
    virtual float GetPatternScale() = 0;
    virtual HRESULT SetWidth(float width) = 0;
    virtual float GetWidth() = 0;
    virtual HRESULT SetAntialias(BOOL antialias) = 0;
    virtual BOOL GetAntialias() = 0;
    virtual HRESULT SetGLLines(BOOL lines) = 0;
    virtual BOOL GetGLLines() = 0;
    // Draws what was gathered and puts the saved states back.
    virtual HRESULT End() = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};
typedef ID3DXLine* LPD3DXLINE;

HRESULT D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** line);

namespace d3dxline {

// One screen vertex of the expanded strips (the device's XYZRHW | DIFFUSE layout).
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};
static_assert(sizeof(ScreenVertex) == 20, "pre-transformed coloured vertex");

// A strip point after projection: screen x, y, depth and rhw.
struct StripPoint {
    float x, y, z, rhw;
};

// Appends the triangles of one strip of `width` pixels, as vertices and a list of indices into all of `out`
// (a vertex shared by the triangles that meet there): mitred joins (a sharp turn falls back to the segment's
// own normal), butt ends; with anti-aliasing a feather from full alpha at width/2 - 0.5 to none at
// width/2 + 0.5 on both sides, and a line thinner than a pixel drawn one pixel wide at proportionally lower
// alpha. Zero-length segments are skipped.
void ExpandStrip(const StripPoint* points, size_t count, float width, bool antialias, D3DCOLOR color,
                 std::vector<ScreenVertex>* out, std::vector<uint32_t>* indices);

} // namespace d3dxline
