// The quit confirmation drawn on the headless device: the shade, the box, both buttons and the text.
#include "app/D3DApplication.h"
#include "app/D3DFont.h"
#include "app/GdiPlus.h"
#include "app/MainWindow.h"
#include "menus/SystemMenu.h"
#include "tests/support/platform/HeadlessDevice.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 360;

class SystemMenuGl : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(D3DApplication::Create(false));
        InitPresentParameters(&g_presentParameters, kWidth, kHeight, nullptr, true, true);
        DisplaySettings().ApplyDisplaySettings(&g_presentParameters);
        ASSERT_EQ(D3DApplication::Get()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL), S_OK)
            << "headless OpenGL device unavailable";
        GDIPLUS::Initialize();
        g_screen.width = kWidth;
        g_screen.height = kHeight;
        IDirect3DDevice9Ex* device = D3DApplication::Get()->device;
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    }
    void TearDown() override {
        GDIPLUS::Uninitialize();
        D3DApplication::Release();
        EXPECT_EQ(unsupported.NewUnsupported(), 0u) << "a state or value was logged as unsupported";
    }
    std::vector<uint32_t> ReadBack() {
        std::vector<uint32_t> pixels((size_t)kWidth * kHeight);
        IDirect3DSurface9* back = nullptr;
        D3DApplication::Get()->device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        D3DLOCKED_RECT locked{};
        back->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(&pixels[(size_t)y * kWidth], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                        (size_t)kWidth * 4);
        back->UnlockRect();
        back->Release();
        for (uint32_t& p : pixels)
            p &= 0xFFFFFF;
        return pixels;
    }
    testsupport::LogCapture log;
    testsupport::UnsupportedStateWatch unsupported;
};

TEST_F(SystemMenuGl, QuitBoxShowsItsButtonsAndText) {
    menus::messagebox_t box(u"Quit the game?", nullptr);
    menus::messagebox_t::layout_t l = box.layout(kWidth, kHeight);
    IDirect3DDevice9Ex* device = D3DApplication::Get()->device;
    device->BeginScene();
    box.draw();
    device->EndScene();
    std::vector<uint32_t> px = ReadBack();
    auto at = [&](LONG x, LONG y) { return px[(size_t)y * kWidth + (size_t)x]; };
    EXPECT_EQ(at(l.yes.left + 1, l.yes.top + 1), 0x404050u) << "Yes, not chosen";
    EXPECT_EQ(at(l.no.left + 1, l.no.top + 1), 0x3A5A9Au) << "No, chosen first";
    EXPECT_EQ(at(l.box.left + 2, l.box.top + 2), 0x202028u);
    // Text: bright pixels inside the box above the buttons and inside each button.
    auto bright = [&](const RECT& r) {
        int n = 0;
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                if ((at(x, y) & 0xFF) > 0xC0 && ((at(x, y) >> 8) & 0xFF) > 0xC0)
                    ++n;
        return n;
    };
    EXPECT_GT(bright(RECT{l.box.left, l.box.top, l.box.right, l.yes.top}), 20) << "the question";
    EXPECT_GT(bright(l.yes), 5) << "the Yes label";
    EXPECT_GT(bright(l.no), 5) << "the No label";
    box.answer(IDNO); // lets the box's font go
    D3DFont::ReleaseAll();
}

} // namespace
