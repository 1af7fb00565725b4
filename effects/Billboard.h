// Billboards: the animated quads (and triangles) most effects are made of. A billboard carries a parameter
// block, seven tracks that animate it over its duration and a texture; its layer's vertex manager advances,
// batches and deletes it, or its owner keeps it and draws it alone. Screen billboards are projected on the
// processor with the captured effect view; CPrimitive quads stay in world space.
#pragma once

#include "app/TextureRef.h"
#include "effects/EaseCurves.h"
#include "effects/PiecePool.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>

// The block every billboard is made from.
struct SBillboardParam {
    D3DXVECTOR3 position{}; // world centre (screen pixels for an unprojected C2DPlane)
    D3DXVECTOR2 size{};     // half extents w, h
    D3DXVECTOR2 anchor{};   // -1..1 per axis, 0 centred
    float rotation = 0;     // radians about the centre
    D3DCOLOR color = 0;     // its alpha byte is the start alpha
    D3DXVECTOR4 uv{};       // texture rectangle u0, v0, u1, v1

    SBillboardParam() = default;
    // Anchor 0, 0.
    SBillboardParam(float rotationIn, const D3DXVECTOR3& positionIn, const D3DXVECTOR2& sizeIn,
                    D3DCOLOR colorIn, const D3DXVECTOR4& uvIn)
        : position(positionIn), size(sizeIn), rotation(rotationIn), color(colorIn), uv(uvIn) {}
};

// Billboard flags.
constexpr uint32_t BILLBOARD_IN_MANAGER = 1;
constexpr uint32_t BILLBOARD_UPDATED = 2;
constexpr uint32_t BILLBOARD_KEEP = 4;

// Run-on bits: the tracks that may keep a billboard alive past its duration.
constexpr uint32_t RUNON_POSITION = 2;
constexpr uint32_t RUNON_SIZE = 4;
constexpr uint32_t RUNON_ANCHOR = 8;
constexpr uint32_t RUNON_ROTATION = 16;
constexpr uint32_t RUNON_COLOR = 32;
constexpr uint32_t RUNON_ALPHA = 64;
constexpr uint32_t RUNON_RECT = 128;

// Vertex formats of the two billboard kinds.
constexpr DWORD kScreenBillboardFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1; // 452
constexpr DWORD kWorldBillboardFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;     // 450

struct SScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float u, v;
};
struct SWorldVertex {
    float x, y, z;
    D3DCOLOR diffuse, specular;
    float u, v;
};
static_assert(sizeof(SScreenVertex) == 32 && sizeof(SWorldVertex) == 28, "billboard vertex layouts");

class CBillboard {
  public:
    CBillboard(double duration, const SBillboardParam* param, int layer);
    // Copies every field; the copy holds its own texture reference.
    CBillboard(const CBillboard& other) = default;
    CBillboard& operator=(const CBillboard& other) = default;
    virtual ~CBillboard();
    // Pieces of every kind come and go by the thousand: their blocks are kept for the next ones.
    static void* operator new(std::size_t size) { return AllocatePiece(size); }
    static void operator delete(void* block, std::size_t size) noexcept { ReleasePiece(block, size); }

    // Advances the tracks for the time already moved on by the owner; false when finished.
    virtual bool Update(double dt);
    // Writes and draws the vertices alone; false when nothing was written.
    virtual bool DrawSingle();
    // 4 vertices, or 0 when culled (behind the camera).
    virtual int WriteVertices(void* buffer);
    virtual DWORD GetFVF() const { return kScreenBillboardFVF; }
    virtual UINT GetStride() const { return sizeof(SScreenVertex); }
    // left, top, right, bottom around the current position.
    virtual void GetScreenRect(float out[4]) const;

    int32_t slot = -1;
    int32_t layer;
    SBillboardParam initial;
    double duration;
    float startAlpha;
    uint32_t flags = 0;
    int32_t timeGroup;
    int32_t drawMask = 1;
    double time = 0;
    double speed = 1.0;
    TextureRef texture;
    uint8_t depthTest = 1;
    SBillboardParam current;
    STrack<D3DXVECTOR3> positionTrack;
    STrack<D3DXVECTOR2> sizeTrack;
    STrack<D3DXVECTOR2> anchorTrack;
    STrack<float> rotationTrack;
    STrack<D3DXVECTOR4> colorTrack; // red, green, blue, alpha in 0..1
    STrack<float> alphaTrack;
    STrack<D3DXVECTOR4> rectTrack;
    uint32_t runOnBits = 0;

  protected:
    // Runs the tracks (all of them, or only those whose run-on bit is in `only`); returns the run-on results.
    uint32_t RunTracks(uint32_t only, bool all);
    // The current rectangle scaled to the part of the texture the picture fills.
    D3DXVECTOR4 TextureRect() const;
    D3DCOLOR LayerColor(D3DCOLOR color) const;
};

// The sheet of a sprite billboard: which cell of a grid shows at each moment.
struct SSpriteSheet {
    int32_t mode = 0; // 0 frame 0 after one period, 1 loop, 2 hold the last frame
    double period = 1.0;
    float cellWidth = 1, cellHeight = 1; // in units of the billboard's texture rectangle
    uint32_t columns = 1, rows = 1;
    int32_t frameCount = 1;
    int32_t firstFrame = 0;
    EaseFunc ease = &EaseLinear;

    // The frame shown at sheet time f = ease(time / period).
    int32_t FrameAt(double f) const;
    // Places the frame's cell inside the rectangle (u0, v0, u1, v1).
    void PlaceCell(int32_t frame, D3DXVECTOR4* rect) const;
};

// A billboard that leaves afterimages: copies that stay where they were made and fade on their own.
class CBBAfter : public CBillboard {
  public:
    CBBAfter(double duration, const SBillboardParam* param, int layer);
    bool Update(double dt) override;
    virtual bool SpawnAfterimage();

    double afterimageInterval = 0.1;
    double afterimageDuration;
};

// A screen billboard showing the cells of a sprite sheet.
class CBBSprite : public CBillboard {
  public:
    CBBSprite(double duration, const SBillboardParam* param, int layer)
        : CBillboard(duration, param, layer) {}
    bool Update(double dt) override;

    SSpriteSheet sheet;
};

// A screen quad sized in pixels: at the pixel position given, or projected when `projected` is set.
class C2DPlane : public CBillboard {
  public:
    C2DPlane(double duration, const SBillboardParam* param, int layer) : CBillboard(duration, param, layer) {}
    int WriteVertices(void* buffer) override;

    uint8_t projected = 0;
};

// A world-space quad, turned onto an axis or towards the camera.
class CPrimitive : public CBillboard {
  public:
    CPrimitive(const SBillboardParam* param, int layer, bool axisFlag, const D3DXVECTOR3* facingAxis,
               uint32_t unused, double duration);
    int WriteVertices(void* buffer) override;
    DWORD GetFVF() const override { return kWorldBillboardFVF; }
    UINT GetStride() const override { return sizeof(SWorldVertex); }
    // The placement of the current values: orientation, then translation to the position.
    D3DXMATRIX Placement() const;
    // The orientation alone (the placement before its translation).
    D3DXMATRIX Orientation() const;

    D3DXVECTOR3 facingAxis{0, 1, 0};
    uint8_t axisFlag = 0;
    uint8_t faceCamera = 0;
};

// A CPrimitive showing the cells of a sprite sheet.
class CPRSprite : public CPrimitive {
  public:
    using CPrimitive::CPrimitive;
    bool Update(double dt) override;

    SSpriteSheet sheet;
};

// One screen triangle with its own vertex positions, colours and texture offsets; writes four vertices, the
// fourth repeating the third, so it batches with quads.
class CTriangle : public CBillboard {
  public:
    CTriangle(double duration, const SBillboardParam* param, int layer)
        : CBillboard(duration, param, layer) {}
    int WriteVertices(void* buffer) override;

    D3DXVECTOR3 points[3]{};
    D3DXVECTOR2 uvOffsets[3]{};
    D3DCOLOR colors[3] = {};
    uint8_t axisFlag = 0;
    D3DXVECTOR3 axis{0, 1, 0};
};

// The orientation of a rotated or axis-turned primitive (no translation).
D3DXMATRIX PrimitiveOrientation(float rotation, bool axisFlag, const D3DXVECTOR3& axis);
