// Private to platform/: the resources of the Direct3D 9Ex device on OpenGL (surfaces, textures, buffers,
// vertex declarations, the swap chain) and the adapter queries; the device itself is in D3D9Internal.h.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/D3D9Fingerprint.h"
#include "platform/d3d9/D3D9Tables.h"
#include "platform/gl/GLContext.h"
#include "platform/win32/comobject.h"
#include "platform/win32/zeroed.h"

#include <epoxy/gl.h>

#include <array>
#include <bit>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace d3d9gl {

// ---- Objects
// --------------------------------------------------------------------------------------------------

class Device;

// The storage of a released render-target texture, kept for the next one made alike (see
// Device::takeSpareTarget).
struct SpareTarget {
    GLuint name = 0;
    const FormatInfo* format = nullptr;
    UINT width = 0, height = 0, levels = 0;
    size_t bytes = 0;
};

// GL names released by resources (possibly on loader threads) wait here until the device thread deletes them.
struct GLGarbage {
    std::mutex mutex;
    bool contextAlive = true;
    std::vector<GLuint> textures, buffers, renderbuffers, programs;
    std::vector<SpareTarget> targets;
    void AddTexture(GLuint name);
    void AddSpareTarget(const SpareTarget& target);
    void AddProgram(GLuint name);
    void AddBuffer(GLuint name);
    void AddRenderbuffer(GLuint name);
};

class TextureBase;

// Texel memory of system-memory surfaces: zeroed by calloc, so a picture loaded into a new texture touches its
// memory once instead of after a zero fill.
using SurfaceBytes = platform::ZeroedBytes;

// What a resource holds, as far as telling one frame's picture from the last goes (D3D9Frames.cpp): a serial
// no other resource is given, and a content value that takes a new value whenever what the resource holds may
// have changed (drawn to, cleared, copied into, locked for writing). Values made from what was drawn are the
// same when the same was drawn over the same content, so a target drawn alike every frame keeps its value.
uint64_t NewContentId();
struct ContentState {
    const uint64_t serial = NewContentId();
    std::atomic<uint64_t> content{NewContentId()};
    std::atomic<uint64_t> stencil{0}; // the stencil bits of a depth-stencil surface
    // The recording of its device that last named the resource (0: none).
    std::atomic<uint64_t> recorded{0};
};

class Surface final : public ComObject<IDirect3DSurface9, IID_IDirect3DResource9, IID_IDirect3DSurface9> {
  public:
    enum class Kind { Plain, TextureLevel, RenderTarget, DepthStencil, BackBuffer };

    Surface(Device* device, Kind kind, const D3DSURFACE_DESC& desc, TextureBase* container, UINT level,
            UINT face);
    ~Surface() override;

    // A texture level lives as long as its texture and shares its count; the back buffer and the automatic
    // depth buffer belong to the device and are never deleted by a Release.
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetContainer(REFIID riid, void** container) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    Kind kind() const { return kind_; }
    const D3DSURFACE_DESC& desc() const { return desc_; }
    const FormatInfo& format() const { return *format_; }
    bool onGpu() const; // contents live in a GL object (render targets, depth, back buffer)
    SurfaceBytes& pixels() { return pixels_; }
    UINT pitch() const { return pitch_; }
    TextureBase* container() const { return container_; }
    UINT level() const { return level_; }
    UINT face() const { return face_; }
    // GL object to attach to a framebuffer (created on first use on the device thread).
    GLuint glObject();
    GLenum glTarget() const; // GL_TEXTURE_2D, a cube face, or GL_RENDERBUFFER
    void setBackBufferTexture(GLuint texture, UINT width, UINT height);
    void releaseGL();
    void setOwnedByDevice() { ownedByDevice_ = true; }
    void setLockable(bool lockable) { lockable_ = lockable; }
    // The content of the surface, or of its texture for a texture's level.
    ContentState& contentState();
    uint64_t serial() const { return content_.serial; } // the surface's own, whatever holds it

  private:
    using Base = ComObject<IDirect3DSurface9, IID_IDirect3DResource9, IID_IDirect3DSurface9>;
    Device* device_;
    std::shared_ptr<GLGarbage> garbage_;
    Kind kind_;
    D3DSURFACE_DESC desc_;
    const FormatInfo* format_;
    TextureBase* container_;
    UINT level_, face_;
    SurfaceBytes pixels_;
    UINT pitch_ = 0;
    GLuint gl_ = 0;
    bool locked_ = false;
    bool ownedByDevice_ = false;
    bool lockable_ = false;
    RECT lockRect_{};
    DWORD lockFlags_ = 0;
    std::vector<uint8_t> lockCopy_; // read-back of a GPU surface while locked
    ContentState content_;
};

// Shared part of 2D and cube textures: CPU levels, one GL texture made and refreshed lazily. Each level keeps
// the rectangle changed since it was last copied out (to GL for a drawn texture, to the destination of
// UpdateTexture for a system-memory one), so only that part travels.
class TextureBase {
  public:
    TextureBase(Device* device, UINT width, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                UINT faces, UINT height);
    virtual ~TextureBase();
    virtual IDirect3DBaseTexture9* asBase() = 0;

    Surface* level(UINT face, UINT level) { return levels_[face * levelCount_ + level].get(); }
    UINT levelCount() const { return levelCount_; }
    UINT faces() const { return faces_; }
    DWORD usage() const { return usage_; }
    D3DPOOL pool() const { return pool_; }
    const FormatInfo& format() const { return *format_; }
    bool isRenderTarget() const { return (usage_ & D3DUSAGE_RENDERTARGET) != 0; }
    // Adds a rectangle of a level (null: all of it) to what changed.
    void markDirty(UINT face, UINT level, const RECT* rect = nullptr);
    // Takes the changed rectangle of a level (false when nothing changed).
    bool takeDirty(UINT face, UINT level, RECT* rect);
    // True while some level has changes GL has not seen (any thread; a cheap test for the draw path).
    bool contentDirty() const { return anyDirty_.load(std::memory_order_acquire); }
    // Makes the GL texture current with the CPU levels, bound on the active unit; returns its name (device
    // thread only).
    GLuint bindForSampling();
    GLuint glTexture();                   // creates storage without uploading (render targets)
    GLuint glName() const { return gl_; } // 0 before GL has the texture
    GLenum glTarget() const { return faces_ == 6 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D; }
    Device* device() const { return device_; }
    bool autoGenMips() const { return (usage_ & D3DUSAGE_AUTOGENMIPMAP) != 0; }
    ContentState frameContent;

  protected:
    // Describes the texture's storage for the next render target made alike (false when it is not kept).
    bool spareStorage(SpareTarget* spare) const;

    Device* device_;
    std::shared_ptr<GLGarbage> garbage_;
    DWORD usage_;
    D3DPOOL pool_;
    const FormatInfo* format_;
    UINT faces_, levelCount_;
    std::vector<std::unique_ptr<Surface>> levels_;
    std::mutex dirtyMutex_;
    std::vector<RECT> dirty_; // per face and level; empty when clean
    std::atomic<bool> anyDirty_{true};
    GLuint gl_ = 0;
    bool storageMade_ = false;
    bool immutable_ = false; // the storage was made by glTexStorage2D
};

class Texture2D final : public ComObject<IDirect3DTexture9, IID_IDirect3DResource9, IID_IDirect3DBaseTexture9,
                                         IID_IDirect3DTexture9>,
                        public TextureBase {
  public:
    Texture2D(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
              D3DPOOL pool)
        : TextureBase(device, width, levels, usage, format, pool, 1, height) {}
    IDirect3DBaseTexture9* asBase() override { return this; }
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD SetLOD(DWORD) override { return 0; }
    DWORD GetLOD() override { return 0; }
    DWORD GetLevelCount() override { return levelCount_; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE type) override;
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return autoGenFilter_; }
    void GenerateMipSubLevels() override {}
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT AddDirtyRect(const RECT* rect) override;

  private:
    D3DTEXTUREFILTERTYPE autoGenFilter_ = D3DTEXF_LINEAR;
};

class CubeTexture final : public ComObject<IDirect3DCubeTexture9, IID_IDirect3DResource9,
                                           IID_IDirect3DBaseTexture9, IID_IDirect3DCubeTexture9>,
                          public TextureBase {
  public:
    CubeTexture(Device* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
        : TextureBase(device, edge, levels, usage, format, pool, 6, edge) {}
    IDirect3DBaseTexture9* asBase() override { return this; }
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD SetLOD(DWORD) override { return 0; }
    DWORD GetLOD() override { return 0; }
    DWORD GetLevelCount() override { return levelCount_; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE type) override;
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return autoGenFilter_; }
    void GenerateMipSubLevels() override {}
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                     DWORD flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;
    HRESULT AddDirtyRect(D3DCUBEMAP_FACES face, const RECT* rect) override;

  private:
    D3DTEXTUREFILTERTYPE autoGenFilter_ = D3DTEXF_LINEAR;
};

TextureBase* AsTextureBase(IDirect3DBaseTexture9* texture);

// Vertex and index data kept in memory, copied to a GL buffer when drawn after a change.
class BufferData {
  public:
    BufferData(Device* device, UINT size);
    ~BufferData();
    HRESULT lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT unlock();
    ContentState frameContent;
    GLuint bind(GLenum target); // device thread only
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    // Calls `f` with the bytes while no other thread can change what they are made of.
    template <class F> void read(F&& f) {
        std::lock_guard<std::mutex> lock(mutex_);
        f(bytes_);
    }

  private:
    Device* device_;
    std::shared_ptr<GLGarbage> garbage_;
    std::vector<uint8_t> bytes_;
    std::mutex mutex_;
    bool dirty_ = true;
    int locks_ = 0;
    GLuint gl_ = 0;
    // A small range locked for writing is kept as it was, so an unlock that leaves the bytes as they were
    // keeps the content value the frames were compared by (a quad's vertices written anew every frame).
    static constexpr UINT kComparedLockBytes = 4096;
    std::vector<uint8_t> lockedBefore_;
    UINT lockedOffset_ = 0;
    uint64_t contentBefore_ = 0;
};

class VertexBuffer final
    : public ComObject<IDirect3DVertexBuffer9, IID_IDirect3DResource9, IID_IDirect3DVertexBuffer9> {
  public:
    VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        return data_.lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return data_.unlock(); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
    BufferData& data() { return data_; }

  private:
    Device* device_;
    D3DVERTEXBUFFER_DESC desc_;
    BufferData data_;
};

class IndexBuffer final
    : public ComObject<IDirect3DIndexBuffer9, IID_IDirect3DResource9, IID_IDirect3DIndexBuffer9> {
  public:
    IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        return data_.lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return data_.unlock(); }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
    BufferData& data() { return data_; }
    D3DFORMAT format() const { return desc_.Format; }

  private:
    Device* device_;
    D3DINDEXBUFFER_DESC desc_;
    BufferData data_;
};

class VertexDeclaration final : public ComObject<IDirect3DVertexDeclaration9> {
  public:
    VertexDeclaration(Device* device, std::vector<D3DVERTEXELEMENT9> elements, const VertexLayout& layout);
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;
    const VertexLayout& layout() const { return layout_; }
    const uint64_t serial = NewContentId();

  private:
    Device* device_;
    std::vector<D3DVERTEXELEMENT9> elements_;
    VertexLayout layout_;
};

class Direct3D;

// The device's one swap chain; it shares the device's count.
class SwapChain final : public ComObject<IDirect3DSwapChain9, IID_IDirect3DSwapChain9> {
  public:
    explicit SwapChain(Device* device) : device_(device) {}
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirty,
                    DWORD flags) override;
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) override;

  private:
    Device* device_;
};

// The adapters are SDL's displays (one before SDL's video runs); their desktop modes and display modes (the
// display's own, or the common sizes up to the desktop when it names none).
UINT AdapterCount();
void DesktopMode(D3DDISPLAYMODE* mode, UINT adapter = 0);
// Keeps the GL renderer strings for the adapter identifier (called with a current context).
void RememberRendererStrings();
// Binds the GL functions the layer calls to the entry points `lookup` names (a context's proc-address query),
// so that none is looked up at its first call in the middle of a frame.
void BindGLEntryPoints(void* (*lookup)(const char* name));
std::vector<D3DDISPLAYMODE> AdapterModes(UINT adapter, D3DFORMAT format);
void SynthesiseCaps(D3DCAPS9* caps, UINT adapter, D3DDEVTYPE type);
bool FormatUsable(D3DFORMAT format, DWORD usage, D3DRESOURCETYPE type);

} // namespace d3d9gl
