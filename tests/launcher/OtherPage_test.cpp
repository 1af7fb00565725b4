// The "other" tab: the pause box in full screen, the filters a device offers and their at-once change, the
// balloon delay and cursor speed with their labels, what closing writes (and leaves), and the reset.
#include "app/D3DApplication.h"
#include "app/MainWindow.h"
#include "app/Settings.h"
#include "launcher/settings/OtherPage.h"
#include "qlib/RegistrySettings.h"
#include "tests/launcher/SheetFixture.h"
#include "tests/support/platform/FakeDevice.h"

namespace OtherPage_test {

namespace {

using testsupport::FakeDirect3D;
using testsupport::SheetTest;

FakeDirect3D* g_fake = nullptr;

HRESULT FakeFactory(UINT, IDirect3D9Ex** out) {
    g_fake->AddRef();
    *out = g_fake;
    return S_OK;
}

class OtherPageTest : public SheetTest {
  protected:
    void SetUp() override {
        SheetTest::SetUp();
        g_fake = new FakeDirect3D();
        SetDirect3DFactory(&FakeFactory);
        ASSERT_TRUE(D3DApplication::Create(false));
        SetCaps(D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                    D3DPTFILTERCAPS_MAGFLINEAR,
                0);
    }
    void TearDown() override {
        D3DApplication::Release();
        SetDirect3DFactory(nullptr);
        g_fake->Release();
        g_screen.windowed = true;
        SheetTest::TearDown();
    }
    static void SetCaps(DWORD filters, DWORD anisotropy) {
        D3DApplication::Get()->caps.TextureFilterCaps = filters;
        D3DApplication::Get()->caps.MaxAnisotropy = anisotropy;
    }
    void OnPage(std::function<void(HWND page)> act) {
        RunSheet(41014, [&](HWND, HWND page) { act(page); });
    }
    static std::vector<std::u16string> Items(HWND page, int id) {
        std::vector<std::u16string> items;
        const int n = (int)SendDlgItemMessageW(page, id, CB_GETCOUNT, 0, 0);
        for (int i = 0; i < n; ++i) {
            WCHAR text[64] = {};
            SendDlgItemMessageW(page, id, CB_GETLBTEXT, (WPARAM)i, (LPARAM)text);
            items.push_back(text);
        }
        return items;
    }
};

TEST_F(OtherPageTest, InFullScreenThePauseBoxIsCheckedGreyAndUnwritten) {
    g_screen.windowed = false;
    bool checked = false, enabled = true;
    OnPage([&](HWND page) {
        checked = IsDlgButtonChecked(page, 1212) == BST_CHECKED;
        enabled = IsWindowEnabled(GetDlgItem(page, 1212));
    });
    EXPECT_TRUE(checked);
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(RegValueExists(u"main", u"PauseInactive"));
    g_screen.windowed = true;
    OnPage([](HWND page) { EXPECT_TRUE(DialogClick(GetDlgItem(page, 1212))); });
    EXPECT_EQ(Setting(u"PauseInactive"), 1u);
}

TEST_F(OtherPageTest, FilterListsFollowTheDevice) {
    struct Case {
        DWORD caps, anisotropy;
        bool magnification;
        std::vector<int> numbers;
    } cases[] = {
        {D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR, 16, false, {0, 1}},
        {D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC, 4, false, {1, 2, 3}},
        {D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC, 16, true, {2, 3, 4, 5}},
        {D3DPTFILTERCAPS_MINFPOINT, 16, true, {}},
    };
    for (const Case& c : cases) {
        int numbers[6];
        const int n = launcher::OfferedFilters({c.caps, c.anisotropy}, c.magnification, numbers);
        EXPECT_EQ(std::vector<int>(numbers, numbers + n), c.numbers) << c.caps << " " << c.anisotropy;
    }
    std::vector<std::u16string> plain, anisotropic;
    OnPage([&](HWND page) { plain = Items(page, 1214); });
    SetCaps(D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC, 4);
    OnPage([&](HWND page) { anisotropic = Items(page, 1214); });
    EXPECT_EQ(plain, (std::vector<std::u16string>{u"なし", u"線形"}));
    EXPECT_EQ(anisotropic, (std::vector<std::u16string>{u"なし", u"線形", u"異方性(x2)", u"異方性(x4)"}));
}

TEST_F(OtherPageTest, AFilterChangeIsWrittenAtOnce) {
    OnPage([](HWND page) {
        EXPECT_TRUE(DialogSelect(GetDlgItem(page, 1214), 0));
        EXPECT_EQ(Setting(u"TextureFilterMin"), 0u);
    });
    EXPECT_EQ(g_settings.textureFilterMin, 0u);
    EXPECT_FALSE(RegValueExists(u"main", u"TextureFilterMag"));
}

TEST_F(OtherPageTest, SlidersShowTheBalloonDelayAndCursorSpeed) {
    g_settings.cursorSpeed = 4;
    std::u16string balloon, cursor;
    int cursorPosition = 0;
    OnPage([&](HWND page) {
        cursorPosition = (int)SendDlgItemMessageW(page, 1205, TBM_GETPOS, 0, 0);
        cursor = testsupport::ItemText(page, 1204);
        EXPECT_TRUE(DialogSlide(GetDlgItem(page, 1208), 3));
        balloon = testsupport::ItemText(page, 1207);
        EXPECT_TRUE(DialogSlide(GetDlgItem(page, 1205), 4));
    });
    EXPECT_EQ(cursorPosition, 1);
    EXPECT_EQ(cursor, u"速度(低速)");
    EXPECT_EQ(balloon, u"表示まで 1.5秒");
    EXPECT_EQ(g_settings.balloonTime, 1500u);
    EXPECT_EQ(Setting(u"BalloonTime"), 1500u);
    EXPECT_EQ(g_settings.cursorSpeed, 1u);
    EXPECT_EQ(Setting(u"CursorSpeed"), 1u);
}

TEST_F(OtherPageTest, ClosingUntouchedWritesNothingAndKeepsTheValuesWithoutControls) {
    g_settings.enableImageCache = 0;
    RegWriteDword(0, u"main", u"BtlReopen");
    RegWriteDword(1, u"main", u"LimitDifferenceCG");
    g_settings.btlReopen = 0;
    g_settings.limitDifferenceCG = 1;
    g_settings.enableImageCache = 1;
    OnPage([](HWND) {});
    for (const char16_t* name : {u"BalloonEnable", u"BalloonTime", u"CursorSpeed", u"CursorImage",
                                 u"WindowDisguiseType", u"BtlSkipEnable", u"BtlSortMode", u"PauseInactive"})
        EXPECT_FALSE(RegValueExists(u"main", name));
    EXPECT_EQ(Setting(u"BtlReopen"), 0u);
    EXPECT_EQ(Setting(u"LimitDifferenceCG"), 1u);
}

TEST_F(OtherPageTest, ResetDeletesThePageAndBattleValues) {
    const char16_t* names[] = {u"BalloonEnable",    u"BalloonTime",        u"AdvEffectEnable",
                               u"EnableImageCache", u"ShadowEnable",       u"GlareEnable",
                               u"BumpEnable",       u"ReflectLevel",       u"CursorAutoMove",
                               u"CursorSpeed",      u"CursorImage",        u"LimitDifferenceCG",
                               u"HSceneSkip",       u"WindowDisguiseType", u"FullScreenDisguiseType",
                               u"PauseInactive",    u"BtlSkipEnable",      u"BtlTextVisible",
                               u"BtlReopen",        u"BtlExclamation",     u"BtlSortMode"};
    for (const char16_t* name : names)
        RegWriteDword(0, u"main", name);
    RegWriteDword(0, u"main", u"TextureFilterMin");
    g_settings.windowDisguiseType = 3;
    g_settings.btlSortMode = 0;
    g_settings.textureFilterMin = 0;
    OnPage([](HWND page) { EXPECT_TRUE(DialogClick(GetDlgItem(page, 1216))); });
    ASSERT_EQ(boxes.size(), 1u);
    // Closing after the reset writes back only what differs from a default (the picture cache follows the
    // machine's memory).
    for (const char16_t* name : names)
        if (std::u16string_view(name) != u"EnableImageCache") {
            EXPECT_FALSE(RegValueExists(u"main", name));
        }
    EXPECT_EQ(g_settings.windowDisguiseType, 2u);
    EXPECT_EQ(g_settings.btlSortMode, 2u);
    // The stored filter becomes linear; the running one stays.
    EXPECT_EQ(Setting(u"TextureFilterMin"), 1u);
    EXPECT_EQ(g_settings.textureFilterMin, 0u);
}

} // namespace

} // namespace OtherPage_test
