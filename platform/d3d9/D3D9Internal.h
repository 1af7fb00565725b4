// Private to platform/: the Direct3D 9Ex device on OpenGL (its state shadow); its resources are in
// D3D9Resources.h, its tables and generated programs in D3D9Tables.h.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/D3D9Fingerprint.h"
#include "platform/d3d9/D3D9Resources.h"
#include "platform/d3d9/D3D9Tables.h"
#include "platform/gl/GLContext.h"
#include "platform/win32/comobject.h"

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

// ---- The device
// -----------------------------------------------------------------------------------------------

struct ShadowState {
    DWORD render[kRenderStates];
    DWORD stage[kStages][kStageStates];
    DWORD sampler[kSamplers][kSamplerStates];
    D3DMATRIX view, projection, texture[8];
    D3DMATRIX world[256];
    D3DVIEWPORT9 viewport;
    RECT scissor;
    D3DMATERIAL9 material;
    float clipPlanes[D3DMAXUSERCLIPPLANES][4];
};

struct LightSlot {
    D3DLIGHT9 light;
    bool enabled = false;
};

// The lock of a device made with D3DCREATE_MULTITHREADED: recursive (a call made inside another takes nothing
// again), and nearly free for the thread that makes almost every call, the device's own. That thread
// announces itself and goes ahead unless another thread has announced itself first; the other threads take a
// plain mutex among themselves, announce themselves, and wait until the device's thread is out. The device's
// thread needs no locked instruction for that: another thread makes every thread of the process pass a full
// memory barrier (membarrier) between its announcement and its look at the device thread's, so of two threads
// announcing at once at least one sees the other. Where the system has no such barrier every thread takes
// the mutex, the device's too.
class DeviceLock {
  public:
    DeviceLock();
    // The thread that goes ahead on its own (none at first). Set while no other thread uses the lock.
    void setFastThread(std::thread::id thread) { fastThread_ = thread; }
    // Every thread takes the mutex (the tests run both ways). Set while no other thread uses the lock.
    void setShared(bool shared);
    void lock() {
        const std::thread::id me = std::this_thread::get_id();
        if (holder_.load(std::memory_order_relaxed) == me) {
            ++depth_;
            return;
        }
        if (me == fastThread_ && asymmetric_) {
            fastHeld_.store(1, std::memory_order_relaxed);
            std::atomic_signal_fence(std::memory_order_seq_cst);
            if (othersWant_.load(std::memory_order_acquire) == 0) {
                hold(me, true);
                return;
            }
            leaveFast();
            mutex_.lock(); // no other thread holds it: no announcement needed
        } else {
            lockShared();
        }
        hold(me, false);
    }
    void unlock() {
        if (--depth_ > 0)
            return;
        holder_.store(std::thread::id(), std::memory_order_relaxed);
        if (fast_) {
            leaveFast();
            return;
        }
        othersWant_.store(0, std::memory_order_release);
        mutex_.unlock();
    }

  private:
    void hold(std::thread::id me, bool fast) {
        holder_.store(me, std::memory_order_relaxed);
        depth_ = 1;
        fast_ = fast;
    }
    void leaveFast() {
        fastHeld_.store(0, std::memory_order_release);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (othersWant_.load(std::memory_order_relaxed) != 0)
            wakeOthers();
    }
    void lockShared();
    void wakeOthers();

    std::thread::id fastThread_{};
    bool asymmetric_ = false;
    std::atomic<uint32_t> fastHeld_{0};   // the fast thread is inside, or about to look at othersWant_
    std::atomic<uint32_t> othersWant_{0}; // a thread holding mutex_ waits for the fast thread or is inside
    std::mutex mutex_;
    std::atomic<std::thread::id> holder_{};
    // The holder's own: how deep its calls are, and whether it went in the fast way.
    unsigned depth_ = 0;
    bool fast_ = false;
};

// Locking: a device made with D3DCREATE_MULTITHREADED serialises every call that reads or changes its state,
// resources or GL objects under one recursive lock (loader threads create resources and may call it); without
// the flag the caller keeps the device to one thread and no lock is taken. GL work itself happens only on the
// thread that made the device (resources stay in memory until that thread draws with them).
//
// Draws: consecutive draws of triangles (UP draws, and buffer draws whose vertices are copied out of the
// buffers' memory) with no state change between them are gathered into one batch (vertices and triangle
// indices staged in memory) and go to GL as one indexed draw when anything else needs GL: a state, texture,
// target or transform change before the next draw, any other draw, Clear, Present, EndScene, locks and
// read-backs of GPU surfaces, copies and StretchRect. Textures set for one draw and set back to the batch's
// own before the next one do not end it, nor does a vertex format that lays vertices out as the batch's
// does. Draws that differ only in the first world matrix, the stages' texture matrices and the 2D texture
// of stage 0 (models drawn one after another) join too: each takes a slot of matrices and a texture set, and
// the batch is drawn by a variant of its program that reads every vertex's matrices from its draw's slot and
// samples the slot's texture, so each vertex and pixel goes through the very arithmetic its own draw would
// have given it. GL state is only changed after the pending batch went out, so every draw keeps the state it
// was made with.
class Device final : public ComObject<IDirect3DDevice9Ex, IID_IDirect3DDevice9, IID_IDirect3DDevice9Ex> {
  public:
    Device(Direct3D* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior);
    ~Device() override;
    HRESULT Init(D3DPRESENT_PARAMETERS* parameters, std::unique_ptr<platform::gl::GLContext> context);

    // IDirect3DDevice9
    HRESULT TestCooperativeLevel() override;
    UINT GetAvailableTextureMem() override;
    HRESULT EvictManagedResources() override { return D3D_OK; }
    HRESULT GetDirect3D(IDirect3D9** d3d) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
    HRESULT SetCursorProperties(UINT x, UINT y, IDirect3DSurface9* bitmap) override;
    void SetCursorPosition(int x, int y, DWORD flags) override;
    BOOL ShowCursor(BOOL show) override;
    HRESULT GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) override;
    UINT GetNumberOfSwapChains() override { return 1; }
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override { return ResetEx(parameters, nullptr); }
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirty) override {
        return PresentEx(source, dest, window, dirty, 0);
    }
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;
    HRESULT SetDialogBoxMode(BOOL) override { return D3D_OK; }
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* shared) override;
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** texture, HANDLE* shared) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer, HANDLE* shared) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE* shared) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                               DWORD quality, BOOL lockable, IDirect3DSurface9** surface,
                               HANDLE* shared) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multisample, DWORD quality, BOOL discard,
                                      IDirect3DSurface9** surface, HANDLE* shared) override;
    HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                          const POINT* destPoint) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* dest) override;
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* shared) override;
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* target) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** target) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetClipPlane(DWORD index, const float* plane) override;
    HRESULT GetClipPlane(DWORD index, float* plane) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    uint64_t GetRenderStateStamp() override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetScissorRect(const RECT* rect) override;
    HRESULT GetScissorRect(RECT* rect) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT count) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                 UINT startIndex, UINT count) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT count,
                                   const void* indices, D3DFORMAT indexFormat, const void* data,
                                   UINT stride) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** decl) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override;
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* data, UINT offset, UINT stride) override;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** data, UINT* offset, UINT* stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* indices) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** indices) override;

    // IDirect3DDevice9Ex
    HRESULT PresentEx(const RECT* source, const RECT* dest, HWND window, const void* dirty,
                      DWORD flags) override;
    HRESULT CheckDeviceState(HWND window) override;
    HRESULT ResetEx(D3DPRESENT_PARAMETERS* parameters, D3DDISPLAYMODEEX* mode) override;
    HRESULT GetDisplayModeEx(UINT swapChain, D3DDISPLAYMODEEX* mode, D3DDISPLAYROTATION* rotation) override;

    // Used by resources and the test hooks.
    std::shared_ptr<GLGarbage> garbage() const { return garbage_; }
    bool onDeviceThread() const;
    const D3DPRESENT_PARAMETERS& presentParameters() const { return pp_; }
    Surface* backBuffer() { return backBuffer_.get(); }
    void setForcedLost(bool lost) { forcedLost_ = lost; }
    void setFailNextReset(bool fail) { failNextReset_ = fail; }
    uint64_t drawCount() const { return drawCount_; }
    uint64_t glDrawCount() const { return glDrawCount_; }
    size_t programCount() const { return programs_.size(); }
    size_t texelStagingSize() const { return unpackRing_.buffer != 0 ? unpackRing_.size : 0; }
    // Off: every draw goes to GL by itself (the pixel tests compare both ways).
    void setBatching(bool on);
    void setTextureSetsByBranches(bool on);
    void setFastLock(bool on) { mutex_.setShared(!on); }
    // Reads a rectangle of a GPU surface into memory in Direct3D row order (device thread only).
    bool readSurface(Surface* surface, const RECT& rect, uint8_t* out, UINT outPitch);
    bool writeSurface(Surface* surface, const RECT& rect, const uint8_t* in, UINT inPitch);
    // Effects may replace the generated program for the draws between their BeginPass and EndPass.
    struct ProgramOverride {
        GLuint program = 0;
        void (*apply)(void* user, GLuint program) = nullptr; // uploads the effect's parameters before a draw
        void* user = nullptr;
    };
    void setProgramOverride(const ProgramOverride* program);
    bool makeCurrent();
    // True when a present waits for the display's vertical blank: the parameters ask for it and the context
    // took the swap interval.
    bool presentWaits() const { return presentWaits_; }
    // The driver's memory-information query (0 none, else the GL extension's token), found once at Init.
    GLenum videoMemoryQuery() const { return videoMemoryQuery_; }
    // Binds a texture for sampling on a unit (effects bind theirs here too), uploading what changed; the
    // unit's sampler object carries the device's sampler states for that index.
    void bindSamplingTexture(int unit, TextureBase* texture);
    // Lets GL code outside the device's translation (the benchmark's yardstick) use the context: what the
    // device has queued goes out first and its render target is bound with a viewport over all of it. The
    // device stays locked until endExternalGL; `touched` says GL state was changed behind the device's back.
    bool beginExternalGL(UINT* width, UINT* height);
    void endExternalGL(bool touched);
    // Waits until GL has carried out what it was given, as a pause between two frames would: nothing is
    // drawn, so the frames before and after are compared as any two frames are.
    void waitForGL();
    // Unchanged frames (D3D9Frames.cpp). A resource's memory is about to be written (any thread): a frame
    // being recorded that named it is drawn first.
    void beforeContentWrite(ContentState& content);
    // Names for new textures and buffers, asked of GL some at a time: asking GL for names makes a GL thread
    // catch up with the calls queued before, so it is done seldom. Device thread only.
    GLuint newTextureName();
    // The storage of a render-target texture released before, made alike (0: none kept); its texels are
    // the caller's to clear.
    GLuint takeSpareTarget(const SpareTarget& wanted);
    // Clears every level of a 2D texture to zero. Leaves the device's framebuffer bound and the scissor and
    // colour mask to be flushed again; a texture's storage is therefore made before a framebuffer is bound
    // for it.
    void clearNewTarget(GLuint texture, UINT levels);
    GLuint newBufferName();
    // GL makes a texture's storage in one call with nothing to read (immutable storage); other ways of
    // making storage with no pixels to copy still make a GL thread catch up.
    bool textureStorage() const { return textureStorage_; }
    // Copies `rows` rows of `rowBytes` bytes, `pitch` apart from `first` on, into a buffer GL reads texels
    // from in its own time, and leaves that buffer bound for unpacking with `offset` the rows' place in it.
    // False (nothing bound) where there is no such buffer or the rows are too many: GL then takes the
    // pixels from memory at the call, which makes a GL thread catch up first.
    bool stageTexels(const uint8_t* first, size_t rowBytes, size_t pitch, size_t rows, size_t* offset);
    // Frames recorded and found to be the picture already shown, so neither drawn nor presented.
    uint64_t skippedFrames() const { return skippedFrames_; }
    // Frames drawn only inside the rectangle where they differ from the picture shown, and the last
    // rectangle.
    uint64_t damagedFrames() const { return damagedFrames_; }
    RECT lastDamage() const { return lastDamage_; }
    const std::vector<RECT>& lastDamageRects() const { return lastDamageRects_; }
    void setDamagePassCost(int64_t pixels) { damagePassCost_ = pixels; }
    // Copies between surfaces (StretchRect) handed to GL.
    uint64_t glCopyCount() const { return glCopyCount_; }
    // Off: every frame is drawn as it comes (tests and benchmarks that time the drawing of one frame again).
    void setFrameSkipping(bool on);
    // Off: StretchRect and Present copy with GL blits instead of drawCopy (the pixel tests compare both).
    void setCopiesDrawn(bool on) { copiesDrawn_ = on; }

  private:
    struct HashKey {
        size_t operator()(const ProgramKey& key) const;
    };
    struct EqualKey {
        bool operator()(const ProgramKey& a, const ProgramKey& b) const {
            return std::memcmp(&a, &b, sizeof(ProgramKey)) == 0;
        }
    };

    // Takes the device lock when the device was made with D3DCREATE_MULTITHREADED.
    class Guard {
      public:
        explicit Guard(Device* device) : mutex_(device->multithreaded_ ? &device->mutex_ : nullptr) {
            if (mutex_)
                mutex_->lock();
        }
        ~Guard() {
            if (mutex_)
                mutex_->unlock();
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

      private:
        DeviceLock* mutex_;
    };

    // The matrices a draw of a batch may have of its own.
    struct DrawMatrices {
        D3DMATRIX world, worldView; // the world-view under the view of the draw
        D3DMATRIX texture[kFixedStages];
        int textureSet = 0; // the draw's stage-0 texture in Batch::textureSets
        bool pretransformed = false;
    };
    // A stage-0 texture of a batch, with its GL name when it joined (a texture made at a released one's
    // address has another) and the states of sampler 0 it is sampled with.
    struct TextureSet {
        IDirect3DBaseTexture9* texture = nullptr;
        GLuint name = 0;
        DWORD sampler[kSamplerStates] = {};
    };
    // Draws waiting to go to GL as one draw; the GL state they need is bound.
    struct Batch {
        bool open = false;
        UINT stride = 0;
        VertexLayout layout;
        uint64_t uniformSerial = 0;
        GLenum firstMode = GL_NONE; // a lone unindexed draw goes out as it came
        UINT firstCount = 0;
        bool indexed = false; // indices were given or several draws joined
        UINT draws = 0;
        UINT vertices = 0;
        IDirect3DBaseTexture9* textures[kSamplers] = {}; // set when the batch began
        std::vector<uint8_t> vertexBytes;
        std::vector<uint32_t> indices;
        // Slot 0 holds the matrices the batch began with; with more than one slot, every vertex names its
        // draw's slot and the batch goes out through slotProgram.
        uint64_t drawMatrixSerial = 0;
        std::vector<DrawMatrices> slots;
        std::vector<uint8_t> vertexSlots;
        Program* slotProgram = nullptr;
        // The stage-0 textures of the draws, the first the one bound when the batch began; with more than
        // one, slotProgram samples the one each slot names.
        std::vector<TextureSet> textureSets;
        // Pre-transformed and transformed draws together: the vertices are held in the pre-transformed
        // layout (a transformed vertex's position gains a fourth component) and each slot says which it is.
        bool mixed = false;
    };
    // `mixes`: the draw is of the other position kind than the batch's and may join it (mixesWithBatch).
    bool joinsBatch(UINT stride, const VertexLayout& layout, bool mixes) const;
    // A draw whose vertices differ from the open batch's only in being pre-transformed or not (a position
    // of four components against three, every other attribute the same) under a program that differs only
    // in that either: both kinds can go out as one draw, each vertex taking its own kind's arithmetic.
    bool mixesWithBatch(UINT stride, const VertexLayout& layout);
    // The stage-0 texture set of a draw joining the open batch: the index of its texture and sampler states
    // among the batch's, the count of them when they are new there, or -1 when the batch cannot take them.
    int textureSetFor() const;
    // A draw joining the open batch under other draw matrices takes a new slot (false when the batch's
    // program has no variant with slots); under the same ones it keeps the last.
    bool takeDrawSlot(bool pretransformed, bool mixes);
    void openBatch(UINT stride, const VertexLayout& layout);
    void takeDrawMatrices(bool pretransformed);
    // `indexBias` is added to every index (a buffer draw's vertices are copied from its lowest index on).
    void appendToBatch(const PrimitiveRow& primitive, UINT count, const void* vertices, UINT vertexCount,
                       UINT stride, const void* indices, D3DFORMAT indexFormat, uint32_t indexBias);
    // A draw of triangles joins the open batch or opens one (the GL state it needs bound first).
    HRESULT drawBatched(const PrimitiveRow& primitive, UINT count, const void* vertices, UINT vertexCount,
                        UINT stride, const void* indices, D3DFORMAT indexFormat, uint32_t indexBias,
                        const VertexLayout& layout);
    // Copies a buffer draw's vertices (from its lowest index to its highest) and indices out of the buffers'
    // memory into the gather vectors; false when they reach past the buffers.
    bool gatherBufferDraw(const PrimitiveRow& primitive, UINT count, UINT vbOffset, UINT stride,
                          IndexBuffer* ib, UINT indexOffsetBytes, INT baseVertex, UINT* vertexCount,
                          uint32_t* indexBias);
    // The variant with draw slots (and `textureSets` stage-0 textures, above 1) of the program of key_ (built
    // on first use), bound, with the device's uniforms as they are now (those of every draw of the batch).
    // With `mixed`, the variant that takes pre-transformed and transformed vertices as each slot says.
    Program* bindSlotProgram(int textureSets, bool mixed);
    void drawSlotted();
    void uploadSlotMatrices(Program& program);
    // Hands the pending batch to GL (no-op when none is open).
    void submitBatch();
    // The start of every GL operation: the context, the pending batch out, released names deleted.
    bool beginGLWork();
    bool indexedUpInRange(const void* indices, D3DFORMAT format, UINT count, UINT vertexCount) const;
    void flushSamplerStates();
    // Gives a GL sampler object the states of one Direct3D sampler.
    void applySamplerStates(GLuint sampler, const DWORD* states);
    void forgetGLBindings();

    void resetStateToDefaults();
    void precompileCommonPrograms();
    // Draws the window's copy nowhere, so that the driver builds its code for it on its own thread while the
    // program starts.
    void warmDriverPrograms();
    // Gives the context the presentation interval of the parameters and notes whether swaps wait.
    void applySwapInterval();
    void createSizeDependent();
    void releaseSizeDependent();
    void collectGarbage();
    // The one step of the three state setters: stores the value through its row, marks the row's groups
    // dirty (only for translated rows) and logs a value that is not drawn once. False when unchanged.
    // `key` numbers the slot across the three tables (kStageKeys, kSamplerKeys).
    bool applyRow(const StateRow& row, const char* prefix, DWORD* slot, uint32_t key, DWORD value,
                  DWORD defaultValue);
    // An UP draw (indices may be null); vertexCount vertices are read from `vertices`.
    HRESULT drawUp(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride, const void* indices,
                   D3DFORMAT indexFormat, UINT vertexCount);
    // A draw from stream 0 (and the index buffer when given).
    HRESULT drawBuffers(const PrimitiveRow& primitive, UINT count, UINT vbOffset, UINT stride,
                        IndexBuffer* ib, UINT indexOffsetBytes, INT baseVertex);
    GLint uploadVertices(const VertexLayout& layout, const void* vertices, size_t bytes, UINT stride);
    bool flush(const VertexLayout& layout);
    void enableClipDistance(bool on);
    void flushTargets();
    void flushFixedState();
    Program* programFor(const ProgramKey& key);
    void buildKey(const VertexLayout& layout, ProgramKey* key);
    void uploadUniforms(Program& program);
    void bindVertexLayout(const VertexLayout& layout, GLuint buffer, size_t baseOffset, UINT stride);
    bool currentLayout(VertexLayout* layout);
    // A GL buffer written front to back by the draws, in segments. Each segment remembers the frame that
    // last wrote it; writing it again waits for the fence that frame's Present left (long done, as a rule),
    // so the storage is reused instead of being given up and made anew, which the software renderer pays
    // in fresh pages every frame. A segment written earlier in the same frame has no fence yet: the ring
    // then takes new storage, twice as large up to a limit. Where GL has buffer storage the ring stays
    // mapped for its life, so an upload is a copy with no GL call (and no wait for a GL thread).
    struct StreamRing {
        static constexpr int kSegments = 4;
        GLenum target = GL_ARRAY_BUFFER;
        GLuint buffer = 0;
        uint8_t* mapped = nullptr; // the storage, when mapped for its life
        bool fixed = false;        // the storage is of fixed size (buffer storage)
        size_t size = 0, head = 0;
        int segment = 0;
        uint64_t written[kSegments] = {}; // the frame that last wrote each segment, from 1 (0: never)
    };
    void makeRing(StreamRing* ring, GLenum target, size_t size);
    void dropRing(StreamRing* ring);
    // Storage of ring.size bytes for the bound ring buffer: a new buffer mapped for its life where GL has
    // buffer storage, else the same buffer's storage given up for a new one.
    void allocateRing(StreamRing& ring);
    // Room for `size` bytes in the ring (bound) at a multiple of `alignment`; returns its offset.
    size_t streamReserve(StreamRing& ring, size_t size, size_t alignment);
    // Copies `size` bytes into the ring at a multiple of `alignment`; returns their offset.
    size_t streamUpload(StreamRing& ring, const void* data, size_t size, size_t alignment);
    void bindUtilityTarget(Surface* surface);
    // Copies the rectangle `from` (texels) of a 2D texture's first level onto the rectangle `to` (pixels, in
    // the orientation GL draws them; its corners may be swapped to mirror) of the framebuffer bound for
    // drawing, sized width x height, as glBlitFramebuffer does. It draws one quad with a program of its own:
    // the software renderer keeps the code it builds for a program's draws between runs, but not the code
    // of its own blits, which it built again at every start. Leaves the GL bindings to be set again.
    void drawCopy(GLuint texture, UINT textureWidth, UINT textureHeight, const RECT& from, const float to[4],
                  int width, int height, bool linear);
    // True when a surface can be read by drawCopy with the texels glBlitFramebuffer would read.
    static bool DrawCopyReads(Surface* surface);
    const LightSlot* findLight(DWORD index) const;
    LightSlot* findLight(DWORD index);
    void setFramebuffer(Surface* color, Surface* depth);
    void fillRect(Surface* surface, const RECT& rect, D3DCOLOR color);

    Direct3D* d3d_;
    UINT adapter_;
    D3DDEVTYPE type_;
    HWND focus_;
    DWORD behavior_;
    D3DPRESENT_PARAMETERS pp_{};
    D3DCAPS9 caps_{};
    std::unique_ptr<platform::gl::GLContext> context_;
    std::shared_ptr<GLGarbage> garbage_;
    std::thread::id deviceThread_;
    DeviceLock mutex_; // taken by Guard under D3DCREATE_MULTITHREADED
    bool multithreaded_ = false;
    bool forcedLost_ = false, failNextReset_ = false, inScene_ = false;
    bool presentWaits_ = false;
    GLenum videoMemoryQuery_ = 0;

    ShadowState state_;
    std::unordered_map<DWORD, LightSlot> lights_;
    IDirect3DBaseTexture9* textures_[kSamplers] = {};
    // Texture and vertex-format changes not yet folded into dirty_: a draw whose textures and vertex format
    // are again those of the open batch (set for one draw and then set back) joins the batch; anything else
    // folds them in before GL work.
    bool texturesChanged_ = false;
    bool vertexFormatChanged_ = false;
    DWORD fvf_ = 0;
    VertexDeclaration* decl_ = nullptr;
    VertexBuffer* stream0_ = nullptr;
    UINT stream0Offset_ = 0, stream0Stride_ = 0;
    IndexBuffer* indices_ = nullptr;
    IDirect3DSurface9* renderTarget_ = nullptr;
    IDirect3DSurface9* depthStencil_ = nullptr;
    // What the bound depth-stencil surface holds everywhere since a clear of all of it, as far as known: a
    // clear to the same value again changes nothing and is left out (a depth-only clear of a buffer with
    // stencil bits is a full pass over it in the software renderer). Forgotten when a draw may write the
    // depth or the stencil, and when another surface is bound or the surfaces are made again.
    struct KnownDepthStencil {
        bool depth = false, stencil = false;
        float z = 0;
        DWORD stencilValue = 0;
    };
    KnownDepthStencil knownDepthStencil_;
    // Before a draw with the current render states: forgets what the draw may write.
    void noteDepthStencilWrites();
    uint32_t dirty_ = DG_ALL;
    uint32_t samplerDirty_ = (1u << kSamplers) - 1; // samplers whose states changed since their flush
    uint64_t uniformSerial_ = 1;
    // Counts the changes of the first world matrix (each also counts in uniformSerial_): a program whose
    // uniforms missed only those changes takes the matrices that depend on it alone.
    uint64_t worldSerial_ = 0;
    // Counts the changes of the first world matrix and the stages' texture matrices (each also counts in
    // uniformSerial_): the matrices a draw of a batch may have of its own.
    uint64_t drawMatrixSerial_ = 0;
    int drawSlotCapacity_ = 0; // slots a batch may fill; 0 when GL cannot give the slot variant
    // The first world matrix times the view, made again only once a uniform changed: a draw's program, its
    // kept box and its batch slot all take it.
    const D3DMATRIX& currentWorldView();
    D3DMATRIX worldView_{};
    uint64_t worldViewSerial_ = 0;
    std::vector<uint8_t> gatherVertices_, gatherIndices_;
    std::vector<uint8_t> mixedVertices_; // a transformed draw's vertices widened to join a mixed batch
    GLint uniformAlignment_ = 256; // the offsets a uniform block may be bound at are multiples of this
    // A slotted batch's block of slots made in memory where the slot ring is not mapped, kept between
    // batches so that none allocates.
    struct SlotUniforms {
        std::vector<uint8_t> block;
    } slotUniforms_;
    // Renewed whenever a render state takes another value (GetRenderStateStamp).
    uint64_t renderStamp_ = NewRenderStateStamp();
    uint64_t drawCount_ = 0, glDrawCount_ = 0;
    bool batching_ = true;
    Batch batch_;
    const ProgramOverride* override_ = nullptr;

    // ---- Unchanged frames (D3D9Frames.cpp)
    // Every call that makes the picture is folded into a fingerprint of the frame, with the state the frame
    // began with, the contents of the resources its draws read and, at Present, the contents left in every
    // surface it wrote. After two presented frames with the same fingerprint the next one is recorded: its
    // calls change the shadow state at once (so getters answer as ever) and are kept in a list instead of
    // going to GL. At Present a frame whose fingerprint is again the same is dropped (the window and every
    // target keep what that picture left); any other is played back from the state it began with and
    // presented. Whatever the list cannot carry (GL work of any other kind, an effect's pass, a write to the
    // memory of a resource the frame used) plays it back at once and the rest of the frame goes to GL.
    template <class T> class Held {
      public:
        Held() = default;
        explicit Held(T* p) : p_(p) {
            if (p_)
                p_->AddRef();
        }
        Held(const Held& o) : Held(o.p_) {}
        Held& operator=(const Held& o) {
            Held copy(o);
            std::swap(p_, copy.p_);
            return *this;
        }
        ~Held() {
            if (p_)
                p_->Release();
        }
        T* get() const { return p_; }

      private:
        T* p_ = nullptr;
    };
    struct FrameStart {
        ShadowState state;
        std::unordered_map<DWORD, LightSlot> lights;
        Held<IDirect3DBaseTexture9> textures[kSamplers];
        DWORD fvf = 0;
        Held<VertexDeclaration> decl;
        Held<VertexBuffer> stream0;
        UINT stream0Offset = 0, stream0Stride = 0;
        Held<IndexBuffer> indices;
        Held<IDirect3DSurface9> renderTarget, depthStencil;
        bool inScene = false;
    };
    // True while calls are fingerprinted (not while a recorded frame is played back).
    bool watching() const { return !replaying_; }
    bool recording() const { return recording_.load(std::memory_order_relaxed); }
    void noteCall(uint64_t hash) { frameHash_ = MixHash(frameHash_, hash); }
    void record(std::function<void()> call) {
        recorded_.push_back(std::move(call));
        if (opRecordPending_) {
            opRecordPending_ = false;
            callsThroughLastOp_ = recorded_.size();
        }
    }
    void noteRead(ContentState& content);
    // A draw's reads (bound textures, and the streams for a buffer draw) and its writes to the targets.
    // A draw from the bound buffers: `first` is the first vertex, or the first index when `indexed`.
    struct BufferDraw {
        D3DPRIMITIVETYPE type;
        INT baseVertex;
        UINT first, count;
        bool indexed;
    };
    // An UP draw's vertices and indices (null when it has none), which bound the pixels it may write.
    struct UpDraw {
        D3DPRIMITIVETYPE type;
        UINT count;
        const void* vertices;
        UINT vertexCount, stride;
        const void* indices;
        D3DFORMAT indexFormat;
    };
    // `up` lets an UP draw be bounded, `draw` a buffer draw when it differs from the last frame's op in its
    // place; neither is when the frame can no longer be compared with another.
    void noteDraw(uint64_t callHash, bool buffers, const UpDraw* up = nullptr,
                  const BufferDraw* draw = nullptr);
    // The pixels an UP draw with pre-transformed positions may write; false when not known.
    // `count` primitives, drawn from `indices` when given. A draw spread over much of the target also leaves
    // the boxes of its primitives' clusters for the op (pendingParts_).
    bool upDrawBox(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT vertexCount, UINT stride,
                   RECT* box, const void* indices = nullptr, D3DFORMAT indexFormat = D3DFMT_INDEX16);
    // The pixels a small draw of the bound buffers may write; false when not known. A transformed draw's
    // box is left to be worked out when asked for (resolveBox): `pending` receives its index then.
    bool bufferDrawBox(const BufferDraw& draw, RECT* box, int32_t* pending);
    // Keeps what places the primitives of `count` transformed vertices (FrameOps::pending); false when the
    // fixed-function transform cannot be followed. Nothing is kept for no vertices: `box` is empty then.
    bool pendTransformedBox(const VertexLayout& layout, const uint8_t* vertices, UINT count, UINT stride,
                            bool lines, RECT* box, int32_t* pending);
    // An op's box, worked out now when it was left pending; false when the op is not bounded.
    bool resolveBox(FrameOps& frame, FrameOp& op) const;
    // Damage: each frame's draws and clears into the back buffer, op by op (D3D9Frames.cpp). A frame whose
    // ops differ from the picture shown only in ops whose pixels are bounded is drawn again only inside the
    // rectangle holding them, over the picture the back buffer still holds.
    enum StateGroup : uint32_t {
        SG_RENDER = 1,
        SG_STAGE = 2,
        SG_SAMPLER = 4,
        SG_MATRICES = 8, // view, projection, texture matrices
        SG_WORLD = 16,   // the first world matrix

        SG_MISC = 32, // viewport, scissor, material, clip planes
        SG_LIGHTS = 64,
        SG_BINDINGS = 128, // textures, vertex format, streams, indices, targets, scene, batching, program
        SG_BLEND_WORLDS = 256, // the world matrices after the first (vertex blending's)
        // The state tables and matrices were written whole (a reset, a frame's start state put back): their
        // running hashes are made again from every slot.
        SG_REHASH = 512,
        SG_ALL = 1023,
    };
    void touchState(uint32_t groups) { stateTouched_ |= groups; }
    uint64_t opStateHash();
    void noteOp(uint64_t hash, const RECT* box, int32_t pending = -1);
    void spoilDamage() { frameOps_.comparable = false; }
    // Checks and moves the content chain of a tracked target around a write the op list holds.
    void trackTargetWrite(Surface* surface, bool after);
    // At Present: false when a tracked target holds content no listed op left.
    void finishFrameOps();
    // The rectangle to draw `now` in over the picture `last` left; false when it must be drawn whole.
    // `rects` receives the rectangles to draw it in, one play-back each (their union is `box`).
    // Works out the boxes it asks for that were left pending.
    bool damageBetween(FrameOps& last, FrameOps& now, RECT* box, std::vector<RECT>* rects) const;
    // The content a write left in a surface: `whole` values stand alone, others are made from the old value
    // and the frame so far; with `unknown`, a value never seen before.
    void noteWrite(Surface* surface, bool color, bool depth, bool stencil, uint64_t whole, bool covers,
                   bool unknown = false);
    void noteWritten(Surface* surface);
    // Plays the recorded calls back now and draws the rest of the frame as it comes.
    void goLive();
    void dropRecording();
    void restoreFrameStart(const FrameStart& start);
    uint64_t startStateHash() const;
    uint64_t frameFingerprint() const;
    // After a Present (shown or skipped): the next frame's fingerprint begins, recorded when `defer`.
    void beginFrame(uint64_t fingerprint, bool defer);
    // True once the window was exposed or resized since the last present.
    bool windowNeedsPicture();

    uint64_t frameHash_ = 0, lastFingerprint_ = 0;
    bool skipping_ = true;
    std::atomic<bool> recording_{false};
    bool replaying_ = false;
    bool liveThisFrame_ = false;
    bool spoiled_ = false; // a resource the recording used was written from another thread
    uint64_t recordingId_ = 0;
    uint64_t skippedFrames_ = 0;
    uint32_t stateTouched_ = SG_ALL;
    // World matrices from this index on were never set (identity): the state hash leaves them out.
    uint32_t worldTop_ = 1;
    uint64_t stateGroupHash_[9] = {}, stateHash_ = 0;
    // The render, stage and sampler tables' hash: a sum over their slots of each slot's mix with its value,
    // moved by a setter that changes a value, so neither a setter nor a draw hashes a table again.
    uint64_t tableHash_ = 0;
    // The view, projection and texture matrices' hash, kept the same way: each matrix's own hash and their
    // sum of mixes.
    uint64_t matrixHashes_[10] = {}, matrixHash_ = 0;
    // MatrixHash of the first world matrix, kept by SetTransform (which hashes the matrix for its call
    // anyway).
    uint64_t worldHash_ = 0;
    // The keys of the three tables' slots: the render states', then the stages' and the samplers' row by row.
    static constexpr uint32_t kStageKeys = kRenderStates;
    static constexpr uint32_t kSamplerKeys = kRenderStates + kStages * kStageStates;
    void rehashState();
    // A matrix of the view, projection and texture matrices (0 view, 1 projection, 2 on the textures')
    // changed to one of MatrixHash `hash`: its share of matrixHash_ is made again.
    void rehashMatrix(int index, uint64_t hash);
    FrameOps frameOps_, lastOps_;
    bool listing_ = false; // the writes noted come from an op the list holds
    bool damageActive_ = false;
    RECT damage_{}, lastDamage_{};
    std::vector<RECT> damageRects_, lastDamageRects_, pendingParts_;
    int64_t damagePassCost_ = -1;
    uint64_t damagedFrames_ = 0;
    uint64_t glCopyCount_ = 0;
    std::vector<std::function<void()>> recorded_;
    // The recorded calls up to the last op's: those after it draw nothing into the targets, so a frame played
    // back once per damaged rectangle plays them only in its last pass.
    size_t callsThroughLastOp_ = 0;
    bool opRecordPending_ = false;
    std::unique_ptr<FrameStart> frameStart_;
    std::vector<Held<IDirect3DSurface9>> written_; // surfaces written this frame, each once
    int presentedWidth_ = -1, presentedHeight_ = -1;

    // GL objects (device thread).
    std::unique_ptr<Surface> backBuffer_;
    std::unique_ptr<Surface> autoDepth_;
    SwapChain swapChain_{this};
    GLuint backBufferTexture_ = 0;
    GLuint framebuffer_ = 0, blitFramebuffer_ = 0, vao_ = 0;
    // The copy program of drawCopy, its sampler and its two rectangles' uniforms (made with the common
    // programs).
    bool copiesDrawn_ = true;
    GLuint copyProgram_ = 0, copySampler_ = 0;
    GLint copyFromLocation_ = -1, copyToLocation_ = -1;
    void makeCopyProgram();
    // Grown when a draw needs more. The slot ring holds the slotted batches' vertex slots and blocks of
    // slots.
    StreamRing vertexRing_, indexRing_, slotRing_;
    // Texels on their way to textures, where the rings stay mapped (no buffer otherwise).
    StreamRing unpackRing_;
    // Frames are counted from 1 by Present, which leaves a fence behind each; the last few are kept.
    static constexpr int kFrameFences = 8;
    uint64_t frame_ = 1;
    GLsync frameFences_[kFrameFences] = {};
    // The last frame whose draws are known done, as Present last found (0: none). Asking GL whether a fence
    // has signalled makes a GL thread catch up with the calls queued before, which Present's own fence has
    // just done, so it is asked there and not during a frame.
    uint64_t doneFrame_ = 0;
    std::vector<GLuint> spareTextureNames_, spareBufferNames_; // names asked for, not given out yet
    // Asks for names while a GL thread has nothing queued (at Present), so a frame rarely has to.
    void keepNamesAtHand();
    // Waits until the draws of `frame` are done; false when that cannot be known.
    bool waitForFrame(uint64_t frame);
    void fenceFrame();
    std::vector<DWORD> activeLights_;
    // The key of the last flush stays valid until a change marks DG_PROGRAM.
    ProgramKey key_{};
    Program* keyProgram_ = nullptr;
    // What the vertex attributes point at now; rebinding is skipped while it is the same.
    VertexLayout boundLayout_{};
    // The layout of `fvfLayoutOf_`, made once per FVF set (currentLayout).
    VertexLayout fvfLayout_{};
    DWORD fvfLayoutOf_ = 0;
    bool fvfLayoutValid_ = false;
    GLuint boundVertexBuffer_ = 0;
    size_t boundVertexBase_ = ~size_t(0);
    UINT boundStride_ = 0;
    GLuint samplers_[kSamplers] = {};
    GLuint setSamplers_[kTextureSets] =
        {};                       // a batch's texture sets sampled under other states than the first
    bool anisotropy_ = false;     // the GL knows anisotropic filtering (asked once)
    // Programs with several stage-0 textures may pick theirs from a sampler array by the draw's set (asked
    // once); a test may have them take branches instead, as on other GLs.
    bool indexedTextureSets_ = false;
    bool textureSetsByBranches_ = false;
    bool bufferStorage_ = false;  // the GL has immutable buffer storage that stays mapped (asked once)
    bool textureStorage_ = false; // the GL has immutable texture storage (asked once)
    // Render-target storage released, newest last, for textures made alike later: new storage costs the
    // software renderer a zero fill of fresh pages, and the pages' return to the system when it goes. A
    // backdrop's texture is made again each time a menu opens. At most kSpareTargetBytes are kept.
    static constexpr size_t kSpareTargetBytes = 16u << 20;
    std::vector<SpareTarget> spareTargets_;
    // Takes in the render-target storage released since last time (the garbage's lock held).
    void keepSpareTargets();
    // Texture names bound on the sampling units, so unchanged ones are not bound again. Textures made or
    // filled for other reasons are bound on the utility unit, which sampling never uses.
    GLuint boundTextures_[kSamplers] = {};
    int activeUnit_ = -1;
    std::unordered_map<ProgramKey, std::unique_ptr<Program>, HashKey, EqualKey> programs_;
    Program* currentProgram_ = nullptr;
    GLuint boundProgram_ = 0;
    int clipDistanceEnabled_ = -1; // GL_CLIP_DISTANCE0 as last set; -1 unknown
    Surface* boundColor_ = nullptr;
    Surface* boundDepth_ = nullptr;
    UINT targetWidth_ = 0, targetHeight_ = 0;
    bool targetNoAlpha_ = false;
};

class Direct3D final : public ComObject<IDirect3D9Ex, IID_IDirect3D9, IID_IDirect3D9Ex> {
  public:
    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* result) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                            D3DFORMAT backBufferFormat, BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT format) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multisample, DWORD* quality) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT targetFormat, D3DFORMAT depthFormat) override;
    HRESULT CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source,
                                        D3DFORMAT target) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HMONITOR GetAdapterMonitor(UINT adapter) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override;
    UINT GetAdapterModeCountEx(UINT adapter, const D3DDISPLAYMODEFILTER* filter) override;
    HRESULT EnumAdapterModesEx(UINT adapter, const D3DDISPLAYMODEFILTER* filter, UINT mode,
                               D3DDISPLAYMODEEX* result) override;
    HRESULT GetAdapterDisplayModeEx(UINT adapter, D3DDISPLAYMODEEX* mode,
                                    D3DDISPLAYROTATION* rotation) override;
    HRESULT CreateDeviceEx(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
                           D3DPRESENT_PARAMETERS* parameters, D3DDISPLAYMODEEX* mode,
                           IDirect3DDevice9Ex** device) override;
};

Device* AsDevice(IDirect3DDevice9* device);
Surface* AsSurface(IDirect3DSurface9* surface);

} // namespace d3d9gl
