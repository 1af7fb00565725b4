// The Direct3D object: one adapter (the GL renderer), its display modes, synthesised capabilities and format
// checks answered from the format table.
#include "platform/d3d9/D3D9Internal.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Our own identifiers: unique inside this program, nothing outside compares them.
#define VELMORRA_IID(name, n)                                                                                \
    const IID name = {0x56d3d900u + (n), 0x3d9a, 0x4c0e, {0x9d, 0x3d, 0, 0, 0, 0, 0, (BYTE)(n)}}
VELMORRA_IID(IID_IDirect3D9, 1);
VELMORRA_IID(IID_IDirect3D9Ex, 2);
VELMORRA_IID(IID_IDirect3DDevice9, 3);
VELMORRA_IID(IID_IDirect3DDevice9Ex, 4);
VELMORRA_IID(IID_IDirect3DDevice9On12, 5);
VELMORRA_IID(IID_IDirect3DResource9, 6);
VELMORRA_IID(IID_IDirect3DBaseTexture9, 7);
VELMORRA_IID(IID_IDirect3DTexture9, 8);
VELMORRA_IID(IID_IDirect3DCubeTexture9, 9);
VELMORRA_IID(IID_IDirect3DSurface9, 10);
VELMORRA_IID(IID_IDirect3DVertexBuffer9, 11);
VELMORRA_IID(IID_IDirect3DIndexBuffer9, 12);
VELMORRA_IID(IID_IDirect3DSwapChain9, 13);
#undef VELMORRA_IID

HRESULT Direct3DCreate9Ex(UINT SDKVersion, IDirect3D9Ex** ppD3D) {
    if (ppD3D == nullptr)
        return D3DERR_INVALIDCALL;
    *ppD3D = nullptr;
    if (SDKVersion != D3D_SDK_VERSION)
        return D3DERR_NOTAVAILABLE;
    *ppD3D = new d3d9gl::Direct3D();
    return D3D_OK;
}

bool Direct3DCreate9On12ExAvailable() {
    return false;
}

HRESULT Direct3DCreate9On12Ex(UINT, D3D9ON12_ARGS*, UINT, IDirect3D9Ex** ppOutputInterface) {
    if (ppOutputInterface)
        *ppOutputInterface = nullptr;
    return D3DERR_NOTAVAILABLE;
}

namespace d3d9gl {

namespace {

// The GL driver does its work on a thread of its own (Mesa's GL thread): the calls the device makes are
// queued and the driver's vertex processing, clipping and triangle set-up run beside the game's thread
// instead of on it. Mesa reads the setting from the environment when a display is first opened, which a
// window or a headless context may do at any time after the program starts, so it is set while the
// program's static objects are made, before any thread could read the environment beside the change. A
// value set before the program started is left as it is.
[[maybe_unused]] const bool g_driverThreadAsked = setenv("mesa_glthread", "true", 0) == 0;

struct RendererStrings {
    bool known = false;
    std::string renderer, vendor, version;
};
std::mutex g_rendererMutex;
RendererStrings g_renderer;

RendererStrings Renderer() {
    {
        std::lock_guard<std::mutex> lock(g_rendererMutex);
        if (g_renderer.known)
            return g_renderer;
    }
    // No device yet: ask a short-lived headless context.
    RendererStrings strings;
    std::string error;
    if (auto context = platform::gl::CreateSurfacelessContext(&error)) {
        strings.renderer = (const char*)glGetString(GL_RENDERER);
        strings.vendor = (const char*)glGetString(GL_VENDOR);
        strings.version = (const char*)glGetString(GL_VERSION);
        strings.known = true;
    }
    std::lock_guard<std::mutex> lock(g_rendererMutex);
    if (strings.known)
        g_renderer = strings;
    return strings;
}

bool IsDisplayFormat(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5;
}

bool IsBackBufferFormat(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_R5G6B5;
}

} // namespace

void RememberRendererStrings() {
    RendererStrings strings;
    strings.renderer = (const char*)glGetString(GL_RENDERER);
    strings.vendor = (const char*)glGetString(GL_VENDOR);
    strings.version = (const char*)glGetString(GL_VERSION);
    strings.known = true;
    std::lock_guard<std::mutex> lock(g_rendererMutex);
    g_renderer = strings;
}

// Each display SDL knows is an adapter; before SDL's video runs there is one adapter with a list of common
// sizes up to an assumed desktop.
UINT AdapterCount() {
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return 1;
    return (UINT)std::max(SDL_GetNumVideoDisplays(), 1);
}

void DesktopMode(D3DDISPLAYMODE* mode, UINT adapter) {
    mode->Width = 1920;
    mode->Height = 1080;
    mode->RefreshRate = 60;
    mode->Format = D3DFMT_X8R8G8B8;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode((int)adapter, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
            mode->Width = (UINT)desktop.w;
            mode->Height = (UINT)desktop.h;
            mode->RefreshRate = desktop.refresh_rate > 0 ? (UINT)desktop.refresh_rate : 60;
        }
    }
}

std::vector<D3DDISPLAYMODE> AdapterModes(UINT adapter, D3DFORMAT format) {
    std::vector<D3DDISPLAYMODE> modes;
    if (!IsDisplayFormat(format) || adapter >= AdapterCount())
        return modes;
    D3DDISPLAYMODE desktop;
    DesktopMode(&desktop, adapter);
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        // The display's own modes, each size and rate once; both display formats present them.
        for (int i = 0, n = SDL_GetNumDisplayModes((int)adapter); i < n; ++i) {
            SDL_DisplayMode m;
            if (SDL_GetDisplayMode((int)adapter, i, &m) != 0 || m.w <= 0 || m.h <= 0)
                continue;
            const UINT rate = m.refresh_rate > 0 ? (UINT)m.refresh_rate : desktop.RefreshRate;
            const bool seen = std::any_of(modes.begin(), modes.end(), [&](const D3DDISPLAYMODE& k) {
                return k.Width == (UINT)m.w && k.Height == (UINT)m.h && k.RefreshRate == rate;
            });
            if (!seen)
                modes.push_back({(UINT)m.w, (UINT)m.h, rate, format});
        }
        if (!modes.empty())
            return modes;
    }
    static const UINT kSizes[][2] = {{640, 480},   {800, 600},   {1024, 768}, {1280, 720},
                                     {1280, 800},  {1280, 1024}, {1366, 768}, {1600, 900},
                                     {1920, 1080}, {2560, 1440}, {3840, 2160}};
    for (const auto& size : kSizes)
        if (size[0] <= desktop.Width && size[1] <= desktop.Height)
            modes.push_back({size[0], size[1], desktop.RefreshRate, format});
    bool haveDesktop = std::any_of(modes.begin(), modes.end(), [&](const D3DDISPLAYMODE& m) {
        return m.Width == desktop.Width && m.Height == desktop.Height;
    });
    if (!haveDesktop)
        modes.push_back({desktop.Width, desktop.Height, desktop.RefreshRate, format});
    return modes;
}

void SynthesiseCaps(D3DCAPS9* caps, UINT adapter, D3DDEVTYPE type) {
    std::memset(caps, 0, sizeof *caps);
    caps->DeviceType = type;
    caps->AdapterOrdinal = adapter;
    caps->Caps2 = D3DCAPS2_DYNAMICTEXTURES | D3DCAPS2_CANAUTOGENMIPMAP | D3DCAPS2_FULLSCREENGAMMA;
    caps->Caps3 =
        D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD | D3DCAPS3_COPY_TO_VIDMEM | D3DCAPS3_COPY_TO_SYSTEMMEM;
    caps->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    caps->CursorCaps = D3DCURSORCAPS_COLOR;
    caps->DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY |
                    D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TLVERTEXVIDEOMEMORY |
                    D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                    D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
                    D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT |
                    D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_PUREDEVICE;
    caps->PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW |
                              D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_COLORWRITEENABLE |
                              D3DPMISCCAPS_CLIPTLVERTS | D3DPMISCCAPS_TSSARGTEMP | D3DPMISCCAPS_BLENDOP |
                              D3DPMISCCAPS_PERSTAGECONSTANT | D3DPMISCCAPS_FOGANDSPECULARALPHA |
                              D3DPMISCCAPS_SEPARATEALPHABLEND;
    caps->RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX |
                       D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_FOGRANGE |
                       D3DPRASTERCAPS_ANISOTROPY | D3DPRASTERCAPS_ZFOG | D3DPRASTERCAPS_COLORPERSPECTIVE |
                       D3DPRASTERCAPS_SCISSORTEST | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS |
                       D3DPRASTERCAPS_DEPTHBIAS;
    caps->ZCmpCaps = caps->AlphaCmpCaps = 0xFF;
    caps->SrcBlendCaps = caps->DestBlendCaps = 0x3FFF;
    caps->ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
                      D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGGOURAUD;
    // Non-power-of-two and non-square sizes are allowed: neither POW2 nor SQUAREONLY is set.
    caps->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                        D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
    caps->TextureFilterCaps = caps->CubeTextureFilterCaps =
        D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC |
        D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
        D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    caps->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                               D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV |
                               D3DPTADDRESSCAPS_MIRRORONCE;
    caps->MaxTextureWidth = caps->MaxTextureHeight = 8192;
    caps->MaxTextureRepeat = 8192;
    caps->MaxTextureAspectRatio = 8192;
    caps->MaxAnisotropy = 16;
    caps->MaxVertexW = 1e10f;
    caps->GuardBandLeft = caps->GuardBandTop = -32768.0f;
    caps->GuardBandRight = caps->GuardBandBottom = 32768.0f;
    caps->StencilCaps = 0x1FF;
    caps->FVFCaps = 8 | D3DFVFCAPS_DONOTSTRIPELEMENTS;
    caps->TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                          D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X |
                          D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED | D3DTEXOPCAPS_ADDSIGNED2X |
                          D3DTEXOPCAPS_SUBTRACT | D3DTEXOPCAPS_ADDSMOOTH | D3DTEXOPCAPS_BLENDDIFFUSEALPHA |
                          D3DTEXOPCAPS_BLENDTEXTUREALPHA | D3DTEXOPCAPS_BLENDFACTORALPHA |
                          D3DTEXOPCAPS_BLENDTEXTUREALPHAPM | D3DTEXOPCAPS_BLENDCURRENTALPHA;
    caps->MaxTextureBlendStages = kFixedStages;
    caps->MaxSimultaneousTextures = kFixedStages;
    caps->VertexProcessingCaps = D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                                 D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    caps->MaxActiveLights = kMaxLights;
    caps->MaxUserClipPlanes = D3DMAXUSERCLIPPLANES;
    caps->MaxPointSize = 64.0f;
    caps->MaxPrimitiveCount = 0xFFFFF;
    caps->MaxVertexIndex = 0xFFFFFF;
    caps->MaxStreams = 1;
    caps->MaxStreamStride = 508;
    caps->VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps->MaxVertexShaderConst = 256;
    caps->PixelShaderVersion = D3DPS_VERSION(3, 0);
    caps->PixelShader1xMaxValue = 65504.0f;
    caps->MasterAdapterOrdinal = adapter;
    caps->NumberOfAdaptersInGroup = 1;
    caps->NumSimultaneousRTs = 1;
    caps->StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                                  D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    caps->VS20Caps.NumTemps = 32;
    caps->PS20Caps.NumTemps = 32;
    caps->PS20Caps.NumInstructionSlots = 512;
    caps->MaxVShaderInstructionsExecuted = 65535;
    caps->MaxPShaderInstructionsExecuted = 65535;
    caps->MaxVertexShader30InstructionSlots = 32768;
    caps->MaxPixelShader30InstructionSlots = 32768;
}

HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier) {
    if (adapter >= AdapterCount() || identifier == nullptr)
        return D3DERR_INVALIDCALL;
    std::memset(identifier, 0, sizeof *identifier);
    RendererStrings strings = Renderer();
    snprintf(identifier->Description, sizeof identifier->Description, "%s",
             strings.known ? strings.renderer.c_str() : "OpenGL");
    snprintf(identifier->Driver, sizeof identifier->Driver, "%s",
             strings.known ? strings.vendor.c_str() : "OpenGL");
    snprintf(identifier->DeviceName, sizeof identifier->DeviceName, "%s", "\\\\.\\DISPLAY1");
    // The driver version is the last dotted number in GL_VERSION ("4.5 (Core Profile) Mesa 22.3.6").
    unsigned parts[4] = {0, 0, 0, 0};
    const std::string& version = strings.version;
    size_t start = std::string::npos;
    for (size_t i = 0; i < version.size(); ++i)
        if (isdigit((unsigned char)version[i]) && (i == 0 || version[i - 1] == ' '))
            start = i;
    if (start != std::string::npos)
        sscanf(version.c_str() + start, "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
    identifier->DriverVersion.u.HighPart = (LONG)((parts[0] & 0xFFFF) << 16 | (parts[1] & 0xFFFF));
    identifier->DriverVersion.u.LowPart = (parts[2] & 0xFFFF) << 16 | (parts[3] & 0xFFFF);
    identifier->WHQLLevel = 0;
    return D3D_OK;
}

UINT Direct3D::GetAdapterCount() {
    return AdapterCount();
}

UINT Direct3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
    return (UINT)AdapterModes(adapter, format).size();
}

HRESULT Direct3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* result) {
    if (adapter >= AdapterCount() || result == nullptr)
        return D3DERR_INVALIDCALL;
    auto modes = AdapterModes(adapter, format);
    if (modes.empty())
        return D3DERR_NOTAVAILABLE;
    if (mode >= modes.size())
        return D3DERR_INVALIDCALL;
    *result = modes[mode];
    return D3D_OK;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    if (adapter >= AdapterCount() || mode == nullptr)
        return D3DERR_INVALIDCALL;
    DesktopMode(mode, adapter);
    return D3D_OK;
}

HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed) {
    if (adapter >= AdapterCount() || type != D3DDEVTYPE_HAL)
        return D3DERR_INVALIDCALL;
    if (!IsDisplayFormat(adapterFormat))
        return D3DERR_NOTAVAILABLE;
    if (backBufferFormat == D3DFMT_UNKNOWN && windowed)
        return D3D_OK;
    return IsBackBufferFormat(backBufferFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE resourceType, D3DFORMAT format) {
    if (adapter >= AdapterCount() || type != D3DDEVTYPE_HAL)
        return D3DERR_INVALIDCALL;
    if (!IsDisplayFormat(adapterFormat))
        return D3DERR_NOTAVAILABLE;
    return FormatUsable(format, usage, resourceType) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT, BOOL,
                                             D3DMULTISAMPLE_TYPE multisample, DWORD* quality) {
    if (adapter >= AdapterCount() || type != D3DDEVTYPE_HAL)
        return D3DERR_INVALIDCALL;
    if (quality)
        *quality = 1;
    return multisample == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT targetFormat,
                                         D3DFORMAT depthFormat) {
    if (adapter >= AdapterCount() || type != D3DDEVTYPE_HAL)
        return D3DERR_INVALIDCALL;
    const FormatInfo* target = FindFormat(targetFormat);
    const FormatInfo* depth = FindFormat(depthFormat);
    if (!target || !(target->caps & FC_RENDERTARGET || target->caps & FC_DISPLAY) || !depth ||
        !(depth->caps & FC_DEPTHSTENCIL))
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT Direct3D::CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source,
                                              D3DFORMAT target) {
    if (adapter >= AdapterCount() || type != D3DDEVTYPE_HAL)
        return D3DERR_INVALIDCALL;
    return IsBackBufferFormat(source) && IsBackBufferFormat(target) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
    if (adapter >= AdapterCount() || caps == nullptr)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    SynthesiseCaps(caps, adapter, type);
    return D3D_OK;
}

HMONITOR Direct3D::GetAdapterMonitor(UINT adapter) {
    // The display's monitor handle, as the window layer numbers monitors (display index + 1).
    return adapter < AdapterCount() ? reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(adapter + 1))
                                    : nullptr;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
                               D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) {
    IDirect3DDevice9Ex* ex = nullptr;
    HRESULT hr = CreateDeviceEx(adapter, type, focus, behavior, parameters, nullptr, &ex);
    if (device)
        *device = ex;
    return hr;
}

UINT Direct3D::GetAdapterModeCountEx(UINT adapter, const D3DDISPLAYMODEFILTER* filter) {
    return filter ? GetAdapterModeCount(adapter, filter->Format) : 0;
}

HRESULT Direct3D::EnumAdapterModesEx(UINT adapter, const D3DDISPLAYMODEFILTER* filter, UINT mode,
                                     D3DDISPLAYMODEEX* result) {
    if (filter == nullptr || result == nullptr)
        return D3DERR_INVALIDCALL;
    D3DDISPLAYMODE plain;
    HRESULT hr = EnumAdapterModes(adapter, filter->Format, mode, &plain);
    if (FAILED(hr))
        return hr;
    *result = {sizeof(D3DDISPLAYMODEEX), plain.Width,  plain.Height,
               plain.RefreshRate,        plain.Format, D3DSCANLINEORDERING_PROGRESSIVE};
    return D3D_OK;
}

HRESULT Direct3D::GetAdapterDisplayModeEx(UINT adapter, D3DDISPLAYMODEEX* mode,
                                          D3DDISPLAYROTATION* rotation) {
    if (mode == nullptr)
        return D3DERR_INVALIDCALL;
    D3DDISPLAYMODE plain;
    HRESULT hr = GetAdapterDisplayMode(adapter, &plain);
    if (FAILED(hr))
        return hr;
    *mode = {sizeof(D3DDISPLAYMODEEX), plain.Width,  plain.Height,
             plain.RefreshRate,        plain.Format, D3DSCANLINEORDERING_PROGRESSIVE};
    if (rotation)
        *rotation = D3DDISPLAYROTATION_IDENTITY;
    return D3D_OK;
}

HRESULT Direct3D::CreateDeviceEx(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
                                 D3DPRESENT_PARAMETERS* parameters, D3DDISPLAYMODEEX* mode,
                                 IDirect3DDevice9Ex** device) {
    if (device == nullptr || parameters == nullptr)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter >= AdapterCount())
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    if (!parameters->Windowed && mode != nullptr && mode->Size != sizeof(D3DDISPLAYMODEEX))
        return D3DERR_INVALIDCALL;
    HWND window = parameters->hDeviceWindow ? parameters->hDeviceWindow : focus;
    std::string error;
    auto context = platform::gl::CreateContextForWindow(window, &error);
    if (!context) {
        Log("no OpenGL context: %s", error.c_str());
        return D3DERR_NOTAVAILABLE;
    }
    auto* created = new Device(this, adapter, type, focus, behavior);
    HRESULT hr = created->Init(parameters, std::move(context));
    if (FAILED(hr)) {
        created->Release();
        return hr;
    }
    *device = created;
    return D3D_OK;
}

} // namespace d3d9gl
