// The quit confirmation drawn by the frame menus on the headless device: the question and both answers as
// text, the pulsing highlight on the chosen row.
#include "app/D3DApplication.h"
#include "app/D3DFont.h"
#include "app/GdiPlus.h"
#include "app/MainWindow.h"
#include "menus/SystemMenu.h"
#include "tests/support/platform/HeadlessDevice.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace SystemMenu_gl_test {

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

TEST_F(SystemMenuGl, QuitBoxShowsItsQuestionItsAnswersAndTheHighlight) {
    CMenu::InputState().hoverTime = 0; // the highlight at full strength
    menus::messagebox_t box(u"Quit the game?", nullptr);
    CMenu* m = box.menu();
    ASSERT_NE(m, nullptr);
    IDirect3DDevice9Ex* device = D3DApplication::Get()->device;
    device->BeginScene();
    CMenu::DrawAll();
    device->EndScene();
    std::vector<uint32_t> px = ReadBack();
    auto at = [&](LONG x, LONG y) { return px[(size_t)y * kWidth + (size_t)x]; };
    auto count = [&](const RECT& r, auto&& test) {
        int n = 0;
        for (LONG y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, kHeight); ++y)
            for (LONG x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, kWidth); ++x)
                n += test(at(x, y));
        return n;
    };
    auto bright = [](uint32_t p) { return (p & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0; };
    RECT question{}, yes{}, no{};
    ASSERT_TRUE(m->GetItemRect(&question, 0) && m->GetItemRect(&yes, 1) && m->GetItemRect(&no, 2));
    EXPECT_GT(count(question, bright), 20) << "the question";
    EXPECT_GT(count(yes, bright), 5) << "Yes";
    EXPECT_GT(count(no, bright), 5) << "No";
    // The blue glow lies on the chosen row only.
    auto blue = [](uint32_t p) { return (p & 0xFF) >= 0x90 && ((p >> 16) & 0xFF) < 0x40; };
    const RECT noLeft{no.left, no.top, no.left + 4, no.bottom},
        yesLeft{yes.left, yes.top, yes.left + 4, yes.bottom};
    EXPECT_GT(count(noLeft, blue), 4 * (no.bottom - no.top) / 2);
    EXPECT_EQ(count(yesLeft, blue), 0);
    box.answer(IDNO);
    EXPECT_EQ(box.menu(), nullptr);
    D3DFont::ReleaseAll();
}

} // namespace

} // namespace SystemMenu_gl_test
