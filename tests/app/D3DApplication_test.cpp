// The device object against the recording fake: creation, log lines, reset order, listeners, helpers.
#include "app/D3DApplication.h"
#include "app/D3DEffect.h"
#include "app/D3DSurface.h"
#include "tests/support/platform/FakeDevice.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace D3DApplication_test {

namespace {

using testsupport::FakeDevice;
using testsupport::FakeDirect3D;

FakeDirect3D* g_fake = nullptr;
HRESULT g_factoryResult = S_OK;
std::vector<std::string> g_events;

HRESULT FakeFactory(UINT, IDirect3D9Ex** out) {
    if (FAILED(g_factoryResult)) {
        *out = nullptr;
        return g_factoryResult;
    }
    g_fake->AddRef();
    *out = g_fake;
    return S_OK;
}

void Listener(int phase, int success, void* user) {
    g_events.push_back(std::string(static_cast<const char*>(user)) + " " + std::to_string(phase) + " " +
                       std::to_string(success));
}

D3DResourceHooks RecordingHooks() {
    D3DResourceHooks hooks;
    hooks.planesLost = [] { g_events.push_back("planes lost"); };
    hooks.texturesLost = [] { g_events.push_back("textures lost"); };
    hooks.texturesRestore = []() -> HRESULT {
        g_events.push_back("textures restored");
        return S_OK;
    };
    hooks.planesRestore = []() -> HRESULT {
        g_events.push_back("planes restored");
        return S_OK;
    };
    hooks.releaseFonts = [] { g_events.push_back("fonts released"); };
    hooks.stopMeshLoader = [] { g_events.push_back("mesh loader stopped"); };
    hooks.releasePlanes = [] { g_events.push_back("planes released"); };
    hooks.releaseTextures = [] { g_events.push_back("textures released"); };
    hooks.clearTextureNames = [] { g_events.push_back("texture names cleared"); };
    hooks.clearImageCache = [] { g_events.push_back("image cache cleared"); };
    return hooks;
}

class D3DApplicationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_fake = new FakeDirect3D();
        g_factoryResult = S_OK;
        g_events.clear();
        SetDirect3DFactory(&FakeFactory);
        SetD3DResourceHooks(RecordingHooks());
        InitPresentParameters(&g_presentParameters, 1280, 720, nullptr, true, true);
        DefaultDisplaySettings().ApplyDisplaySettings(&g_presentParameters);
    }
    void TearDown() override {
        D3DApplication::Release();
        SetD3DResourceHooks(D3DResourceHooks{});
        SetDirect3DFactory(nullptr);
        g_fake->Release();
        g_fake = nullptr;
    }
    D3DApplication* MakeDevice() {
        EXPECT_TRUE(D3DApplication::Create(false));
        D3DApplication* app = D3DApplication::Get();
        EXPECT_EQ(app->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL), S_OK);
        return app;
    }
    FakeDevice& device() { return *g_fake->device; }
    testsupport::LogCapture log;
};

TEST_F(D3DApplicationTest, CreateMakesTheObjectAndFailureLeavesNoInstance) {
    EXPECT_FALSE(Direct3DCreate9On12ExAvailable()); // so the preference is ignored
    ASSERT_TRUE(D3DApplication::Create(true));
    EXPECT_EQ(D3DApplication::Get()->d3d, g_fake);
    g_factoryResult = D3DERR_NOTAVAILABLE;
    EXPECT_FALSE(D3DApplication::Create(false));
    EXPECT_EQ(D3DApplication::Get(), nullptr);
}

struct BehaviorCase {
    DWORD devCaps, vertexShader, expected;
    const char* text;
};

TEST_F(D3DApplicationTest, BehaviourFlagsFollowTransformAndLightingAndShaderVersion) {
    const BehaviorCase cases[] = {
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DVS_VERSION(3, 0), 0x46, "Behavior: Hardware vp"},
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DVS_VERSION(1, 2), 0x46, "Behavior: Hardware vp"},
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DVS_VERSION(1, 1), 0x26, "Behavior: Software vp"},
        {0, D3DVS_VERSION(3, 0), 0x26, "Behavior: Software vp"},
    };
    for (const BehaviorCase& c : cases) {
        g_fake->caps.DevCaps = c.devCaps;
        g_fake->caps.VertexShaderVersion = c.vertexShader;
        log.clear();
        MakeDevice();
        EXPECT_EQ(g_fake->lastBehavior, c.expected);
        EXPECT_TRUE(log.contains(c.text)) << log.text();
        D3DApplication::Release();
    }
}

TEST_F(D3DApplicationTest, SetDeviceWritesTheDeviceDescription) {
    g_fake->identifier.WHQLLevel = 1;
    D3DApplication* app = MakeDevice();
    EXPECT_FALSE(g_fake->lastHadFullscreenMode);
    EXPECT_EQ(app->supportFlags, 3u);
    for (const char* line :
         {"Display Driver Name: Fake Renderer", "Driver File Name: fake.so", "Driver Version: 22.03.06.0000",
          "WHQL Certified.", "Device Type: HAL", "Pixel Shader: 3.0", "Vertex Shader: 3.0",
          "Backend: Direct3D 9", "Desktop: 1920x1080x32(60Hz)", "Changed windowed mode: 1280x720x32:60Hz",
          "Back Buffer:  1280x720(X8R8G8B8)", "Depth Buffer: 1280x720(D24S8)"})
        EXPECT_TRUE(log.contains(line)) << line << "\n" << log.text();
    EXPECT_EQ(app->viewport.Width, 1280u);
    EXPECT_EQ(app->viewport.MaxZ, 1.0f);
    EXPECT_TRUE(device().Called("SetViewport(0, 0, 1280, 720, 0, 1)"));
}

TEST_F(D3DApplicationTest, FullScreenDeviceGetsADisplayModeOfTheBackBuffer) {
    g_presentParameters.Windowed = FALSE;
    g_presentParameters.FullScreen_RefreshRateInHz = 75;
    g_fake->displayMode.RefreshRate = 0;
    MakeDevice();
    ASSERT_TRUE(g_fake->lastHadFullscreenMode);
    EXPECT_EQ(g_fake->lastFullscreenMode.Size, 24u);
    EXPECT_EQ(g_fake->lastFullscreenMode.Width, 1280u);
    EXPECT_EQ(g_fake->lastFullscreenMode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(g_fake->lastFullscreenMode.RefreshRate, 75u);
    EXPECT_TRUE(log.contains("Desktop: 1920x1080x32\r\n") || log.contains("Desktop: 1920x1080x32\n"))
        << log.text();
    EXPECT_TRUE(log.contains("Changed fullscreen mode: 1280x720x32"));
}

TEST_F(D3DApplicationTest, FailedCreationIsLoggedAndReturned) {
    ASSERT_TRUE(D3DApplication::Create(false));
    g_fake->Fail("CreateDeviceEx", D3DERR_NOTAVAILABLE);
    EXPECT_EQ(D3DApplication::Get()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL), D3DERR_NOTAVAILABLE);
    EXPECT_TRUE(log.contains("D3DApp::SetDevice: D3DERR_NOTAVAILABLE")) << log.text();
}

TEST_F(D3DApplicationTest, ResetTellsListenersAndTakesResourcesDownAndUpInOrder) {
    D3DApplication* app = MakeDevice();
    auto* surface = new D3DSurface();
    surface->desc = {
        D3DFMT_D24S8, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, 0, 512,
        512};
    surface->discard = 1;
    device().CreateDepthStencilSurface(512, 512, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, 1, &surface->surface,
                                       nullptr);
    char first[] = "first", second[] = "second";
    D3DApplication::AddResetListener(&Listener, first);
    D3DApplication::AddResetListener(&Listener, second);
    device().ClearCalls();
    log.clear();
    ASSERT_EQ(app->Reset(nullptr), S_OK);
    std::vector<std::string> expected = {"first 0 0",     "second 0 0",        "planes lost",
                                         "textures lost", "textures restored", "planes restored",
                                         "first 1 1",     "second 1 1"};
    EXPECT_EQ(g_events, expected);
    // The depth-stencil surface came back as one, after the reset.
    auto reset = std::find_if(device().calls.begin(), device().calls.end(),
                              [](const std::string& c) { return c.rfind("ResetEx", 0) == 0; });
    ASSERT_NE(reset, device().calls.end());
    EXPECT_NE(std::find(reset, device().calls.end(), "CreateDepthStencilSurface(512, 512, 75, 0, 0, 1)"),
              device().calls.end());
    EXPECT_NE(surface->surface, nullptr);
    EXPECT_TRUE(log.contains("Changed windowed mode"));
    EXPECT_EQ(D3DApplication::RemoveResetListener(&Listener, first), 1);
    EXPECT_EQ(D3DApplication::RemoveResetListener(&Listener, second), 1);
    surface->Release();
}

TEST_F(D3DApplicationTest, LostDeviceReturnsDeviceLostAndCallsNoListener) {
    D3DApplication* app = MakeDevice();
    char name[] = "listener";
    D3DApplication::AddResetListener(&Listener, name);
    device().Fail("TestCooperativeLevel", D3DERR_DEVICELOST);
    EXPECT_EQ(app->Reset(nullptr), D3DERR_DEVICELOST);
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(device().Count("ResetEx"), 0u);
    EXPECT_TRUE(log.contains("D3DApplication::Reset: D3DERR_DEVICELOST"));
    D3DApplication::RemoveResetListener(&Listener, name);
}

TEST_F(D3DApplicationTest, FailingResetStillEndsWithPhaseOneAndSuccessZero) {
    D3DApplication* app = MakeDevice();
    char name[] = "listener";
    D3DApplication::AddResetListener(&Listener, name);
    device().Fail("ResetEx", D3DERR_INVALIDCALL);
    EXPECT_EQ(app->Reset(nullptr), D3DERR_INVALIDCALL);
    std::vector<std::string> expected = {"listener 0 0", "planes lost", "textures lost", "listener 1 0"};
    EXPECT_EQ(g_events, expected);
    EXPECT_TRUE(log.contains("D3DApplication::Reset: D3DERR_INVALIDCALL"));
    D3DApplication::RemoveResetListener(&Listener, name);
}

TEST_F(D3DApplicationTest, ListenerRegisteredTwiceIsCalledTwiceAndRemovedOnce) {
    D3DApplication* app = MakeDevice();
    char name[] = "twice";
    D3DApplication::AddResetListener(&Listener, name);
    D3DApplication::AddResetListener(&Listener, name);
    app->Reset(nullptr);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "twice 0 0"), 2);
    EXPECT_EQ(D3DApplication::RemoveResetListener(&Listener, name), 1);
    g_events.clear();
    app->Reset(nullptr);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "twice 0 0"), 1);
    EXPECT_EQ(D3DApplication::RemoveResetListener(&Listener, name), 1);
    EXPECT_EQ(D3DApplication::RemoveResetListener(&Listener, name), 0);
    char other[] = "other";
    EXPECT_EQ(D3DApplication::RemoveResetListener(&Listener, other), 0);
}

TEST_F(D3DApplicationTest, ResetWithNewParametersUsesThem) {
    D3DApplication* app = MakeDevice();
    D3DPRESENT_PARAMETERS next = g_presentParameters;
    next.BackBufferWidth = 1920;
    next.BackBufferHeight = 1080;
    next.Windowed = FALSE;
    ASSERT_EQ(app->Reset(&next), S_OK);
    EXPECT_TRUE(device().Called("ResetEx(1920, 1080, 0, ptr)"));
    EXPECT_EQ(app->presentParameters.BackBufferWidth, 1920u);
}

TEST_F(D3DApplicationTest, PerspectiveIsStoredAndSetAndNormalisedOnlyWhenNeeded) {
    D3DApplication* app = MakeDevice();
    ASSERT_EQ(app->SetPerspective(D3DX_PI / 4, 16.0f / 9.0f, 1.0f, 1000.0f), S_OK);
    EXPECT_EQ(app->fov, D3DX_PI / 4);
    EXPECT_EQ(app->zFar, 1000.0f);
    D3DXMATRIX expected;
    D3DXMatrixPerspectiveFovLH(&expected, D3DX_PI / 4, 16.0f / 9.0f, 1.0f, 1000.0f);
    EXPECT_TRUE(D3DXMATRIX(app->projection) == expected); // _34 is already 1: unchanged
    EXPECT_TRUE(device().Called("SetTransform(3)"));
    EXPECT_EQ(std::memcmp(&device().transforms[D3DTS_PROJECTION], &expected, sizeof expected), 0);

    D3DXMATRIX m(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 6, 2, 0, 0, -8, 0);
    D3DApplication::NormalizeProjection(&m);
    EXPECT_EQ(m._11, 1.0f);
    EXPECT_EQ(m._34, 1.0f);
    EXPECT_EQ(m._43, -4.0f);
    D3DXMATRIX zero(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    zero._34 = 0.0f;
    D3DXMATRIX copy = zero;
    D3DApplication::NormalizeProjection(&zero);
    EXPECT_TRUE(zero == copy);
}

TEST_F(D3DApplicationTest, SetTransformKeepsCopiesOfWorldViewAndProjectionOnly) {
    D3DApplication* app = MakeDevice();
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    app->SetTransform(D3DTS_WORLD, &t);
    EXPECT_EQ(app->world._42, 2.0f);
    app->SetTransform(D3DTS_VIEW, &t);
    EXPECT_EQ(app->view._43, 3.0f);
    D3DXMATRIX s;
    D3DXMatrixScaling(&s, 5, 5, 5);
    app->SetTransform(D3DTS_TEXTURE0, &s);
    EXPECT_EQ(app->world._11, 1.0f);
    EXPECT_TRUE(device().Called("SetTransform(16)"));
}

TEST_F(D3DApplicationTest, ColorFillWithoutRectangleCoversTheBackBufferFromMinusHalf) {
    MakeDevice();
    device().ClearCalls();
    ScreenQuadDepth = 0.25f;
    ASSERT_EQ(D3D_ColorFill(nullptr, 0x80FF0000), S_OK);
    ScreenQuadDepth = 0.0f;
    EXPECT_TRUE(device().Called("SetFVF(68)"));
    EXPECT_TRUE(device().Called("SetTexture(0, null)"));
    EXPECT_TRUE(device().Called("DrawPrimitiveUP(5, 2, 20)"));
    ASSERT_EQ(device().lastVertices.size(), 80u);
    float v[20];
    std::memcpy(v, device().lastVertices.data(), 80);
    // left-top, right-top, left-bottom, right-bottom
    EXPECT_EQ(v[0], -0.5f);
    EXPECT_EQ(v[1], -0.5f);
    EXPECT_EQ(v[2], 0.25f);
    EXPECT_EQ(v[3], 1.0f);
    EXPECT_EQ(v[5], 1279.5f);
    EXPECT_EQ(v[11], 719.5f);
    EXPECT_EQ(v[15], 1279.5f);
    EXPECT_EQ(v[16], 719.5f);
    DWORD color;
    std::memcpy(&color, &v[4], 4);
    EXPECT_EQ(color, 0x80FF0000u);

    RECT r{10, 20, 30, 40};
    ASSERT_EQ(D3D_ColorFill(&r, 0xFF00FF00), S_OK);
    std::memcpy(v, device().lastVertices.data(), 80);
    EXPECT_EQ(v[0], 10.0f);
    EXPECT_EQ(v[16], 40.0f);

    device().Fail("SetTexture", D3DERR_INVALIDCALL);
    EXPECT_EQ(D3D_ColorFill(nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_TRUE(log.contains("D3D_SetTexture: D3DERR_INVALIDCALL"));
    device().Fail("GetBackBuffer", D3DERR_INVALIDCALL);
    EXPECT_EQ(D3D_ColorFill(nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_TRUE(log.contains("D3D_ColorFill: D3DERR_INVALIDCALL"));
}

TEST_F(D3DApplicationTest, SetRenderTargetReadsTheViewportBack) {
    EXPECT_EQ(D3D_SetRenderTarget(nullptr), E_FAIL); // no instance
    D3DApplication* app = MakeDevice();
    device().viewport = {0, 0, 256, 128, 0.0f, 1.0f};
    IDirect3DTexture9* texture = nullptr;
    device().CreateTexture(256, 128, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                           nullptr);
    ASSERT_EQ(D3D_SetRenderTarget(texture), S_OK);
    EXPECT_EQ(app->viewport.Width, 256u);
    device().Fail("SetRenderTarget", D3DERR_INVALIDCALL);
    EXPECT_EQ(D3D_SetRenderTarget(nullptr), D3DERR_INVALIDCALL);
    EXPECT_TRUE(log.contains("D3D_SetRenderTarget: D3DERR_INVALIDCALL"));
    device().Fail("SetRenderTarget", D3D_OK);
    D3D_SetRenderTarget(nullptr);
    texture->Release();
}

TEST_F(D3DApplicationTest, ReleaseEmptiesEveryRegistryInOrder) {
    MakeDevice();
    new D3DSurface();
    new D3DSurface();
    g_events.clear();
    D3DApplication::Release();
    std::vector<std::string> expected = {"fonts released",    "mesh loader stopped",   "planes released",
                                         "textures released", "texture names cleared", "image cache cleared"};
    EXPECT_EQ(g_events, expected);
    EXPECT_EQ(D3DSurface::Count(), 0u);
    EXPECT_EQ(D3DApplication::Get(), nullptr);
    EXPECT_EQ(g_fake->device->refs(), 1u); // only the fake object's own reference is left
}

TEST_F(D3DApplicationTest, VideoMemoryReportSaysUnknownWithoutDriverFigures) {
    D3DApplication* app = MakeDevice();
    app->LogVideoMemory();
    EXPECT_TRUE(log.contains("AvailableTextureMem     : 256")) << log.text();
    EXPECT_TRUE(log.contains("Video Memory            : unknown"));
    EXPECT_TRUE(log.contains("Texture Memory          : unknown"));
}

struct NameCase {
    D3DFORMAT format;
    const char* name;
    int bits;
};

TEST(GetFormatName, NamesAndBitsComeFromTheTable) {
    const NameCase cases[] = {
        {D3DFMT_R8G8B8, "R8G8B8", 24},
        {D3DFMT_X8R8G8B8, "X8R8G8B8", 32},
        {D3DFMT_A4R4G4B4, "A4R4G4B4", 16},
        {D3DFMT_A8, "A8", 8},
        {D3DFMT_X4R4G4B4, "X4R4G4B4", 16},
        {D3DFMT_A4L4, "A4L4", 8},
        {D3DFMT_D24S8, "D24S8", 32},
        {D3DFMT_D16, "D16", 16},
        {D3DFMT_VERTEXDATA, "VERTEXDATA", 0},
        {D3DFMT_A32B32G32R32F, "A32B32G32R32F", 128},
        {D3DFMT_DXT5, "DXT5", 0},
        {D3DFMT_UYVY, "UYVY", 0},
        {D3DFMT_R8G8_B8G8, "R8G8_B8G8", 32},
        {D3DFMT_UNKNOWN, "Unknown", 0},
        {(D3DFORMAT)12345, "Unknown", 0},
    };
    for (const NameCase& c : cases) {
        int bits = -1;
        EXPECT_STREQ(GetFormatName(c.format, &bits), c.name);
        EXPECT_EQ(bits, c.bits) << c.name;
    }
    EXPECT_STREQ(GetFormatName(D3DFMT_L8), "L8");
}

TEST(PresentParameters, StartValuesBeforeTheDisplaySettings) {
    D3DPRESENT_PARAMETERS p;
    InitPresentParameters(&p, 1280, 720, nullptr, true, false);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_UNKNOWN);
    EXPECT_EQ(p.BackBufferCount, 1u);
    EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(p.Flags, 3u);
    EXPECT_EQ(p.PresentationInterval, (UINT)D3DPRESENT_INTERVAL_IMMEDIATE);
    DefaultDisplaySettings().ApplyDisplaySettings(&p);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(p.PresentationInterval, (UINT)D3DPRESENT_INTERVAL_DEFAULT);
    EXPECT_TRUE(p.Windowed);
}

} // namespace

} // namespace D3DApplication_test
