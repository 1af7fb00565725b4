// D3DTexture: the reference-counted wrapper of one Direct3D texture (2D or cube) with the sizes that address
// the picture in it, a system-memory backup for device resets and a name for log lines; the registry of all
// textures, the texture cache keyed by upper-cased file path, and the 2D drawing helpers.
#pragma once

#include "app/ImageCache.h"
#include "platform/d3d9/d3d9.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Program-wide loading switches, set by callers around their loads and put back afterwards.
extern int32_t TextureMipLevels;   // mip levels of loaded pictures; 1 at start
extern int32_t TextureSizeDivisor; // pictures load at their size divided by this; 1 at start

class D3DTexture {
  public:
    enum Flags : uint32_t { kBlank = 0x1, kCube = 0x2 };
    // Acquire flag: always make a new texture.
    static constexpr DWORD kAcquireNew = 0x1;

    // A picture prepared for a later Load: its data, byte count and destination rectangle in texels.
    struct PasteRecord {
        PictureData data;
        DWORD size = 0;
        RECT rect{};
    };

    // The cached texture of the picture file (one more reference), or a new one loaded from it and cached.
    // format 0: the picture's own. A picture that cannot be read or decoded is a failure and is not cached.
    static HRESULT Acquire(LPCWSTR path, D3DTexture** out, DWORD flags = 0, DWORD usage = 0,
                           D3DFORMAT format = D3DFMT_UNKNOWN, D3DPOOL pool = D3DPOOL_MANAGED);
    static HRESULT AcquireCube(LPCWSTR path, D3DTexture** out);
    // The first cached texture for the path that is not blank (when skipping) and of the format (0: any); no
    // reference is added.
    static D3DTexture* FindCached(LPCWSTR path, bool skipBlank, D3DFORMAT format);
    // The first registered texture of that name (case-insensitive); no reference is added.
    static D3DTexture* FindByName(LPCWSTR name);
    static HRESULT CreateNew(UINT width, UINT height, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                             D3DTexture** out);
    static HRESULT CreateNewFromMemory(const void* data, DWORD size, D3DTexture** out, D3DFORMAT format);

    // Device reset and release: every default-pool texture saves its backup and drops its Direct3D texture;
    // then each is remade and refilled (stopping at the first failure); release drops one reference from
    // every texture until none is left.
    static void TakeDownAll();
    static HRESULT RestoreAll();
    static void ReleaseAll();
    // Empties the cache's path map (the textures stay, uncached).
    static void ClearCacheNames();
    // Moves a picture format the device does not take along the chain A8R8G8B8 -> A4R4G4B4, X8R8G8B8 ->
    // R5G6B5, others -> X8R8G8B8 (checked for the device's adapter and back-buffer format); an unsupported
    // R5G6B5 is a failure.
    static HRESULT SubstituteFormat(IDirect3DDevice9* device, D3DFORMAT* format, D3DRESOURCETYPE type);
    // The same chain over any answer to "is this format supported".
    static HRESULT SubstituteFormat(const std::function<bool(D3DFORMAT)>& supported, D3DFORMAT* format);
    // Registered textures (for tests and the device's walks).
    static size_t Count();

    // (Re)makes this texture blank with one level; format 0 is the back buffer's.
    HRESULT Create(UINT width, UINT height, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    // (Re)makes this texture from a picture file in memory.
    HRESULT CreateFromMemory(const void* data, DWORD size, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                             LPCWSTR pathForMessages);
    HRESULT CreateCubeTex(const void* data, DWORD size);
    // Stores the path, its cache key and the cache membership; true when a path is stored.
    bool SetPath(LPCWSTR path);
    HRESULT SetName(LPCWSTR name);
    // Decodes a picture into level 0 at the rectangle.
    HRESULT Load(const void* data, DWORD size, const RECT* rect);
    HRESULT PasteFile(LPCWSTR path, int x, int y);
    HRESULT PreparePaste(LPCWSTR path, int x, int y);
    std::vector<PasteRecord>& PreparedPastes() { return pastes_; }
    HRESULT Backup();
    HRESULT Restore();
    // ColorFill of level 0 (the rectangle clamped to the texture; null: all of it).
    HRESULT Fill(const RECT* rect, D3DCOLOR color);

    // A vertex of the screen quads (FVF XYZRHW | DIFFUSE | TEX1).
    struct ScreenVertex {
        float x, y, z, rhw;
        D3DCOLOR color;
        float u, v;
    };
    static constexpr DWORD SCREEN_VERTEX_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    // The four corners, in triangle-strip order, of the quad DrawQuad draws.
    static void ScreenQuad(const D3DTexture* texture, const float dest[4], const float* source,
                           D3DCOLOR color, float angle, ScreenVertex out[4]);
    // A textured screen quad (texture may be null): destination and source rectangles (left, top, right,
    // bottom; the source in picture pixels, null: the whole texture), turned clockwise by `angle` radians.
    static HRESULT DrawQuad(D3DTexture* texture, const float dest[4], const float* source, D3DCOLOR color,
                            float angle);
    // Integer form; a null source means the used area.
    static HRESULT Draw(D3DTexture* texture, const int dest[4], const int* source, D3DCOLOR color,
                        float angle);
    static HRESULT DrawStrip(D3DTexture* texture, DWORD fvf, const void* vertices, UINT stride);

    ULONG AddRef() { return (ULONG)refs_.fetch_add(1) + 1; }
    ULONG Release();

    uint32_t flags() const { return flags_; }
    LPCWSTR path() const { return path_.empty() ? nullptr : path_.c_str(); }
    LPCWSTR name() const { return hasName_ ? name_.c_str() : nullptr; }
    const std::u16string& cacheKey() const { return cacheKey_; }
    IDirect3DBaseTexture9* texture() const { return texture_; }
    IDirect3DBaseTexture9* backup() const { return backup_; }
    DWORD usage() const { return usage_; }
    D3DFORMAT format() const { return format_; }
    D3DPOOL pool() const { return pool_; }
    DWORD filter() const { return filter_; }
    UINT width() const { return width_; }
    UINT height() const { return height_; }
    UINT usedWidth() const { return usedWidth_; }
    UINT usedHeight() const { return usedHeight_; }
    // The height drawn of the texture (a thumbnail shows only its top part).
    void SetUsedHeight(UINT height) { usedHeight_ = height; }
    UINT pictureWidth() const { return pictureWidth_; }
    UINT pictureHeight() const { return pictureHeight_; }
    LONG refCount() const { return refs_.load(); }

  private:
    D3DTexture();
    ~D3DTexture();
    D3DTexture(const D3DTexture&) = delete;
    D3DTexture& operator=(const D3DTexture&) = delete;
    void ReleaseTexture();
    HRESULT CreateFromMemoryImpl(const void* data, DWORD size, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                 LPCWSTR pathForMessages, bool cube);
    static D3DTexture* FindCachedImpl(LPCWSTR path, bool skipBlank, D3DFORMAT format, bool reference);
    static HRESULT AcquireImpl(LPCWSTR path, D3DTexture** out, DWORD flags, DWORD usage, D3DFORMAT format,
                               D3DPOOL pool, bool cube);

    std::atomic<LONG> refs_{1};
    uint32_t flags_ = 0;
    std::u16string path_;
    std::u16string name_;
    bool hasName_ = false;
    std::u16string cacheKey_;
    IDirect3DBaseTexture9* texture_ = nullptr;
    IDirect3DBaseTexture9* backup_ = nullptr;
    DWORD usage_ = 0;
    D3DFORMAT format_ = D3DFMT_UNKNOWN;
    D3DPOOL pool_ = D3DPOOL_DEFAULT;
    DWORD filter_ = 1;
    std::vector<PasteRecord> pastes_;
    UINT width_ = 0, height_ = 0;
    UINT usedWidth_ = 0, usedHeight_ = 0;
    UINT pictureWidth_ = 0, pictureHeight_ = 0;
};

namespace smart_ptr {
template <class T> struct t_releaser_t;
// Deleter of shared pointers to textures: gives up the reference the pointer holds.
template <> struct t_releaser_t<D3DTexture> {
    void operator()(D3DTexture* texture) const {
        if (texture)
            texture->Release();
    }
};
} // namespace smart_ptr
