// The Direct3D device object: creation, reports, reset and release, and the drawing helpers.
#include "app/D3DApplication.h"
#include "qlib/RegistrySettings.h"

#include "app/D3DEffect.h"
#include "app/D3DSurface.h"
#include "qlib/HResult.h"
#include "qlib/log.h"

#include <new>
#include <utility>
#include <vector>

D3DPRESENT_PARAMETERS g_presentParameters{};
UINT g_deviceAdapter = 0;
float ScreenQuadDepth = 0.0f;
D3DApplication* D3DApplication::s_instance = nullptr;

namespace {

DefaultDisplaySettings g_defaultDisplaySettings;
IDisplaySettings* g_displaySettings = &g_defaultDisplaySettings;
D3DResourceHooks g_d3_d_application_hooks;
Direct3DFactory g_d3_d_application_factory = nullptr;

std::vector<std::pair<D3DResetListener, void*>>& Listeners() {
    static std::vector<std::pair<D3DResetListener, void*>> listeners;
    return listeners;
}

void D3DApplicationLogFailure(const char* operation, HRESULT hr) {
    quillon::log_print("%s: %s", operation, HResultName(hr));
}

HRESULT MakeDirect3D(IDirect3D9Ex** d3d) {
    return g_d3_d_application_factory ? g_d3_d_application_factory(D3D_SDK_VERSION, d3d)
                                      : Direct3DCreate9Ex(D3D_SDK_VERSION, d3d);
}

HRESULT MakeDirect3D9On12(IDirect3D9Ex** d3d) {
    D3D9ON12_ARGS args{};
    args.Enable9On12 = TRUE;
    return Direct3DCreate9On12Ex(D3D_SDK_VERSION, &args, 1, d3d);
}

} // namespace

void DefaultDisplaySettings::ApplyDisplaySettings(D3DPRESENT_PARAMETERS* p) {
    p->Windowed = TRUE;
    p->BackBufferFormat = D3DFMT_X8R8G8B8;
    p->SwapEffect = D3DSWAPEFFECT_DISCARD;
    p->MultiSampleType = D3DMULTISAMPLE_NONE;
    p->MultiSampleQuality = 0;
    if (p->EnableAutoDepthStencil)
        p->AutoDepthStencilFormat = D3DFMT_D24S8;
    p->FullScreen_RefreshRateInHz = 0;
    p->PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
}

void SetDisplaySettings(IDisplaySettings* settings) {
    g_displaySettings = settings ? settings : &g_defaultDisplaySettings;
}

IDisplaySettings& DisplaySettings() {
    return *g_displaySettings;
}

namespace {
void (*g_stopMeshLoader)() = nullptr;
} // namespace

void SetStopMeshLoader(void (*stop)()) {
    g_stopMeshLoader = stop;
}

void (*StopMeshLoader())() {
    return g_stopMeshLoader;
}

void SetD3DResourceHooks(const D3DResourceHooks& hooks) {
    g_d3_d_application_hooks = hooks;
}

void SetDirect3DFactory(Direct3DFactory factory) {
    g_d3_d_application_factory = factory;
}

void InitPresentParameters(D3DPRESENT_PARAMETERS* p, UINT width, UINT height, HWND window, bool windowed,
                           bool vsync) {
    *p = D3DPRESENT_PARAMETERS{};
    p->BackBufferWidth = width;
    p->BackBufferHeight = height;
    p->BackBufferFormat = D3DFMT_UNKNOWN;
    p->BackBufferCount = 1;
    p->MultiSampleType = D3DMULTISAMPLE_NONE;
    p->SwapEffect = D3DSWAPEFFECT_DISCARD;
    p->hDeviceWindow = window;
    p->Windowed = windowed ? TRUE : FALSE;
    p->EnableAutoDepthStencil = TRUE;
    p->AutoDepthStencilFormat = D3DFMT_D16;
    p->Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER | D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
    p->FullScreen_RefreshRateInHz = 0;
    p->PresentationInterval = vsync ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE;
}

CriticalSection& GraphicsLock() {
    static CriticalSection lock;
    return lock;
}

// ---- Life
// -----------------------------------------------------------------------------------------------------

bool D3DApplication::Create(bool prefer9On12) {
    Release();
    auto* app = new (std::nothrow) D3DApplication();
    if (app == nullptr)
        return false;
    s_instance = app;
    IDirect3D9Ex* d3d = nullptr;
    HRESULT hr;
    if (!Direct3DCreate9On12ExAvailable()) {
        hr = MakeDirect3D(&d3d);
    } else if (!prefer9On12) {
        hr = MakeDirect3D(&d3d);
        if (FAILED(hr) || d3d == nullptr)
            hr = MakeDirect3D9On12(&d3d);
    } else {
        hr = MakeDirect3D9On12(&d3d);
        if (FAILED(hr) || d3d == nullptr)
            hr = MakeDirect3D(&d3d);
    }
    if (FAILED(hr) || d3d == nullptr) {
        delete app;
        s_instance = nullptr;
        return false;
    }
    app->d3d = d3d;
    return true;
}

void D3DApplication::Release() {
    CriticalSectionLock lock(GraphicsLock());
    D3DApplication* app = s_instance;
    if (app == nullptr)
        return;
    if (g_d3_d_application_hooks.releaseFonts)
        g_d3_d_application_hooks.releaseFonts();
    if (g_d3_d_application_hooks.stopMeshLoader)
        g_d3_d_application_hooks.stopMeshLoader();
    D3DEffect::ReleaseAll();
    D3DSurface::ReleaseAll();
    if (g_d3_d_application_hooks.releasePlanes)
        g_d3_d_application_hooks.releasePlanes();
    if (g_d3_d_application_hooks.releaseTextures)
        g_d3_d_application_hooks.releaseTextures();
    if (g_d3_d_application_hooks.clearTextureNames)
        g_d3_d_application_hooks.clearTextureNames();
    if (g_d3_d_application_hooks.clearImageCache)
        g_d3_d_application_hooks.clearImageCache();
    if (app->device)
        app->device->Release();
    if (app->d3d)
        app->d3d->Release();
    delete app;
    s_instance = nullptr;
}

void D3DApplication::AddResetListener(D3DResetListener listener, void* user) {
    Listeners().emplace_back(listener, user);
}

int D3DApplication::RemoveResetListener(D3DResetListener listener, void* user) {
    auto& listeners = Listeners();
    for (auto it = listeners.begin(); it != listeners.end(); ++it)
        if (it->first == listener && it->second == user) {
            listeners.erase(it);
            return 1;
        }
    return 0;
}

// ---- Device
// ---------------------------------------------------------------------------------------------------

HRESULT D3DApplication::QueryCaps(UINT adapterOrdinal, D3DDEVTYPE type) {
    caps.DeviceType = (D3DDEVTYPE)0;
    HRESULT hr = d3d->GetDeviceCaps(adapterOrdinal, type, &caps);
    D3DDISPLAYMODE desktop{};
    if (SUCCEEDED(hr))
        hr = d3d->GetAdapterDisplayMode(adapterOrdinal, &desktop);
    if (SUCCEEDED(hr)) {
        if (SUCCEEDED(d3d->CheckDeviceType(adapterOrdinal, type, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE)))
            supportFlags |= 1;
        hr = d3d->CheckDeviceType(adapterOrdinal, type, desktop.Format, desktop.Format, TRUE);
        adapter = adapterOrdinal;
        deviceType = type;
        if (SUCCEEDED(hr))
            supportFlags |= 2;
    }
    if (FAILED(hr))
        D3DApplicationLogFailure("", hr);
    return hr;
}

bool D3DApplication::FullScreenMode(D3DDISPLAYMODEEX* mode) const {
    if (presentParameters.Windowed)
        return false;
    *mode = {sizeof(D3DDISPLAYMODEEX),           presentParameters.BackBufferWidth,
             presentParameters.BackBufferHeight, presentParameters.FullScreen_RefreshRateInHz,
             presentParameters.BackBufferFormat, D3DSCANLINEORDERING_UNKNOWN};
    return true;
}

HRESULT D3DApplication::SetDevice(const D3DPRESENT_PARAMETERS* parameters, D3DDEVTYPE type) {
    if (parameters)
        presentParameters = *parameters;
    if (device) {
        device->Release();
        device = nullptr;
    }
    HRESULT hr = QueryCaps(g_deviceAdapter, type);
    if (FAILED(hr)) {
        D3DApplicationLogFailure("D3DApp::SetDevice", hr);
        return hr;
    }
    bool hardware =
        (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) && caps.VertexShaderVersion >= D3DVS_VERSION(1, 2);
    DWORD behavior = (hardware ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING) |
                     D3DCREATE_MULTITHREADED | D3DCREATE_FPU_PRESERVE;
    D3DDISPLAYMODEEX mode{};
    bool fullScreen = FullScreenMode(&mode);
    hr = d3d->CreateDeviceEx(adapter, type, presentParameters.hDeviceWindow, behavior, &presentParameters,
                             fullScreen ? &mode : nullptr, &device);
    if (SUCCEEDED(hr))
        hr = d3d->GetAdapterIdentifier(adapter, 0, &identifier);
    if (FAILED(hr)) {
        D3DApplicationLogFailure("D3DApp::SetDevice", hr);
        return hr;
    }
    quillon::log_print("Display Driver Name: %s", identifier.Description);
    quillon::log_print("Driver File Name: %s", identifier.Driver);
    quillon::log_print(
        "Driver Version: %d.%02d.%02d.%04d", (int)((DWORD)identifier.DriverVersion.u.HighPart >> 16),
        (int)(identifier.DriverVersion.u.HighPart & 0xFFFF), (int)(identifier.DriverVersion.u.LowPart >> 16),
        (int)(identifier.DriverVersion.u.LowPart & 0xFFFF));
    if (identifier.WHQLLevel != 0 && quillon::log_enabled)
        quillon::log_print("WHQL Certified.");
    const char* typeName = type == D3DDEVTYPE_HAL       ? "HAL"
                           : type == D3DDEVTYPE_REF     ? "REF"
                           : type == D3DDEVTYPE_NULLREF ? "NULLREF"
                                                        : "Unknown";
    quillon::log_print("Device Type: %s", typeName);
    quillon::log_print("Behavior: %s", hardware ? "Hardware vp" : "Software vp");
    quillon::log_print("Pixel Shader: %d.%d", (int)D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion),
                       (int)D3DSHADER_VERSION_MINOR(caps.PixelShaderVersion));
    quillon::log_print("Vertex Shader: %d.%d", (int)D3DSHADER_VERSION_MAJOR(caps.VertexShaderVersion),
                       (int)D3DSHADER_VERSION_MINOR(caps.VertexShaderVersion));
    void* on12 = nullptr;
    int backend = 9;
    if (SUCCEEDED(device->QueryInterface(IID_IDirect3DDevice9On12, &on12)) && on12) {
        static_cast<IUnknown*>(on12)->Release();
        backend = 12;
    }
    quillon::log_print("Backend: Direct3D %d", backend);
    D3DDISPLAYMODE desktop{};
    hr = d3d->GetAdapterDisplayMode(adapter, &desktop);
    if (FAILED(hr)) {
        D3DApplicationLogFailure("D3DApp::SetDevice", hr);
        return hr;
    }
    int bits = 0;
    GetFormatName(desktop.Format, &bits);
    if (desktop.RefreshRate)
        quillon::log_print("Desktop: %dx%dx%d(%dHz)", (int)desktop.Width, (int)desktop.Height, bits,
                           (int)desktop.RefreshRate);
    else
        quillon::log_print("Desktop: %dx%dx%d", (int)desktop.Width, (int)desktop.Height, bits);
    D3DVIEWPORT9 vp{0, 0, presentParameters.BackBufferWidth, presentParameters.BackBufferHeight, 0.0f, 1.0f};
    SetViewport(&vp);
    LogDisplayMode();
    return hr;
}

void D3DApplication::LogDisplayMode() {
    if (device == nullptr)
        return;
    D3DDISPLAYMODE mode{};
    if (SUCCEEDED(device->GetDisplayMode(0, &mode))) {
        int bits = 0;
        GetFormatName(mode.Format, &bits);
        quillon::log_print(presentParameters.Windowed ? "\r\nChanged windowed mode: %dx%dx%d:%dHz"
                                                      : "\r\nChanged fullscreen mode: %dx%dx%d:%dHz",
                           (int)presentParameters.BackBufferWidth, (int)presentParameters.BackBufferHeight,
                           bits, (int)mode.RefreshRate);
    }
    IDirect3DSurface9* surface = nullptr;
    D3DSURFACE_DESC desc{};
    if (SUCCEEDED(device->GetRenderTarget(0, &surface)) && surface) {
        if (SUCCEEDED(surface->GetDesc(&desc)))
            quillon::log_print("Back Buffer:  %dx%d(%s)", (int)desc.Width, (int)desc.Height,
                               GetFormatName(desc.Format));
        surface->Release();
    }
    if (presentParameters.EnableAutoDepthStencil) {
        surface = nullptr;
        if (SUCCEEDED(device->GetDepthStencilSurface(&surface)) && surface) {
            if (SUCCEEDED(surface->GetDesc(&desc)))
                quillon::log_print("Depth Buffer: %dx%d(%s)", (int)desc.Width, (int)desc.Height,
                                   GetFormatName(desc.Format));
            surface->Release();
        }
    }
}

HRESULT D3DApplication::Reset(const D3DPRESENT_PARAMETERS* parameters) {
    CriticalSectionLock lock(GraphicsLock());
    if (device == nullptr)
        return E_FAIL;
    HRESULT hr = device->TestCooperativeLevel();
    if (hr == D3DERR_DEVICELOST) {
        D3DApplicationLogFailure("D3DApplication::Reset", hr);
        return hr;
    }
    // A copy: listeners may add or remove listeners while they are told.
    auto listeners = Listeners();
    for (auto& [listener, user] : listeners)
        listener(0, 0, user);

    D3DEffect::OnLostDevice();
    D3DSurface::OnLostDevice();
    if (g_d3_d_application_hooks.planesLost)
        g_d3_d_application_hooks.planesLost();
    if (g_d3_d_application_hooks.texturesLost)
        g_d3_d_application_hooks.texturesLost();

    if (parameters)
        presentParameters = *parameters;
    D3DDISPLAYMODEEX mode{};
    bool fullScreen = FullScreenMode(&mode);
    hr = device->ResetEx(&presentParameters, fullScreen ? &mode : nullptr);
    if (SUCCEEDED(hr)) {
        hr = D3DEffect::OnResetDevice();
        if (SUCCEEDED(hr) && g_d3_d_application_hooks.texturesRestore)
            hr = g_d3_d_application_hooks.texturesRestore();
        if (SUCCEEDED(hr) && g_d3_d_application_hooks.planesRestore)
            hr = g_d3_d_application_hooks.planesRestore();
        if (SUCCEEDED(hr))
            hr = D3DSurface::OnResetDevice();
        if (SUCCEEDED(hr)) {
            LogDisplayMode();
            hr = S_OK;
        }
    }
    if (FAILED(hr))
        D3DApplicationLogFailure("D3DApplication::Reset", hr);
    listeners = Listeners();
    for (auto& [listener, user] : listeners)
        listener(1, SUCCEEDED(hr) ? 1 : 0, user);
    return hr;
}

// ---- Transforms
// -----------------------------------------------------------------------------------------------

HRESULT D3DApplication::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (matrix == nullptr)
        return E_POINTER;
    if (state == D3DTS_WORLD)
        world = *matrix;
    else if (state == D3DTS_VIEW)
        view = *matrix;
    else if (state == D3DTS_PROJECTION)
        projection = *matrix;
    return device ? device->SetTransform(state, matrix) : E_FAIL;
}

HRESULT D3DApplication::SetViewport(const D3DVIEWPORT9* vp) {
    if (vp == nullptr)
        return E_POINTER;
    viewport = *vp;
    return device ? device->SetViewport(vp) : E_FAIL;
}

void D3DApplication::NormalizeProjection(D3DXMATRIX* m) {
    float w = m->_34;
    if (w == 0.0f || w == 1.0f)
        return;
    *m *= 1.0f / w;
}

HRESULT D3DApplication::SetPerspective(float fovIn, float aspectIn, float nearIn, float farIn) {
    fov = fovIn;
    aspect = aspectIn;
    zNear = nearIn;
    zFar = farIn;
    D3DXMATRIX m;
    D3DXMatrixPerspectiveFovLH(&m, fov, aspect, zNear, zFar);
    NormalizeProjection(&m);
    return SetTransform(D3DTS_PROJECTION, &m);
}

void D3DApplication::SetView(const D3DXVECTOR3* eyeIn, const D3DXVECTOR3* lookAtIn, const D3DXVECTOR3* upIn) {
    eye = *eyeIn;
    lookAt = *lookAtIn;
    up = *upIn;
    D3DXMATRIX m;
    D3DXMatrixLookAtLH(&m, &eye, &lookAt, &up);
    SetTransform(D3DTS_VIEW, &m);
}

void D3DApplication::UpdateViewValues() {
    D3DXVECTOR3 d = lookAt - eye;
    if (D3DXVec3LengthSq(&d) > 0.0f)
        D3DXVec3Normalize(&viewDirection, &d);
}

// ---- Reports
// --------------------------------------------------------------------------------------------------

void D3DApplication::LogVideoMemory() {
    CriticalSectionLock lock(GraphicsLock());
    if (device == nullptr)
        return;
    UINT available = device->GetAvailableTextureMem();
    quillon::log_print("\r\n%-24s: %s", "AvailableTextureMem",
                       available ? format_byte_size_u(available) : "unknown");
    // The DirectDraw figures of the original become the GL driver's memory-info answer, or "unknown".
    static const char* const kNames[] = {"Video Memory", "Local Video Memory", "Non-Local Video Memory",
                                         "Texture Memory"};
    DWORD64 total = 0, free = 0;
    HRESULT hr = D3D9GetVideoMemory(device, &total, &free);
    for (const char* name : kNames) {
        if (SUCCEEDED(hr)) {
            std::string totalText = format_byte_size_u(total);
            quillon::log_print("%-24s: %s(free: %s)", name, totalText.c_str(), format_byte_size_u(free));
        } else {
            quillon::log_print("%-24s: %s", name, "unknown");
        }
    }
}

// ---- Drawing helpers
// ------------------------------------------------------------------------------------------

HRESULT D3D_SetRenderTarget(IDirect3DTexture9* texture) {
    D3DApplication* app = D3DApplication::Get();
    if (app == nullptr || app->device == nullptr)
        return E_FAIL;
    IDirect3DSurface9* surface = nullptr;
    HRESULT hr = texture ? texture->GetSurfaceLevel(0, &surface)
                         : app->device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface);
    if (SUCCEEDED(hr))
        hr = app->device->SetRenderTarget(0, surface);
    app->device->GetViewport(&app->viewport);
    if (surface)
        surface->Release();
    if (FAILED(hr))
        D3DApplicationLogFailure("D3D_SetRenderTarget", hr);
    return hr;
}

namespace {
struct FillVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};
} // namespace

HRESULT D3D_ColorFill(const float* rect, D3DCOLOR color) {
    D3DApplication* app = D3DApplication::Get();
    if (app == nullptr || app->device == nullptr)
        return E_FAIL;
    IDirect3DDevice9Ex* device = app->device;
    float l, t, r, b;
    if (rect) {
        l = rect[0], t = rect[1], r = rect[2], b = rect[3];
    } else {
        IDirect3DSurface9* back = nullptr;
        HRESULT hr = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        D3DSURFACE_DESC desc{};
        if (SUCCEEDED(hr)) {
            hr = back->GetDesc(&desc);
            back->Release();
        }
        if (FAILED(hr)) {
            D3DApplicationLogFailure("D3D_ColorFill", hr);
            return hr;
        }
        l = -0.5f, t = -0.5f, r = (float)desc.Width - 0.5f, b = (float)desc.Height - 0.5f;
    }
    float z = ScreenQuadDepth;
    FillVertex quad[4] = {
        {l, t, z, 1.0f, color}, {r, t, z, 1.0f, color}, {l, b, z, 1.0f, color}, {r, b, z, 1.0f, color}};
    HRESULT hr = device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    if (FAILED(hr)) {
        D3DApplicationLogFailure("D3D_ColorFill", hr);
        return hr;
    }
    hr = device->SetTexture(0, nullptr);
    if (FAILED(hr)) {
        D3DApplicationLogFailure("D3D_SetTexture", hr);
        return hr;
    }
    hr = device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(FillVertex));
    if (FAILED(hr))
        D3DApplicationLogFailure("D3D_ColorFill", hr);
    return hr;
}

HRESULT D3D_ColorFill(const RECT* rect, D3DCOLOR color) {
    if (rect == nullptr)
        return D3D_ColorFill((const float*)nullptr, color);
    float f[4] = {(float)rect->left, (float)rect->top, (float)rect->right, (float)rect->bottom};
    return D3D_ColorFill(f, color);
}

// ---- Format names
// ---------------------------------------------------------------------------------------------

namespace {
struct FormatName {
    D3DFORMAT format;
    const char* name;
    int bits;
};
const FormatName kFormatNames[] = {
    {D3DFMT_R8G8B8, "R8G8B8", 24},
    {D3DFMT_A8R8G8B8, "A8R8G8B8", 32},
    {D3DFMT_X8R8G8B8, "X8R8G8B8", 32},
    {D3DFMT_R5G6B5, "R5G6B5", 16},
    {D3DFMT_X1R5G5B5, "X1R5G5B5", 16},
    {D3DFMT_A1R5G5B5, "A1R5G5B5", 16},
    {D3DFMT_A4R4G4B4, "A4R4G4B4", 16},
    {D3DFMT_R3G3B2, "R3G3B2", 8},
    {D3DFMT_A8, "A8", 8},
    {D3DFMT_A8R3G3B2, "A8R3G3B2", 16},
    {D3DFMT_X4R4G4B4, "X4R4G4B4", 16},
    {D3DFMT_A2B10G10R10, "A2B10G10R10", 32},
    {D3DFMT_A8B8G8R8, "A8B8G8R8", 32},
    {D3DFMT_X8B8G8R8, "X8B8G8R8", 32},
    {D3DFMT_G16R16, "G16R16", 32},
    {D3DFMT_A2R10G10B10, "A2R10G10B10", 32},
    {D3DFMT_A16B16G16R16, "A16B16G16R16", 64},
    {D3DFMT_A8P8, "A8P8", 16},
    {D3DFMT_P8, "P8", 8},
    {D3DFMT_L8, "L8", 8},
    {D3DFMT_A8L8, "A8L8", 16},
    {D3DFMT_A4L4, "A4L4", 8},
    {D3DFMT_V8U8, "V8U8", 16},
    {D3DFMT_L6V5U5, "L6V5U5", 16},
    {D3DFMT_X8L8V8U8, "X8L8V8U8", 32},
    {D3DFMT_Q8W8V8U8, "Q8W8V8U8", 32},
    {D3DFMT_V16U16, "V16U16", 32},
    {D3DFMT_A2W10V10U10, "A2W10V10U10", 32},
    {D3DFMT_D16_LOCKABLE, "D16_LOCKABLE", 16},
    {D3DFMT_D32, "D32", 32},
    {D3DFMT_D15S1, "D15S1", 16},
    {D3DFMT_D24S8, "D24S8", 32},
    {D3DFMT_D24X8, "D24X8", 32},
    {D3DFMT_D24X4S4, "D24X4S4", 32},
    {D3DFMT_D16, "D16", 16},
    {D3DFMT_L16, "L16", 16},
    {D3DFMT_D32F_LOCKABLE, "D32F_LOCKABLE", 32},
    {D3DFMT_D24FS8, "D24FS8", 32},
    {D3DFMT_VERTEXDATA, "VERTEXDATA", 0},
    {D3DFMT_INDEX16, "INDEX16", 16},
    {D3DFMT_INDEX32, "INDEX32", 32},
    {D3DFMT_Q16W16V16U16, "Q16W16V16U16", 64},
    {D3DFMT_R16F, "R16F", 16},
    {D3DFMT_G16R16F, "G16R16F", 32},
    {D3DFMT_A16B16G16R16F, "A16B16G16R16F", 64},
    {D3DFMT_R32F, "R32F", 32},
    {D3DFMT_G32R32F, "G32R32F", 64},
    {D3DFMT_A32B32G32R32F, "A32B32G32R32F", 128},
    {D3DFMT_CxV8U8, "CxV8U8", 16},
    {D3DFMT_MULTI2_ARGB8, "MULTI2_ARGB8", 0},
    {D3DFMT_DXT1, "DXT1", 0},
    {D3DFMT_DXT2, "DXT2", 0},
    {D3DFMT_DXT3, "DXT3", 0},
    {D3DFMT_DXT4, "DXT4", 0},
    {D3DFMT_DXT5, "DXT5", 0},
    {D3DFMT_YUY2, "YUY2", 0},
    {D3DFMT_UYVY, "UYVY", 0},
    {D3DFMT_G8R8_G8B8, "G8R8_G8B8", 32},
    {D3DFMT_R8G8_B8G8, "R8G8_B8G8", 32},
};
static_assert(sizeof kFormatNames / sizeof kFormatNames[0] == 59);
} // namespace

const char* GetFormatName(D3DFORMAT format, int* bitsPerPixel) {
    for (const FormatName& row : kFormatNames)
        if (row.format == format) {
            if (bitsPerPixel)
                *bitsPerPixel = row.bits;
            return row.name;
        }
    if (bitsPerPixel)
        *bitsPerPixel = 0;
    return "Unknown";
}

namespace {
bool ShaderSwitchOn() {
    return true;
}
bool ShaderSettingOn() {
    // Read again only when the stored settings changed since (each field frame asks).
    thread_local uint64_t readAt = 0;
    thread_local bool on = true;
    if (const uint64_t serial = platform::RegistryChangeSerial(); serial != readAt) {
        DWORD v = 1;
        RegReadValue(u"main", u"ShaderEnable", &v, sizeof v);
        on = v != 0;
        readAt = serial;
    }
    return on;
}
} // namespace

bool (*D3DApplication::shaderSwitch)() = ShaderSwitchOn;

bool D3DApplication::CanUseVertexShaders() {
    D3DApplication* app = Get();
    return ShaderSettingOn() && shaderSwitch() && app && app->device &&
           app->caps.VertexShaderVersion >= 0xFFFE0200;
}

bool D3DApplication::CanUseShaders() {
    D3DApplication* app = Get();
    return ShaderSettingOn() && shaderSwitch() && app && app->device &&
           app->caps.PixelShaderVersion >= 0xFFFF0200;
}
