// The screen-mode lists from the adapters of a fake Direct3D object: what a window and full screen offer, the
// items the resolution list shows, the order and the best mode, and the chosen adapter.
#include "app/D3DApplication.h"
#include "launcher/settings/DisplayControls.h"
#include "platform/dialog/DialogTemplate.h"
#include "qlib/LocalText.h"
#include "qlib/RegistrySettings.h"
#include "tests/launcher/LauncherFixture.h"
#include "tests/support/platform/FakeDevice.h"

namespace DisplayControls_test {

namespace {

using launcher::ScreenModeEntry;
using testsupport::FakeDirect3D;

FakeDirect3D* g_fake = nullptr;

HRESULT FakeFactory(UINT, IDirect3D9Ex** out) {
    g_fake->AddRef();
    *out = g_fake;
    return S_OK;
}

const DialogTemplate kModes{"modes",
                            WS_POPUP,
                            0,
                            0,
                            200,
                            100,
                            {},
                            {
                                {1272, WC_BUTTONW, WS_VISIBLE | BS_AUTOCHECKBOX, 5, 5, 80, 10, {}},
                                {1274, WC_COMBOBOXW, WS_VISIBLE | CBS_DROPDOWNLIST, 5, 20, 120, 80, {}},
                                {1276, WC_BUTTONW, WS_VISIBLE | BS_PUSHBUTTON, 5, 40, 80, 14, {}},
                            }};
constexpr WORD kModesIds[4] = {9201, 0, 0, 0};

INT_PTR CALLBACK ModesProc(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG;
}

D3DDISPLAYMODE Mode(UINT w, UINT h, UINT rate = 60) {
    return {w, h, rate, D3DFMT_X8R8G8B8};
}

class DisplayControlsTest : public testsupport::LauncherTest {
  protected:
    void SetUp() override {
        LauncherTest::SetUp();
        RegisterDialogTemplate(&kModes, kModesIds);
        g_fake = new FakeDirect3D();
        g_fake->caps.PresentationIntervals = 1;
        SetDirect3DFactory(&FakeFactory);
        ASSERT_TRUE(D3DApplication::Create(false));
        // Every monitor is as large as a 2560 x 1440 screen.
        launcher::SetMonitorRectsForTesting([](HMONITOR, RECT* r) {
            *r = {0, 0, 2560, 1440};
            return true;
        });
    }
    void TearDown() override {
        launcher::SetMonitorRectsForTesting(nullptr);
        D3DApplication::Release();
        SetDirect3DFactory(nullptr);
        g_fake->Release();
        g_fake = nullptr;
        LauncherTest::TearDown();
    }
    // An adapter with a 1920 x 1080 desktop and these modes.
    static FakeDirect3D::Adapter Adapter(std::vector<D3DDISPLAYMODE> modes, HMONITOR monitor = nullptr) {
        FakeDirect3D::Adapter a;
        a.modes = std::move(modes);
        a.monitor = monitor;
        return a;
    }
    // Fills the controls of a dialog and returns the resolution list's items and its selection.
    std::vector<std::u16string> Items(int* selected = nullptr) {
        std::vector<std::u16string> items;
        driver.onOpen = [&](HWND d, const std::string&) {
            launcher::FillDisplayControls(d);
            HWND combo = GetDlgItem(d, 1274);
            for (int i = 0, n = (int)SendMessageW(combo, CB_GETCOUNT, 0, 0); i < n; ++i) {
                char16_t text[128] = {};
                SendMessageW(combo, CB_GETLBTEXT, (WPARAM)i, (LPARAM)text);
                items.push_back(text);
            }
            if (selected)
                *selected = (int)SendMessageW(combo, CB_GETCURSEL, 0, 0);
            EndDialog(d, 1);
        };
        DialogBoxParamW(nullptr, MAKEINTRESOURCEW(9201), nullptr, ModesProc, 0);
        return items;
    }
    static std::u16string Text(uint32_t id) { return INTERNATIONAL::system_text.get(id); }
};

TEST(ScreenModeOrder, SortsByScaleThenSize) {
    std::vector<ScreenModeEntry> modes = {{1280, 1024, 60, D3DFMT_X8R8G8B8, 0},
                                          {800, 600, 60, D3DFMT_X8R8G8B8, 0},
                                          {2560, 1080, 60, D3DFMT_X8R8G8B8, 0},
                                          {1280, 720, 60, D3DFMT_X8R8G8B8, 0},
                                          {1920, 1080, 60, D3DFMT_X8R8G8B8, 0}};
    std::sort(modes.begin(), modes.end(), launcher::ScreenModeLess);
    std::vector<std::pair<UINT, UINT>> sizes;
    for (const auto& m : modes)
        sizes.emplace_back(m.width, m.height);
    EXPECT_EQ(sizes, (std::vector<std::pair<UINT, UINT>>{
                         {800, 600}, {1280, 720}, {1280, 1024}, {1920, 1080}, {2560, 1080}}));
    // Fewer bits per pixel come first; then refresh rate, then adapter; never both ways.
    const ScreenModeEntry deep{800, 600, 60, D3DFMT_X8R8G8B8, 0}, shallow{1920, 1080, 60, D3DFMT_R5G6B5, 0},
        fast{800, 600, 75, D3DFMT_X8R8G8B8, 0}, second{800, 600, 60, D3DFMT_X8R8G8B8, 1};
    EXPECT_TRUE(launcher::ScreenModeLess(shallow, deep));
    EXPECT_TRUE(launcher::ScreenModeLess(deep, fast));
    EXPECT_TRUE(launcher::ScreenModeLess(deep, second));
    for (const auto& a : {deep, shallow, fast, second})
        for (const auto& b : {deep, shallow, fast, second})
            EXPECT_FALSE(launcher::ScreenModeLess(a, b) && launcher::ScreenModeLess(b, a));
}

TEST_F(DisplayControlsTest, WindowListsSizesBelowTheDesktop) {
    g_fake->adapters = {Adapter({Mode(800, 600), Mode(1280, 1024), Mode(1920, 1080), Mode(2560, 1080)})};
    int selected = -1;
    const auto items = Items(&selected);
    // 1280 x 720 is not among the adapter's full-screen modes: it is added, marked as not for full screen.
    EXPECT_EQ(items, (std::vector<std::u16string>{u" 800 x  600" + Text(79), u"1280 x  720" + Text(93),
                                                  u"1280 x 1024" + Text(79)}));
    EXPECT_EQ(items[selected], u"1280 x  720" + Text(93));
    EXPECT_EQ(launcher::RunningDisplayValues().width, 1280);
    EXPECT_FALSE(launcher::RunningDisplayValues().fullscreen);
}

TEST_F(DisplayControlsTest, FullScreenListsEveryAdapterAndNamesTheOthers) {
    g_fake->adapters = {Adapter({Mode(1280, 720), Mode(1920, 1080), Mode(2560, 1080)}),
                        Adapter({Mode(1920, 1080)})};
    RegWriteDword(1, u"main", u"Fullscreen");
    RegWriteDword(1920, u"main", u"ScreenWidth");
    RegWriteDword(1080, u"main", u"ScreenHeight");
    int selected = -1;
    const auto items = Items(&selected);
    EXPECT_EQ(items, (std::vector<std::u16string>{u"1280 x  720 60Hz", u"1920 x 1080 60Hz",
                                                  u"#2  1920 x 1080 60Hz", u"2560 x 1080 60Hz" + Text(78)}));
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(launcher::BestAdapter(), 0);
    EXPECT_EQ(launcher::RunningDisplayValues().refresh, 60u);
}

TEST_F(DisplayControlsTest, BestModeAndChosenAdapter) {
    g_fake->adapters = {Adapter({Mode(1280, 720), Mode(1920, 1080)}),
                        Adapter({Mode(1280, 1024), Mode(2560, 1080), Mode(3840, 2160)})};
    RegWriteDword(1, u"main", u"Fullscreen");
    RegWriteDword(1, u"main", u"DisplayAdapter");
    RegWriteDword(2560, u"main", u"ScreenWidth");
    RegWriteDword(1080, u"main", u"ScreenHeight");
    Items();
    EXPECT_EQ(launcher::BestAdapter(), 1);
    EXPECT_EQ(launcher::RunningDisplayValues().adapter, 1);
    EXPECT_EQ(launcher::RunningDisplayValues().width, 2560);
    // An adapter beyond the adapters there are counts as adapter 0.
    RegWriteDword(5, u"main", u"DisplayAdapter");
    RegWriteDword(1920, u"main", u"ScreenWidth");
    Items();
    EXPECT_EQ(launcher::RunningDisplayValues().adapter, 0);
    EXPECT_EQ(launcher::RunningDisplayValues().width, 1920);
    // Other adapters offer no mode beyond their monitor: 3840 x 2160 does not fit 2560 x 1440.
    for (const ScreenModeEntry& e : launcher::FullScreenModes())
        EXPECT_LE(e.width, 2560u);
}

TEST_F(DisplayControlsTest, NoModeLeavesTheNoResolutionText) {
    g_fake->caps.PresentationIntervals = 0; // an unusable device adds no sizes of its own
    g_fake->adapters = {Adapter({})};
    int selected = -1;
    EXPECT_EQ(Items(&selected), (std::vector<std::u16string>{Text(145)}));
    EXPECT_EQ(selected, 0);
    EXPECT_TRUE(launcher::CurrentModes().empty());
}

} // namespace

} // namespace DisplayControls_test
