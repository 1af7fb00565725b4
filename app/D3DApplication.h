// The program's one Direct3D device: creation with behaviour flags from the capabilities, the adapter and
// mode report, reset with listeners around the take-down and bring-up of every registry's default-pool
// resources, release, and the small drawing helpers (render target, colour fill, stored transforms and
// viewport, perspective, pixel-format names).
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/windows.h"
#include "qlib/Lock.h"

// The launcher's display settings fill the presentation parameters from the stored display options before the
// device is made or reset. Until the launcher exists the default below serves.
class IDisplaySettings {
  public:
    virtual ~IDisplaySettings() = default;
    virtual void ApplyDisplaySettings(D3DPRESENT_PARAMETERS* parameters) = 0;
};
// Windowed, X8R8G8B8 back buffer, discard, automatic D24S8 depth-stencil, waiting for the vertical blank.
class DefaultDisplaySettings : public IDisplaySettings {
  public:
    void ApplyDisplaySettings(D3DPRESENT_PARAMETERS* parameters) override;
};
void SetDisplaySettings(IDisplaySettings* settings); // null restores the default
IDisplaySettings& DisplaySettings();

// Registries kept by other parts (textures, planes, fonts, the mesh loader, the image cache) take part in
// reset and release through these; an absent hook does nothing (and restores successfully).
struct D3DResourceHooks {
    void (*planesLost)() = nullptr;         // video-memory surfaces released, system copies kept
    void (*texturesLost)() = nullptr;       // contents saved into the backups, textures released
    HRESULT (*texturesRestore)() = nullptr; // recreated and refilled from the backups
    HRESULT (*planesRestore)() = nullptr;   // video-memory surfaces back, refilled from the system copies
    void (*releaseFonts)() = nullptr;
    void (*stopMeshLoader)() = nullptr;
    void (*releasePlanes)() = nullptr;
    void (*releaseTextures)() = nullptr;
    void (*clearTextureNames)() = nullptr;
    void (*clearImageCache)() = nullptr;
};
void SetD3DResourceHooks(const D3DResourceHooks& hooks);
// The mesh registry's shutdown, which start-up puts into the hooks as stopMeshLoader (graphics installs it).
void SetStopMeshLoader(void (*stop)());
void (*StopMeshLoader())();

// Where the Direct3D object comes from; tests hand in a fake.
typedef HRESULT (*Direct3DFactory)(UINT sdkVersion, IDirect3D9Ex** d3d);
void SetDirect3DFactory(Direct3DFactory factory); // null restores Direct3DCreate9Ex

// A reset listener: phase 0 before the reset (success 0), phase 1 after it (success 1 when the reset and the
// restoration succeeded).
typedef void (*D3DResetListener)(int phase, int success, void* user);

// The presentation parameters start-up hands to SetDevice, and their values before the display settings.
extern D3DPRESENT_PARAMETERS g_presentParameters;
void InitPresentParameters(D3DPRESENT_PARAMETERS* parameters, UINT width, UINT height, HWND window,
                           bool windowed, bool vsync);
// The adapter the settings dialog chose (0 unless it chose another).
extern UINT g_deviceAdapter;
// The z of every pre-transformed 2D quad of the program; menus and sprites raise it around their drawing.
extern float ScreenQuadDepth;
// Guards the device's reset and release, the texture, plane, surface and effect registries and the image
// cache.
CriticalSection& GraphicsLock();

class D3DApplication {
  public:
    // Releases an existing instance and makes a new one with its Direct3D object; false when no object could
    // be made (then no instance exists). The 9-on-12 layer is tried only when the platform offers it.
    static bool Create(bool prefer9On12);
    static D3DApplication* Get() { return s_instance; }
    // Releases every registry's objects, the device, the Direct3D object and the instance.
    static void Release();
    static void AddResetListener(D3DResetListener listener, void* user);
    // Removes the first equal pair; 1 when one was removed, else 0.
    static int RemoveResetListener(D3DResetListener listener, void* user);
    // Scales a projection so that its row 3, column 4 element becomes 1 (unless it is 0 or 1 already).
    static void NormalizeProjection(D3DXMATRIX* projection);

    HRESULT QueryCaps(UINT adapter, D3DDEVTYPE type);
    HRESULT SetDevice(const D3DPRESENT_PARAMETERS* parameters, D3DDEVTYPE type);
    HRESULT Reset(const D3DPRESENT_PARAMETERS* parameters);
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
    HRESULT SetViewport(const D3DVIEWPORT9* viewport);
    HRESULT SetPerspective(float fov, float aspect, float zNear, float zFar);
    // Keeps eye, look-at point and up vector as the device camera and sets their left-handed look-at matrix
    // as the view transform (kept in `view`).
    void SetView(const D3DXVECTOR3* eyeIn, const D3DXVECTOR3* lookAtIn, const D3DXVECTOR3* upIn);
    // Recomputes the values derived from the stored eye and look-at (the normalised view direction).
    void UpdateViewValues();
    void LogVideoMemory();
    void LogDisplayMode();
    // Shader use: "ShaderEnable" not 0, the scene's shader switch on, a device with vertex (pixel)
    // shaders 2.0.
    static bool CanUseVertexShaders();
    static bool CanUseShaders();
    // The scene framework's program-wide shader switch; on until the scene framework installs its own.
    static bool (*shaderSwitch)();

    IDirect3D9Ex* d3d = nullptr;
    IDirect3DDevice9Ex* device = nullptr;
    UINT adapter = 0;
    D3DPRESENT_PARAMETERS presentParameters{};
    D3DDEVTYPE deviceType{};
    DWORD supportFlags = 0; // bit 0 full screen X8R8G8B8, bit 1 windowed in the desktop format
    D3DCAPS9 caps{};
    D3DADAPTER_IDENTIFIER9 identifier{};
    float fov = 0, aspect = 0, zNear = 0, zFar = 0;
    D3DMATRIX world{}, view{}, projection{};
    D3DXVECTOR3 eye{}, lookAt{}, up{}; // the camera of the last SetView
    D3DVIEWPORT9 viewport{};
    D3DXVECTOR3 viewDirection{0, 0, 1}; // normalised look-at - eye, by UpdateViewValues

  private:
    D3DApplication() = default;
    bool FullScreenMode(D3DDISPLAYMODEEX* mode) const;
    static D3DApplication* s_instance;
};

// Makes level 0 of the texture (the back buffer when null) render target 0 and reads the device's viewport
// into the stored one.
HRESULT D3D_SetRenderTarget(IDirect3DTexture9* texture);
// Draws a flat quad of the colour: the rectangle (left, top, right, bottom) in pixels as given, or the whole
// back buffer from -0.5 to size - 0.5 when null. Blending is the caller's.
HRESULT D3D_ColorFill(const float* rect, D3DCOLOR color);
HRESULT D3D_ColorFill(const RECT* rect, D3DCOLOR color);
inline HRESULT D3D_ColorFill(std::nullptr_t, D3DCOLOR color) {
    return D3D_ColorFill((const float*)nullptr, color);
}
// The format's name without "D3DFMT_" and its bits per pixel; "Unknown" and 0 for any other value.
const char* GetFormatName(D3DFORMAT format, int* bitsPerPixel = nullptr);
