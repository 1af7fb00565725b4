// The device object on the real headless device: colour fills read back, lost and recovered resets.
#include "app/D3DApplication.h"
#include "platform/d3d9/d3d9test.h"
#include "tests/support/platform/HeadlessDevice.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace D3DApplication_gl_test {

namespace {

class D3DApplicationGl : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(D3DApplication::Create(false));
        InitPresentParameters(&g_presentParameters, 32, 16, nullptr, true, true);
        DisplaySettings().ApplyDisplaySettings(&g_presentParameters);
        ASSERT_EQ(D3DApplication::Get()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL), S_OK)
            << "headless OpenGL device unavailable";
    }
    void TearDown() override {
        D3DApplication::Release();
        EXPECT_EQ(unsupported.NewUnsupported(), 0u) << "a state or value was logged as unsupported";
    }
    testsupport::UnsupportedStateWatch unsupported;

    uint32_t Pixel(int x, int y) {
        IDirect3DSurface9* back = nullptr;
        D3DApplication::Get()->device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        D3DLOCKED_RECT locked{};
        back->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        uint32_t value;
        std::memcpy(&value, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        back->UnlockRect();
        back->Release();
        return value & 0xFFFFFF;
    }
    testsupport::LogCapture log;
};

TEST_F(D3DApplicationGl, ColorFillCoversTheWholeBackBufferOrItsRectangle) {
    IDirect3DDevice9Ex* device = D3DApplication::Get()->device;
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(D3D_ColorFill(nullptr, 0xFF123456), S_OK);
    EXPECT_EQ(Pixel(0, 0), 0x123456u);
    EXPECT_EQ(Pixel(31, 15), 0x123456u);
    RECT r{4, 2, 8, 6};
    // Used unchanged: pixel centres sit on integers, so 4..8 covers pixels 4 to 7.
    ASSERT_EQ(D3D_ColorFill(&r, 0xFFFFFFFF), S_OK);
    EXPECT_EQ(Pixel(3, 1), 0x123456u);
    EXPECT_EQ(Pixel(4, 2), 0xFFFFFFu);
    EXPECT_EQ(Pixel(7, 5), 0xFFFFFFu);
    EXPECT_EQ(Pixel(8, 6), 0x123456u);
    float f[4] = {-0.5f, -0.5f, 1.5f, 1.5f};
    ASSERT_EQ(D3D_ColorFill(f, 0xFF00FF00), S_OK);
    EXPECT_EQ(Pixel(0, 0), 0x00FF00u);
    EXPECT_EQ(Pixel(1, 1), 0x00FF00u);
    EXPECT_EQ(Pixel(2, 2), 0x123456u);
}

TEST_F(D3DApplicationGl, LostDeviceWaitsAndAResizeRecreatesTheBackBuffer) {
    D3DApplication* app = D3DApplication::Get();
    EXPECT_TRUE(log.contains("Back Buffer:  32x16(X8R8G8B8)")) << log.text();
    EXPECT_TRUE(log.contains("Depth Buffer: 32x16(D24S8)"));
    d3d9test::ForceDeviceLost(app->device, true);
    EXPECT_EQ(app->Reset(nullptr), D3DERR_DEVICELOST);
    d3d9test::ForceDeviceLost(app->device, false);
    D3DPRESENT_PARAMETERS next = app->presentParameters;
    next.BackBufferWidth = 48;
    ASSERT_EQ(app->Reset(&next), S_OK);
    EXPECT_TRUE(log.contains("Back Buffer:  48x16(X8R8G8B8)"));
    ASSERT_EQ(D3D_ColorFill(nullptr, 0xFF0000FF), S_OK);
    EXPECT_EQ(Pixel(47, 15), 0x0000FFu);
    ASSERT_EQ(D3D_SetRenderTarget(nullptr), S_OK);
    EXPECT_EQ(app->viewport.Width, 48u);
}

} // namespace

} // namespace D3DApplication_gl_test
