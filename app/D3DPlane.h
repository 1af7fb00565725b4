// D3DPlane: a 2D picture on the screen (a small buffer of pre-transformed vertices with a texture, a
// placement of pivot, scale with mirroring, rotation, position and depth, a colour, blend factors and a
// filter), or an off-screen surface loaded from a picture file; the list of all planes and the frame's update
// and overlay passes over it.
#pragma once

#include "app/D3DTexture.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9tex.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class D3DPlane {
  public:
    enum Flags : uint32_t {
        kHasTexture = 0x1,
        kHasSurface = 0x2,
        kHasVertexBuffer = 0x4,
        kPlacementChanged = 0x10000,
        kColorChanged = 0x20000,
        kAlphaChanged = 0x40000,
        kUpdatePending = 0x80000,
        kOverlay = 0x100000,
        kOwnTexture = 0x200000,
        kMirrored = 0x400000,
        kPixelCentres = 0x800000,
    };
    // Update callback: (plane, frame time step in seconds, user data); non-zero on success.
    typedef int (*UpdateCallback)(D3DPlane* plane, double dt, void* user);

    D3DPlane();
    virtual ~D3DPlane();
    D3DPlane(const D3DPlane&) = delete;
    D3DPlane& operator=(const D3DPlane&) = delete;

    ULONG AddRef() { return (ULONG)refs_.fetch_add(1) + 1; }
    ULONG Release();

    HRESULT SetName(LPCWSTR name);
    LPCWSTR name() const { return hasName_ ? name_.c_str() : nullptr; }

    // Replaces the vertex buffer and the vertex copy (FVF 0x144 or 0x244 only), then writes all vertices.
    HRESULT CreateVB(D3DPRIMITIVETYPE type, DWORD fvf, const void* vertices, UINT count, DWORD usage,
                     D3DPOOL pool);
    HRESULT ReleaseVB();
    // A blank texture of the plane's own and a quad showing it.
    HRESULT CreateTexture(UINT width, UINT height, DWORD usage, D3DFORMAT format, bool keepSize);
    // The cached texture of the picture file and a quad showing its used area (flag 0x400000 mirrors).
    HRESULT LoadTexture(LPCWSTR path, DWORD flags, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    HRESULT CreateSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, LPCWSTR name);
    HRESULT LoadSurface(LPCWSTR path, D3DFORMAT format, D3DPOOL pool);
    HRESULT UseTwoTexCoords();
    // Shows another texture (one more reference on it; null shows none); the quad stays as it is.
    void SetTexture(D3DTexture* texture);
    // The vertex copy, for owners that change texture coordinates; UpdateVertices(true) writes it out.
    std::vector<uint8_t>& editableVertexCopy() { return vertices_; }
    HRESULT UpdateVertices(bool everything);
    HRESULT Draw(bool applyBlend);
    HRESULT Update(double dt);

    static HRESULT CreateFromFile(LPCWSTR path, D3DPlane** out, bool asTexture, DWORD textureFlags,
                                  D3DFORMAT format, D3DPOOL pool);
    static HRESULT CreateFromTexture(D3DTexture* texture, D3DPlane** out, const RECT* rect);

    // The frame's passes (under the graphics lock): one update call per plane with a callback, and the
    // overlay planes drawn in list order.
    static void UpdatePass(double dt);
    static void OverlayPass();
    // Device reset and release: video-memory surfaces dropped (system copies kept) and brought back; release
    // drops one reference from every plane until none is left.
    static void SurfacesLost();
    static HRESULT SurfacesRestore();
    static void ReleaseAll();
    static size_t Count();

    // Fields owners change directly, setting the matching dirty flag.
    uint32_t flags = 0;
    float x = 0, y = 0, z = 0;
    int32_t width = 0, height = 0;
    float pivotX = 0, pivotY = 0;
    float scaleX = 1.0f, scaleY = 1.0f;
    float rotation = 0;
    D3DCOLOR color = 0xFFFFFFFFu;
    D3DTEXTUREFILTERTYPE filter = D3DTEXF_NONE;
    D3DBLEND srcBlend = D3DBLEND_SRCALPHA, destBlend = D3DBLEND_INVSRCALPHA;
    UpdateCallback callback = nullptr;
    void* callbackUser = nullptr;
    DWORD reserved = 0;
    PALETTEENTRY palette[256] = {};

    // What the plane holds.
    D3DTexture* texture() const { return texture_; }
    IDirect3DSurface9* surface() const { return surface_; }
    IDirect3DSurface9* systemSurface() const { return systemSurface_; }
    IDirect3DVertexBuffer9* vertexBuffer() const { return vertexBuffer_; }
    D3DPRIMITIVETYPE primitiveType() const { return primitiveType_; }
    DWORD fvf() const { return fvf_; }
    UINT stride() const { return stride_; }
    UINT vertexCount() const { return vertexCount_; }
    const std::vector<uint8_t>& vertexCopy() const { return vertices_; }
    D3DPOOL surfacePool() const { return surfacePool_; }
    // Bounds of the positions written by the last vertex update (left, top, right, bottom).
    const float* bounds() const { return bounds_; }
    LONG refCount() const { return refs_.load(); }

  private:
    void ReleaseSurfaces();
    void ReleaseTexture();
    HRESULT MakeQuad(UINT w, UINT h, D3DTexture* texture, bool mirrored, D3DPOOL pool);
    // Logs "<caller>: <code name> "<plane's name>"".
    void LogNamedFailure(const char* caller, HRESULT hr) const;

    std::atomic<LONG> refs_{1};
    std::u16string name_;
    bool hasName_ = false;
    IDirect3DSurface9* surface_ = nullptr;
    IDirect3DSurface9* systemSurface_ = nullptr;
    D3DPRIMITIVETYPE primitiveType_ = D3DPT_POINTLIST;
    UINT stride_ = 0;
    DWORD fvf_ = 0;
    std::vector<uint8_t> vertices_;
    IDirect3DVertexBuffer9* vertexBuffer_ = nullptr;
    UINT vertexCount_ = 0;
    D3DTexture* texture_ = nullptr;
    D3DPOOL surfacePool_ = D3DPOOL_DEFAULT;
    float bounds_[4] = {0, 0, 0, 0};
};
