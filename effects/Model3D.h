// Procedural effect meshes: a grid of rings and segments in a default-pool vertex and index buffer pair
// (sphere bands, cones and cylinders), its colour gradients, the burst into flying triangles, and the
// rotation helpers that turn one direction onto another.
#pragma once

#include "effects/EaseCurves.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

// One mesh vertex: FVF 0x142 (position, colour, one texture coordinate pair), 24 bytes.
struct SModelVertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};
static_assert(sizeof(SModelVertex) == 24, "mesh vertex layout");
constexpr DWORD kModelFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1; // 0x142
// 16-bit indices reach this many vertices.
constexpr uint32_t kModelMaxVertices = 65536;

// A Direct3D buffer with its element count, format word (FVF or index format) and element size.
template <class B> class CBuffer {
  public:
    CBuffer(uint32_t formatIn, uint32_t elementSizeIn) : format(formatIn), elementSize(elementSizeIn) {}
    virtual ~CBuffer() {
        if (buffer)
            buffer->Release();
    }
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;

    // A new Direct3D buffer for `count` elements, null on failure.
    virtual B* Create(uint32_t count) = 0;
    void Release() {
        if (buffer)
            buffer->Release();
        buffer = nullptr;
        count = 0;
    }

    B* buffer = nullptr;
    uint32_t count = 0;
    uint32_t format;
    uint32_t elementSize;
};

class CBasicVertexBuffer : public CBuffer<IDirect3DVertexBuffer9> {
  public:
    CBasicVertexBuffer(uint32_t fvf, uint32_t stride) : CBuffer(fvf, stride) {}
    IDirect3DVertexBuffer9* Create(uint32_t count) override;
};

class CBasicIndexBuffer : public CBuffer<IDirect3DIndexBuffer9> {
  public:
    CBasicIndexBuffer(uint32_t indexFormat, uint32_t size) : CBuffer(indexFormat, size) {}
    IDirect3DIndexBuffer9* Create(uint32_t count) override;
};

// The buffers of one mesh: triangle lists of 24-byte vertices and 16-bit indices.
struct SMeshBuffers {
    int32_t primitiveType = D3DPT_TRIANGLELIST;
    CBasicVertexBuffer vertices{kModelFVF, sizeof(SModelVertex)};
    CBasicIndexBuffer indices{D3DFMT_INDEX16, 2};

    // New counts; the leading data is carried over. False (that buffer and its count unchanged) when a buffer
    // cannot be made or locked, or when more vertices are asked for than 16-bit indices reach.
    bool Resize(uint32_t vertexCount, uint32_t indexCount);
    // One indexed draw of `primitiveCount` triangles from the start; false at the first failing call. With
    // `formatMayStand` (a model of a run right after another), a vertex format the last mesh drawn set, which
    // still stands, is not set again.
    bool Draw(uint32_t primitiveCount, bool formatMayStand = false);
};

class C3DModel {
  public:
    C3DModel() = default;
    virtual ~C3DModel();
    C3DModel(const C3DModel&) = delete;
    C3DModel& operator=(const C3DModel&) = delete;

    // A new mesh block of (segments + 1) x (rings + 1) vertices, left unfilled, and its indices: two
    // triangles per quad.
    bool Create(uint32_t segments, uint32_t rings);
    // A band of the unit sphere from `startAngle` (0 = top pole) to `endAngle` (pi = bottom pole).
    bool CreateSphere(uint32_t segments, uint32_t rings, float startAngle, float endAngle);
    // A truncated cone of height 1 from y = 1 (top radius) to y = 0; equal radii give a cylinder.
    bool CreateCone(uint32_t segments, float topRadius, float bottomRadius);
    // Row colours from top to bottom along the curve (null: linear); the model's colour becomes the top.
    bool SetColorGradient(float topR, float topG, float topB, float topA, float bottomR, float bottomG,
                          float bottomB, float bottomA, EaseFunc curve);
    // Row alphas from top to bottom along the curve; other colour bytes and the model's colour kept.
    bool SetAlphaGradient(int topAlpha, int bottomAlpha, EaseFunc curve);
    // One colour into every vertex and the model's colour.
    bool SetUniformColor(D3DCOLOR color);
    // One alpha (clamped to 0..255) into every vertex and the model's colour.
    bool SetUniformAlpha(int alpha);
    // Every triangle becomes a CTriangle of `layer` flying away from the mesh centre and fading out; the
    // mesh itself stays as it is.
    bool Shatter(const WCHAR* textureName, int layer, const D3DXMATRIX* positionTransform,
                 const D3DXMATRIX* textureTransform, float speed, double life);
    // The mesh with lighting off, or for a mesh with normals with the lighting an open state run found.
    bool Draw();
    // Whether Draw leaves the lighting to the scene (a mesh with normals).
    bool LitByScene() const;
    // The mesh alone, where the lighting already stands as Draw would set it (`formatMayStand` as for
    // SMeshBuffers::Draw).
    bool DrawMesh(bool formatMayStand = false);

    SMeshBuffers* mesh = nullptr;
    uint32_t segments = 0;
    uint32_t rings = 0;
    D3DCOLOR color = 0xFFFFFFFF;

  private:
    // The whole vertex buffer locked, or null.
    SModelVertex* LockVertices();
    void UnlockVertices();
};

// The axis and angle that turn unit vector a onto unit vector b; for (anti)parallel vectors an axis across a
// and angle 0 (pi). The axis is not normalized.
D3DXVECTOR3* MatrixRotationAxisBetween(D3DXVECTOR3* axis, float* angle, const D3DXVECTOR3* a,
                                       const D3DXVECTOR3* b);
// Turns `from` onto `to`, then the carried `reference` onto `referenceTarget`.
D3DXMATRIX* MatrixRotationAlign(D3DXMATRIX* out, const D3DXVECTOR3* from, const D3DXVECTOR3* reference,
                                const D3DXVECTOR3* to, const D3DXVECTOR3* referenceTarget);
