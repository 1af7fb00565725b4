// A recording Direct3D 9Ex device and object for tests: every call is recorded as text, Get* reads back what
// Set* stored, and any call can be made to fail. Resources are plain memory. Benchmarks use them counting
// instead of recording (FakeDirect3D::UseForBenchmarks).
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/win32/zeroed.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class FakeDevice;
class FakeDirect3D;

// The calls a fake answers and the failures a test asks of it. Tests read each call as text; benchmarks
// only count them, so that what they time is the calling code rather than the text of its calls.
class FakeCallLog {
  public:
    std::vector<std::string> calls; // "SetRenderState(27, 1)", in call order; empty while only counting
    // Makes every later call of the named method return `result` (D3D_OK removes the failure).
    void Fail(const std::string& method, HRESULT result) { failures_[method] = result; }
    bool Called(const std::string& text) const;
    // The calls made since the last clear, recorded or counted.
    size_t CallCount() const { return counting_ ? counted_ : calls.size(); }
    void ClearCalls() {
        calls.clear();
        counted_ = 0;
    }

  protected:
    // Logs the call of `method` with its arguments and answers the failure asked for it, if any.
    template <class... T> HRESULT record(const char* method, const T&... arguments);
    bool counting_ = false;
    size_t counted_ = 0;
    std::map<std::string, HRESULT> failures_;
};

// Resource memory zeroed by calloc, as the GL device keeps its system-memory texels.
using FakeBytes = platform::ZeroedBytes;

// Resources record nothing themselves; they keep their description and bytes so locks work.
class FakeSurface final : public IDirect3DSurface9 {
  public:
    FakeSurface(FakeDevice* device, const D3DSURFACE_DESC& desc, IUnknown* container = nullptr);
    HRESULT QueryInterface(REFIID riid, void** object) override;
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
    ULONG refs() const { return refs_; }

  private:
    FakeDevice* device_;
    D3DSURFACE_DESC desc_;
    IUnknown* container_;
    ULONG refs_ = 1;
    FakeBytes bytes_;
};

class FakeTexture final : public IDirect3DTexture9 {
  public:
    FakeTexture(FakeDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                D3DPOOL pool);
    ~FakeTexture() override;
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD SetLOD(DWORD) override { return 0; }
    DWORD GetLOD() override { return 0; }
    DWORD GetLevelCount() override { return (DWORD)levels_.size(); }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override { return D3D_OK; }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return D3DTEXF_LINEAR; }
    void GenerateMipSubLevels() override {}
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }
    ULONG refs() const { return refs_; }

  private:
    FakeDevice* device_;
    ULONG refs_ = 1;
    std::vector<std::unique_ptr<FakeSurface>> levels_;
};

class FakeBuffer final : public IDirect3DVertexBuffer9, public IDirect3DIndexBuffer9 {
  public:
    FakeBuffer(FakeDevice* device, UINT length, DWORD usage, DWORD fvf, D3DFORMAT format, D3DPOOL pool,
               bool index);
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return index_ ? D3DRTYPE_INDEXBUFFER : D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override { return D3D_OK; }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

  private:
    FakeDevice* device_;
    ULONG refs_ = 1;
    bool index_;
    DWORD usage_, fvf_;
    D3DFORMAT format_;
    D3DPOOL pool_;
    FakeBytes bytes_;
};

// A vertex declaration keeps its elements (only benchmarks' devices make them).
class FakeVertexDeclaration final : public IDirect3DVertexDeclaration9 {
  public:
    FakeVertexDeclaration(FakeDevice* device, const D3DVERTEXELEMENT9* elements);
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;

  private:
    FakeDevice* device_;
    ULONG refs_ = 1;
    std::vector<D3DVERTEXELEMENT9> elements_; // with the end mark
};

class FakeDevice final : public IDirect3DDevice9Ex, public FakeCallLog {
  public:
    FakeDevice();
    ~FakeDevice() override;

    // ---- Test controls ----
    // Count of recorded calls whose text starts with `prefix`.
    size_t Count(const std::string& prefix) const;
    // ... and that end with `suffix` (the last arguments).
    size_t Count(const std::string& prefix, const std::string& suffix) const;
    D3DCAPS9 caps{};
    D3DPRESENT_PARAMETERS presentParameters{};
    D3DDISPLAYMODE displayMode{1920, 1080, 60, D3DFMT_X8R8G8B8};
    // Adapters with their desktop mode, their display modes (each answers for its own format) and monitor.
    // Empty: one adapter whose desktop and only mode is displayMode.
    struct Adapter {
        D3DDISPLAYMODE desktop{1920, 1080, 60, D3DFMT_X8R8G8B8};
        std::vector<D3DDISPLAYMODE> modes;
        HMONITOR monitor = nullptr;
    };
    std::vector<Adapter> adapters;
    UINT availableTextureMem = 256u << 20;
    // What Lock of every vertex and index buffer answers while it is a failure code.
    HRESULT bufferLockResult = D3D_OK;
    ULONG refs() const { return refs_; }
    std::map<DWORD, DWORD> renderStates;
    std::map<std::pair<DWORD, DWORD>, DWORD> stageStates, samplerStates;
    std::map<DWORD, D3DMATRIX> transforms;
    std::map<DWORD, D3DLIGHT9> lights;
    std::map<DWORD, BOOL> lightEnabled;
    D3DVIEWPORT9 viewport{0, 0, 1280, 720, 0.0f, 1.0f};
    D3DMATERIAL9 material{};
    RECT scissor{};
    DWORD fvf = 0;
    IDirect3DBaseTexture9* textures[16] = {};
    IDirect3DSurface9* renderTarget = nullptr;
    IDirect3DSurface9* depthStencil = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;

    // ---- IUnknown ----
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;

    // ---- IDirect3DDevice9 ----
    HRESULT TestCooperativeLevel() override;
    UINT GetAvailableTextureMem() override;
    HRESULT EvictManagedResources() override;
    HRESULT GetDirect3D(IDirect3D9** d3d) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
    HRESULT SetCursorProperties(UINT x, UINT y, IDirect3DSurface9* bitmap) override;
    void SetCursorPosition(int x, int y, DWORD flags) override;
    BOOL ShowCursor(BOOL show) override;
    HRESULT GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) override;
    UINT GetNumberOfSwapChains() override { return 1; }
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;
    HRESULT SetDialogBoxMode(BOOL enable) override;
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
    HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* rect, IDirect3DSurface9* dest,
                          const POINT* point) override;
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
    // Moves whenever renderStates (written by SetRenderState or by a test itself) or a failure set with Fail
    // differs from what the last call saw.
    uint64_t GetRenderStateStamp() override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetScissorRect(const RECT* rect) override;
    HRESULT GetScissorRect(RECT* rect) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT minIndex, UINT vertices, UINT start,
                                 UINT count) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertices, UINT count,
                                   const void* indices, D3DFORMAT format, const void* data,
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

    // ---- IDirect3DDevice9Ex ----
    HRESULT PresentEx(const RECT*, const RECT*, HWND, const void*, DWORD) override;
    HRESULT CheckDeviceState(HWND window) override;
    HRESULT ResetEx(D3DPRESENT_PARAMETERS* parameters, D3DDISPLAYMODEEX* mode) override;
    HRESULT GetDisplayModeEx(UINT swapChain, D3DDISPLAYMODEEX* mode, D3DDISPLAYROTATION* rotation) override;

    // The last vertex data given to a UP draw, copied (not while counting).
    std::vector<uint8_t> lastVertices;
    UINT lastStride = 0;

  private:
    friend class FakeDirect3D;
    ULONG refs_ = 1;
    // The object that made the device; GetDirect3D hands it out only for benchmarks (tests expect none).
    FakeDirect3D* direct3d_ = nullptr;
    // What GetRenderStateStamp saw last, and its answer.
    std::map<DWORD, DWORD> stampedStates_;
    std::map<std::string, HRESULT> stampedFailures_;
    uint64_t renderStamp_ = NewRenderStateStamp();
    IDirect3DVertexBuffer9* stream_ = nullptr;
    IDirect3DIndexBuffer9* indices_ = nullptr;
};

// A Direct3D object answering from fields; CreateDeviceEx hands out `device` (one more reference).
class FakeDirect3D final : public IDirect3D9Ex, public FakeCallLog {
  public:
    FakeDirect3D();
    ~FakeDirect3D() override;
    // For benchmarks: this object and its device count their calls instead of recording them (and keep no
    // copy of the vertices of UP draws), and the device answers as the game's device does where the tests'
    // device refuses: GetDirect3D hands out this object, so format checks pass and pictures become textures
    // that the texture cache finds while they are held (on the tests' device every picture load fails at its
    // format check), and CreateVertexDeclaration makes one, so meshes draw.
    void UseForBenchmarks();
    FakeDevice* device; // owned (one reference)
    D3DCAPS9 caps{};
    D3DDISPLAYMODE displayMode{1920, 1080, 60, D3DFMT_X8R8G8B8};
    // Adapters with their desktop mode, their display modes (each answers for its own format) and monitor.
    // Empty: one adapter whose desktop and only mode is displayMode.
    struct Adapter {
        D3DDISPLAYMODE desktop{1920, 1080, 60, D3DFMT_X8R8G8B8};
        std::vector<D3DDISPLAYMODE> modes;
        HMONITOR monitor = nullptr;
    };
    std::vector<Adapter> adapters;
    D3DADAPTER_IDENTIFIER9 identifier{};
    // CheckDeviceFormat answers D3DERR_NOTAVAILABLE for these formats.
    std::set<D3DFORMAT> refusedFormats;
    DWORD lastBehavior = 0;
    bool lastHadFullscreenMode = false;
    D3DDISPLAYMODEEX lastFullscreenMode{};
    ULONG refs() const { return refs_; }

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;
    UINT GetAdapterCount() override { return adapters.empty() ? 1 : (UINT)adapters.size(); }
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
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT target,
                                   D3DFORMAT depth) override;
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

  private:
    ULONG refs_ = 1;
};

} // namespace testsupport
