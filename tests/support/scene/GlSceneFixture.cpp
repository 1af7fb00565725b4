#include "tests/support/scene/GlSceneFixture.h"

#include "app/MainWindow.h"
#include "app/Startup.h"
#include "platform/d3d9/d3d9test.h"
#include "scene/core.h"
#include "scene/graphic_records.h"

#include <cstdlib>
#include <cstring>

namespace scenetest {

void GlDeviceTest::SetUp() {
    g_screen.width = 1280;
    g_screen.height = 720;
    g_picture = ComputePicturePlacement(1280, 720);
    ASSERT_TRUE(D3DApplication::Create(false));
    InitPresentParameters(&g_presentParameters, 1280, 720, nullptr, true, true);
    DisplaySettings().ApplyDisplaySettings(&g_presentParameters);
    // A failure here means no headless GL: the graphics tests must not pass without drawing.
    ASSERT_EQ(D3DApplication::Get()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL), S_OK)
        << "headless OpenGL device unavailable";
    d = D3DApplication::Get()->device;
    quillon::graphic::reset_default_2d_filter();
    quillon::core::reset_layout_matrix();
    unsupportedBefore = d3d9test::UnsupportedCount();
}

void GlDeviceTest::TearDown() {
    EXPECT_EQ(d3d9test::UnsupportedCount(), unsupportedBefore) << "a state was logged as unsupported";
    D3DApplication::Release();
    quillon::graphic::reset_default_2d_filter();
    quillon::core::reset_layout_matrix();
}

uint32_t GlDeviceTest::Pixel(int x, int y) {
    IDirect3DSurface9* back = nullptr;
    d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DLOCKED_RECT locked{};
    back->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    uint32_t value;
    std::memcpy(&value, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    back->UnlockRect();
    back->Release();
    return value & 0xFFFFFF;
}

std::vector<uint32_t> GlDeviceTest::Region(int x0, int y0, int w, int h) {
    IDirect3DSurface9* back = nullptr;
    d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DLOCKED_RECT locked{};
    back->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    std::vector<uint32_t> out(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(&out[size_t(y) * w],
                    static_cast<uint8_t*>(locked.pBits) + (y0 + y) * locked.Pitch + x0 * 4, size_t(w) * 4);
    back->UnlockRect();
    back->Release();
    for (uint32_t& p : out)
        p |= 0xFF000000;
    return out;
}

::testing::AssertionResult ColourNear(uint32_t actual, uint32_t expected, int tolerance) {
    for (int shift : {16, 8, 0}) {
        const int a = (int)((actual >> shift) & 0xFF), e = (int)((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure()
                   << std::hex << "0x" << (actual & 0xFFFFFF) << " != 0x" << (expected & 0xFFFFFF);
    }
    return ::testing::AssertionSuccess();
}

} // namespace scenetest
