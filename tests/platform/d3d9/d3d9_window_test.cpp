// The device on a real SDL window (under xvfb): created through the window-context seam, presents, resizes,
// and says whether its presents wait for the vertical blank as the window's context really does.
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9test.h"
#include "platform/gl/GLContext.h"

#include "tests/support/platform/WaitFor.h"
#include "tests/support/platform/XScreen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace d3d9_window_test {

namespace {

SDL_Window* g_window = nullptr;
int g_contextsMade = 0;

std::unique_ptr<platform::gl::GLContext> WindowContext(HWND, std::string* error) {
    ++g_contextsMade;
    return platform::gl::CreateSdlWindowContext(g_window, error);
}

// A 96 x 64 SDL window with a device on it (the window's size and the desktop format).
class D3D9Window : public ::testing::Test {
  protected:
    static constexpr int kWidth = 96, kHeight = 64;

    void SetUp() override {
        g_contextsMade = 0;
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        g_window = SDL_CreateWindow("d3d9", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
        ASSERT_NE(g_window, nullptr) << SDL_GetError();
        platform::gl::SetWindowContextFactory(&WindowContext);
        ASSERT_EQ(Direct3DCreate9Ex(D3D_SDK_VERSION, &d3d), S_OK);
        HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
        pp.BackBufferFormat = D3DFMT_UNKNOWN; // the window's size and the desktop format
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = window;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D16;
        pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        ASSERT_EQ(d3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                      nullptr, &device),
                  S_OK);
    }

    void TearDown() override {
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d)
            d3d->Release();
        platform::gl::SetWindowContextFactory(nullptr);
        if (g_window)
            SDL_DestroyWindow(g_window);
        g_window = nullptr;
        SDL_Quit();
    }

    IDirect3D9Ex* d3d = nullptr;
    IDirect3DDevice9Ex* device = nullptr;
    D3DPRESENT_PARAMETERS pp{};
};

TEST_F(D3D9Window, DeviceOnAnSdlWindowPresentsAndResizes) {
    EXPECT_EQ(g_contextsMade, 1);
    EXPECT_EQ(pp.BackBufferWidth, 96u);
    EXPECT_EQ(pp.BackBufferHeight, 64u);
    EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_FALSE(D3D9PresentWaitsForVerticalBlank(device));

    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), S_OK);
    EXPECT_EQ(device->PresentEx(nullptr, nullptr, nullptr, nullptr, 0), S_OK);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    DWORD pixel;
    std::memcpy(&pixel, locked.pBits, 4);
    EXPECT_EQ(pixel & 0xFFFFFF, 0xFF0000u);
    back->UnlockRect();
    back->Release();

    SDL_SetWindowSize(g_window, 128, 80);
    D3DPRESENT_PARAMETERS resized = pp;
    resized.BackBufferWidth = resized.BackBufferHeight = 0; // follow the window
    resized.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    ASSERT_EQ(device->ResetEx(&resized, nullptr), S_OK);
    // Asking for vsync is not having it: a virtual X server has no vertical blank and refuses the interval,
    // and the program paces its frames itself only when the device says so.
    EXPECT_EQ(D3D9PresentWaitsForVerticalBlank(device), SDL_GL_GetSwapInterval() == 1);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(g_window, &w, &h);
    EXPECT_EQ(resized.BackBufferWidth, (UINT)w);
    EXPECT_EQ(device->PresentEx(nullptr, nullptr, nullptr, nullptr, 0), S_OK);
}

// A colour of its own for every pixel of a 96 x 64 picture.
D3DCOLOR PatternColour(int x, int y) {
    return 0xFF000000u | (uint32_t)(x * 2) << 16 | (uint32_t)(y * 4) << 8 |
           (uint32_t)((x * 7 + y * 13) & 0xFF);
}

// The window's picture on the screen, 0xRRGGBB values row by row; empty when the screen cannot be read.
std::vector<uint32_t> WindowPixels(SDL_Window* window, int width, int height) {
    int screenWidth = 0, screenHeight = 0, left = 0, top = 0;
    const std::vector<uint32_t> screen = testsupport::ScreenPixels(&screenWidth, &screenHeight);
    SDL_GetWindowPosition(window, &left, &top);
    std::vector<uint32_t> pixels;
    if (left < 0 || top < 0 || left + width > screenWidth || top + height > screenHeight)
        return pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(screen[(size_t)(top + y) * screenWidth + left + x]);
    return pixels;
}

TEST_F(D3D9Window, APresentOfTheWindowsOwnSizeShowsEveryPixelAsDrawn) {
    ASSERT_EQ(pp.BackBufferWidth, (UINT)kWidth);
    ASSERT_EQ(pp.BackBufferHeight, (UINT)kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const D3DRECT pixel{x, y, x + 1, y + 1};
            ASSERT_EQ(device->Clear(1, &pixel, D3DCLEAR_TARGET, PatternColour(x, y), 1.0f, 0), S_OK);
        }
    EXPECT_EQ(device->PresentEx(nullptr, nullptr, nullptr, nullptr, 0), S_OK);
    // The X server takes a present's picture in one piece: once its last pixel shows, all of it does.
    std::vector<uint32_t> shown;
    EXPECT_TRUE(testsupport::WaitFor([&] {
        shown = WindowPixels(g_window, kWidth, kHeight);
        return !shown.empty() && shown.back() == (PatternColour(kWidth - 1, kHeight - 1) & 0xFFFFFF);
    })) << "the present never reached the screen";
    ASSERT_EQ(shown.size(), (size_t)kWidth * kHeight) << "the window's picture could not be read";
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (shown[(size_t)y * kWidth + x] != (PatternColour(x, y) & 0xFFFFFF) && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": 0x" << std::hex
                              << shown[(size_t)y * kWidth + x];
    EXPECT_EQ(wrong, 0);
}

TEST_F(D3D9Window, AnExposedOrResizedWindowGetsItsUnchangedPictureAgain) {
    auto frame = [&] {
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF3060A0, 1.0f, 0), S_OK);
        EXPECT_EQ(device->PresentEx(nullptr, nullptr, nullptr, nullptr, 0), S_OK);
    };
    // The first frames on a new window are drawn; the unchanged ones after them are not.
    for (int i = 0; i < 4; ++i)
        frame();
    const uint64_t skipped = d3d9test::SkippedFrames(device);
    ASSERT_GE(skipped, 1u) << "the unchanged frame was presented";

    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    exposed.window.windowID = SDL_GetWindowID(g_window);
    ASSERT_EQ(SDL_PushEvent(&exposed), 1);
    frame();
    EXPECT_EQ(d3d9test::SkippedFrames(device), skipped) << "the exposed window was not given its picture";
    frame();
    frame();
    EXPECT_EQ(d3d9test::SkippedFrames(device), skipped + 1);

    SDL_SetWindowSize(g_window, 128, 80);
    SDL_PumpEvents();
    frame();
    EXPECT_EQ(d3d9test::SkippedFrames(device), skipped + 1) << "the resized window was not given its picture";
}

// On a window the device's start draws the window's copy nowhere, so that the driver builds its code early.
// The first frame after it, a picture tinted by its vertices' colour and blended as a title's are, lands in
// the back buffer as drawn, and the one after it too.
TEST_F(D3D9Window, TheFirstFramesAfterTheStartShowTintedBlendedPicturesAsDrawn) {
    constexpr D3DCOLOR kClear = 0xFF102030, kTexel = 0x80C04020, kTint = 0xFFFF80FF;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &kTexel, 4);
    texture->UnlockRect(0);
    // Stage 0's defaults: the texture's colour times the vertices', the texture's alpha.
    auto channel = [](D3DCOLOR c, int shift) { return (int)(c >> shift & 0xFF); };
    const int alpha = channel(kTexel, 24);
    auto expected = [&](int shift) {
        const int source = channel(kTexel, shift) * channel(kTint, shift) / 255;
        return (source * alpha + channel(kClear, shift) * (255 - alpha)) / 255;
    };
    struct Vertex {
        float x, y, z, rhw;
        D3DCOLOR color;
        float u, v;
    };
    const Vertex quad[4] = {{7.5f, 7.5f, 0, 1, kTint, 0, 0},
                            {39.5f, 7.5f, 0, 1, kTint, 1, 0},
                            {7.5f, 39.5f, 0, 1, kTint, 0, 1},
                            {39.5f, 39.5f, 0, 1, kTint, 1, 1}};
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_EQ(device->BeginScene(), S_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.0f, 0), S_OK);
        device->SetTexture(0, texture);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), S_OK);
        ASSERT_EQ(device->EndScene(), S_OK);
        ASSERT_EQ(device->PresentEx(nullptr, nullptr, nullptr, nullptr, 0), S_OK);
        IDirect3DSurface9* back = nullptr;
        ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
        ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
        auto pixel = [&](int x, int y) {
            DWORD value;
            std::memcpy(&value, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
            return value;
        };
        for (const auto& [x, y] : {std::pair{8, 8}, std::pair{39, 39}, std::pair{20, 30}}) {
            const DWORD shown = pixel(x, y);
            for (int shift : {16, 8, 0})
                EXPECT_NEAR(channel(shown, shift), expected(shift), 2) << x << "," << y << " shift " << shift;
        }
        EXPECT_EQ(pixel(60, 60) & 0xFFFFFF, kClear & 0xFFFFFF);
        EXPECT_EQ(pixel(7, 7) & 0xFFFFFF, kClear & 0xFFFFFF);
        back->UnlockRect();
        back->Release();
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

} // namespace

} // namespace d3d9_window_test
