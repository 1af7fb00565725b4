#include "tests/launcher/SettingsPageFixture.h"

#include "app/D3DApplication.h"
#include "app/Settings.h"
#include "launcher/LauncherDialog.h"
#include "launcher/settings/DisplayControls.h"
#include "launcher/settings/LauncherSettingsPage.h"
#include "platform/win32/wstring.h"

namespace testsupport {

namespace {

FakeDirect3D* g_fake = nullptr;

HRESULT FakeFactory(UINT, IDirect3D9Ex** out) {
    g_fake->AddRef();
    *out = g_fake;
    return S_OK;
}

} // namespace

int SettingsPageTest::boxAnswer = IDYES;
std::vector<std::string> SettingsPageTest::boxes;

FakeDirect3D* SettingsPageTest::fake() {
    return g_fake;
}

void SettingsPageTest::SetUp() {
    LauncherTest::SetUp();
    SetLanguages({{u"English", 0x0409}, {u"日本語", 0x0411}}, 0x0409);
    g_fake = new FakeDirect3D();
    g_fake->caps.PresentationIntervals = 1;
    FakeDirect3D::Adapter first, second;
    first.modes = {{1280, 720, 60, D3DFMT_X8R8G8B8},
                   {1600, 900, 60, D3DFMT_X8R8G8B8},
                   {1920, 1080, 60, D3DFMT_X8R8G8B8}};
    second.modes = {{1280, 1024, 75, D3DFMT_X8R8G8B8}};
    g_fake->adapters = {first};
    SetDirect3DFactory(&FakeFactory);
    ASSERT_TRUE(D3DApplication::Create(false));
    launcher::SetArchivesReadyProbeForTesting([] { return true; });
    launcher::SetMonitorRectsForTesting([](HMONITOR, RECT* r) {
        *r = {0, 0, 1920, 1080};
        return true;
    });
    boxAnswer = IDYES;
    boxes.clear();
    SetMessageBoxHook([](LPCWSTR text, LPCWSTR caption, UINT type) {
        boxes.push_back(Utf16ToUtf8(caption ? caption : u"") + "|" + Utf16ToUtf8(text ? text : u""));
        return (type & 0xF) == MB_OK ? IDOK : boxAnswer;
    });
    secondAdapter = second;
}

void SettingsPageTest::TearDown() {
    launcher::SetMonitorRectsForTesting(nullptr);
    launcher::SetArchivesReadyProbeForTesting(nullptr);
    launcher::ClearRestartRequest();
    D3DApplication::Release();
    SetDirect3DFactory(nullptr);
    g_fake->Release();
    g_settings.connectNetwork = g_settings.autoUpdate = 0;
    LauncherTest::TearDown();
}

int SettingsPageTest::OnPage(DialogDriver& d, std::function<void(HWND page)> act,
                             std::function<bool()> finished) {
    HWND page = nullptr;
    bool closing = false;
    d.onOpen = [&](HWND opened, const std::string& name) {
        if (name == "settings")
            page = opened;
    };
    d.onIdle = [&](HWND launcher, int turn) {
        if (turn == 0) {
            EXPECT_TRUE(DialogSelect(GetDlgItem(launcher, 1270), 1));
            EXPECT_NE(page, nullptr) << ::testing::PrintToString(d.opened);
            if (page)
                act(page);
        }
        if (!closing && (!finished || finished()) && IsWindow(launcher)) {
            closing = true;
            PostMessageW(launcher, WM_CLOSE, 0, 0);
        }
    };
    return launcher::ShowLauncher();
}

} // namespace testsupport
