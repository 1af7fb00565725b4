// The launcher's settings tab and the settings it writes: the window-fit rule of full screen, the option
// boxes, the best mode on a second display, the reset, the update check and the change of language.
#include "app/D3DApplication.h"
#include "app/Settings.h"
#include "launcher/LauncherDialog.h"
#include "launcher/settings/DisplayControls.h"
#include "launcher/settings/LauncherSettingsPage.h"
#include "platform/win32/wstring.h"
#include "qlib/RegistrySettings.h"
#include "tests/launcher/SettingsPageFixture.h"
#include "tests/support/platform/FakeDevice.h"
#include "tests/support/platform/LoopbackHttpServer.h"

namespace LauncherSettingsPage_test {

namespace {

using testsupport::LoopbackHttpServer;
using testsupport::SettingsPageTest;

// Chooses the second item of every pop-up menu.
class MenuDriver : public testsupport::DialogDriver {
  public:
    UINT ChooseMenuItem(HMENU menu, HWND) override {
        MenuItemView item;
        items = 0;
        while (GetMenuItemView(menu, items, &item))
            ++items;
        return GetMenuItemView(menu, 1, &item) ? item.id : 0;
    }
    int items = 0;
};

TEST_F(SettingsPageTest, WindowAsLargeAsTheDesktopFallsBackToTheDefaultSize) {
    struct Case {
        DWORD width, height;
        bool kept;
    } cases[] = {{1920, 1080, false}, {1920, 900, false}, {1600, 900, true}};
    for (const Case& c : cases) {
        RegWriteDword(1, u"main", u"Fullscreen");
        RegWriteDword(c.width, u"main", u"ScreenWidth");
        RegWriteDword(c.height, u"main", u"ScreenHeight");
        RegWriteDword(0, u"main", u"DisplayAdapter");
        OnPage([](HWND page) { DialogClick(GetDlgItem(page, 1272)); });
        EXPECT_EQ(Setting(u"Fullscreen"), 0u);
        EXPECT_EQ(RegValueExists(u"main", u"ScreenWidth") != 0, c.kept) << c.width << "x" << c.height;
        EXPECT_EQ(RegValueExists(u"main", u"ScreenHeight") != 0, c.kept);
        EXPECT_EQ(RegValueExists(u"main", u"DisplayAdapter") != 0, c.kept);
    }
}

TEST_F(SettingsPageTest, AnyOptionBoxRewritesEveryOption) {
    OnPage([](HWND page) { DialogClick(GetDlgItem(page, 1278)); });
    EXPECT_EQ(Setting(u"Vsync"), 0u);
    // Options at their defaults that were never stored stay unwritten; the movie method is never at its
    // default.
    EXPECT_FALSE(RegValueExists(u"main", u"HWCursor"));
    EXPECT_EQ(Setting(u"EvrMode2"), 1u);
    EXPECT_FALSE(RegValueExists(u"main", u"DwmComposition"));
    EXPECT_FALSE(RegValueExists(u"main", u"Fullcolor"));
    EXPECT_FALSE(RegValueExists(u"main", u"D3D9On12"));
    RegWriteDword(0, u"main", u"EvrMode2");
    OnPage([](HWND page) {
        CheckDlgButton(page, 1286, BST_UNCHECKED);
        DialogClick(GetDlgItem(page, 1281));
    });
    EXPECT_EQ(Setting(u"EvrMode2"), 0xFFFFFFFFu); // -1
    EXPECT_EQ(Setting(u"MipMap"), 0u);
    EXPECT_EQ(Setting(u"Vsync"), 0u);
}

TEST_F(SettingsPageTest, SecondDisplaysBestModeComesFromTheDropDown) {
    fake()->adapters.push_back(secondAdapter);
    MenuDriver menus;
    OnPage(menus, [](HWND page) { DialogDropDown(GetDlgItem(page, 1276)); });
    EXPECT_EQ(menus.items, 2);
    EXPECT_EQ(Setting(u"DisplayAdapter"), 1u);
    EXPECT_EQ(Setting(u"Fullscreen"), 1u);
    EXPECT_EQ(Setting(u"ScreenWidth"), 1280u);
    EXPECT_EQ(Setting(u"ScreenHeight"), 1024u);
    EXPECT_EQ(Setting(u"RefreshRate"), 75u);
}

TEST_F(SettingsPageTest, ResetPutsThePageBackAndKeepsDrawingQualityAndNetworkStored) {
    for (const char16_t* name :
         {u"Fullscreen", u"Vsync", u"MipMap", u"PadEnable", u"ConnectNetwork", u"AutoUpdate"})
        RegWriteDword(0, u"main", name);
    RegWriteDword(2, u"main", u"DrawMode");
    RegWriteDword(1600, u"main", u"ScreenWidth");
    OnPage([](HWND page) { DialogClick(GetDlgItem(page, 1295)); });
    for (const char16_t* name : {u"Fullscreen", u"Vsync", u"MipMap", u"PadEnable", u"ScreenWidth"})
        EXPECT_FALSE(RegValueExists(u"main", name)) << Utf16ToUtf8(name);
    for (const char16_t* name : {u"DrawMode", u"DepthFormat", u"FieldReduce", u"CharReduce"})
        EXPECT_EQ(Setting(name), 0u) << Utf16ToUtf8(name);
    EXPECT_EQ(Setting(u"ConnectNetwork"), 1u);
    EXPECT_EQ(Setting(u"AutoUpdate"), 1u);
}

TEST_F(SettingsPageTest, TurningOnNetworkAndUpdatesChecksAtOnce) {
    LoopbackHttpServer server(
        [](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Ok("100 none"); });
    const std::u16string base = Utf8ToUtf16(server.Base());
    RegWriteValue(u"main", u"UpdateServerBase", REG_SZ, base.c_str(), (DWORD)(base.size() + 1) * 2);
    RegWriteDword(0, u"main", u"ConnectNetwork");
    RegWriteDword(0, u"main", u"AutoUpdate");
    g_settings.connectNetwork = g_settings.autoUpdate = 0;
    OnPage([](HWND page) {
        DialogClick(GetDlgItem(page, 1287));
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, 1288)), TRUE);
        DialogClick(GetDlgItem(page, 1288));
    });
    EXPECT_EQ(Setting(u"ConnectNetwork"), 1u);
    EXPECT_EQ(Setting(u"AutoUpdate"), 1u);
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].target.rfind("/?product=velmorra_2&", 0), 0u);
}

TEST_F(SettingsPageTest, NewLanguageClosesTheLauncherForARestart) {
    RegWriteDword(0x0409, u"main", u"Language");
    driver.onOpen = [](HWND d, const std::string& name) {
        if (name == "language") {
            DialogSelect(GetDlgItem(d, 1439), 1);
            DialogClick(GetDlgItem(d, IDOK));
        }
    };
    HWND page = nullptr;
    auto previous = driver.onOpen;
    driver.onOpen = [&](HWND d, const std::string& name) {
        if (name == "settings")
            page = d;
        previous(d, name);
    };
    driver.onIdle = [&](HWND launcher, int turn) {
        if (turn == 0) {
            DialogSelect(GetDlgItem(launcher, 1270), 1);
            DialogClick(GetDlgItem(page, 1439));
        }
        if (turn == 200)
            DialogPressKey(launcher, VK_ESCAPE);
    };
    EXPECT_EQ(launcher::ShowLauncher(), 2);
    EXPECT_TRUE(launcher::RestartRequested());
    EXPECT_EQ(Setting(u"Language"), 0x0411u);
}

} // namespace

} // namespace LauncherSettingsPage_test
