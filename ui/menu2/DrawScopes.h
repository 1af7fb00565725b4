// Scopes that save the device state menus and widgets draw with, set it, and put it back when they end: the
// 2D drawing scope around a whole drawing pass, the clip scope (scissor, or the viewport where the device has
// no scissor test), the sampler filter scope and single-state scopes. A state whose Get call failed is not
// put back.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <optional>

namespace menu2 {

// The device the scopes talk to (null: every scope is inert).
IDirect3DDevice9* ScopeDevice();

template <class T> struct SSaved {
    T value{};
    bool saved = false;
};

class CRenderStateScope {
  public:
    // Reads the state, then sets the value (also when the read failed).
    CRenderStateScope(D3DRENDERSTATETYPE type, DWORD value);
    // Only reads (the user sets the state itself).
    explicit CRenderStateScope(D3DRENDERSTATETYPE type);
    ~CRenderStateScope();
    CRenderStateScope(const CRenderStateScope&) = delete;
    CRenderStateScope& operator=(const CRenderStateScope&) = delete;

  private:
    D3DRENDERSTATETYPE type_;
    SSaved<DWORD> state_;
};

// One state of sampler 0.
class CSamplerStateScope {
  public:
    CSamplerStateScope(D3DSAMPLERSTATETYPE type, DWORD value);
    ~CSamplerStateScope();
    CSamplerStateScope(const CSamplerStateScope&) = delete;
    CSamplerStateScope& operator=(const CSamplerStateScope&) = delete;

  private:
    D3DSAMPLERSTATETYPE type_;
    SSaved<DWORD> state_;
};

// Both filters of sampler 0 set to one value (1 point, 2 linear); MAGFILTER is put back first.
class CFilterScope {
  public:
    explicit CFilterScope(int filter);
    ~CFilterScope();
    CFilterScope(const CFilterScope&) = delete;
    CFilterScope& operator=(const CFilterScope&) = delete;

  private:
    SSaved<DWORD> min_, mag_;
};

// The texture of stage 0 (not changed; the saved reference is put back and released).
class CTextureScope {
  public:
    CTextureScope();
    ~CTextureScope();
    CTextureScope(const CTextureScope&) = delete;
    CTextureScope& operator=(const CTextureScope&) = delete;

  private:
    IDirect3DBaseTexture9* texture_ = nullptr;
    bool saved_ = false;
};

// Vertex stream 0, unbound for the scope.
class CStreamScope {
  public:
    CStreamScope();
    ~CStreamScope();
    CStreamScope(const CStreamScope&) = delete;
    CStreamScope& operator=(const CStreamScope&) = delete;

  private:
    IDirect3DVertexBuffer9* buffer_ = nullptr;
    UINT offset_ = 0, stride_ = 0;
    bool saved_ = false;
};

// The index buffer, unbound for the scope.
class CIndexScope {
  public:
    CIndexScope();
    ~CIndexScope();
    CIndexScope(const CIndexScope&) = delete;
    CIndexScope& operator=(const CIndexScope&) = delete;

  private:
    IDirect3DIndexBuffer9* buffer_ = nullptr;
    bool saved_ = false;
};

// The FVF (not changed; put back).
class CFvfScope {
  public:
    CFvfScope();
    ~CFvfScope();
    CFvfScope(const CFvfScope&) = delete;
    CFvfScope& operator=(const CFvfScope&) = delete;

  private:
    SSaved<DWORD> fvf_;
};

// Puts the texture-quality divisor back (a saved 0 as 1).
class CDivisorScope {
  public:
    CDivisorScope();
    ~CDivisorScope();
    CDivisorScope(const CDivisorScope&) = delete;
    CDivisorScope& operator=(const CDivisorScope&) = delete;

  private:
    int32_t divisor_;
};

// Puts back the depth at which D3DTexture draws screen quads.
class CQuadDepthScope {
  public:
    CQuadDepthScope();
    explicit CQuadDepthScope(float depth);
    ~CQuadDepthScope();
    CQuadDepthScope(const CQuadDepthScope&) = delete;
    CQuadDepthScope& operator=(const CQuadDepthScope&) = delete;

  private:
    float depth_;
};

// Puts the scissor rectangle back when it could be read.
class CScissorRectScope {
  public:
    CScissorRectScope();
    ~CScissorRectScope();
    CScissorRectScope(const CScissorRectScope&) = delete;
    CScissorRectScope& operator=(const CScissorRectScope&) = delete;

  private:
    SSaved<RECT> rect_;
};

// The state every menu and widget drawing pass runs in: culling, no lighting, depth test always passing
// without writes, alpha blending, no alpha or scissor or stencil test, wrapping addresses, point (or linear)
// filters, no stream or index buffer, and a texture-quality divisor of 1.
class CDraw2DScope {
  public:
    explicit CDraw2DScope(bool filtered);
    ~CDraw2DScope();
    CDraw2DScope(const CDraw2DScope&) = delete;
    CDraw2DScope& operator=(const CDraw2DScope&) = delete;

    static constexpr int kStateCount = 21;

  private:
    SSaved<DWORD> states_[kStateCount];
    SSaved<DWORD> addressU_, addressV_;
    std::optional<CFilterScope> filter_;
    IDirect3DVertexBuffer9* stream_ = nullptr;
    UINT streamOffset_ = 0, streamStride_ = 0;
    bool streamSaved_ = false;
    IDirect3DIndexBuffer9* indices_ = nullptr;
    bool indicesSaved_ = false;
    IDirect3DBaseTexture9* texture_ = nullptr;
    bool textureSaved_ = false;
    SSaved<DWORD> fvf_;
    int32_t divisor_;
};

// Limits drawing to a rectangle: through the scissor test where the device has one and it works, else
// through a viewport over the rectangle (MinZ 0, MaxZ 1000).
class CClipScope {
  public:
    explicit CClipScope(const RECT* rect);
    ~CClipScope();
    CClipScope(const CClipScope&) = delete;
    CClipScope& operator=(const CClipScope&) = delete;

    // Restores the previous clip, then clips to the new rectangle.
    void SetRect(const RECT* rect);
    // Clips to the stored rectangle when a clip is pending.
    void Apply();
    void RestoreScissor();
    void RestoreViewport();

    bool ScissorApplied() const { return scissorApplied_; }
    bool ViewportApplied() const { return viewportApplied_; }

  private:
    void ApplyNow();

    SSaved<DWORD> scissorEnable_;
    bool scissorActive_ = false;
    SSaved<RECT> scissor_;
    bool scissorApplied_ = false;
    SSaved<D3DVIEWPORT9> viewport_;
    bool viewportApplied_ = false;
    RECT target_{};
    bool pending_ = false;
};

} // namespace menu2
