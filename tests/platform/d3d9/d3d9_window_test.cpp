// The device on a real SDL window (under xvfb): created through the window-context seam, presents, resizes, and
// says whether its presents wait for the vertical blank as the window's context really does.
#include "platform/d3d9/d3d9.h"
#include "platform/gl/GLContext.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

namespace d3d9_window_test {

namespace {

SDL_Window* g_window = nullptr;
int g_contextsMade = 0;

std::unique_ptr<platform::gl::GLContext> WindowContext(HWND, std::string* error) {
    ++g_contextsMade;
    return platform::gl::CreateSdlWindowContext(g_window, error);
}

TEST(D3D9Window, DeviceOnAnSdlWindowPresentsAndResizes) {
    g_contextsMade = 0;
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    g_window = SDL_CreateWindow("d3d9", 0, 0, 96, 64, SDL_WINDOW_OPENGL);
    ASSERT_NE(g_window, nullptr) << SDL_GetError();
    platform::gl::SetWindowContextFactory(&WindowContext);

    IDirect3D9Ex* d3d = nullptr;
    ASSERT_EQ(Direct3DCreate9Ex(D3D_SDK_VERSION, &d3d), S_OK);
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferFormat = D3DFMT_UNKNOWN; // the window's size and the desktop format
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9Ex* device = nullptr;
    ASSERT_EQ(d3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                  nullptr, &device),
              S_OK);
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

    EXPECT_EQ(device->Release(), 0u);
    d3d->Release();
    platform::gl::SetWindowContextFactory(nullptr);
    SDL_DestroyWindow(g_window);
    SDL_Quit();
}

} // namespace

} // namespace d3d9_window_test
