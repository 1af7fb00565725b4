// A first start of the program on the demo with fresh settings: the language dialog, the question for network
// use and the launcher come in that order, and the launcher's start brings up the game window; a start up to
// the title, in a window or in full screen, leaves no warning or error in the log.
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "app/WndProc.h"
#include "platform/win32/wstring.h"
#include "qlib/LocalText.h"
#include "qlib/RegistrySettings.h"
#include "tests/program/DemoRun.h"
#include "tests/support/platform/DialogDriver.h"
#include "tests/support/qlib/ProgramHome.h"

namespace FirstStart_window_test {

namespace {

using namespace demorun;

std::vector<std::string> g_events;
bool g_windowSeen = false;

class FirstStartTest : public DemoGameTest {
  protected:
    void SetUp() override {
        DemoGameTest::SetUp();
        // Nothing answers by itself: the test is the player.
        unsetenv("VELMORRA_DIALOG_ANSWERS");
        g_events.clear();
        g_windowSeen = false;
    }
    void TearDown() override {
        SetMessageBoxHook(nullptr);
        DemoGameTest::TearDown();
    }
};

TEST_F(FirstStartTest, LanguageNetworkQuestionAndLauncherComeBeforeTheGameWindow) {
    testsupport::DialogDriver driver;
    driver.onOpen = [](HWND, const std::string& name) { g_events.push_back("dialog:" + name); };
    driver.onIdle = [](HWND d, int) {
        const std::string name = DialogName(d);
        if (name == "language") {
            DialogClick(GetDlgItem(d, IDOK));
        } else if (name == "launcher" && IsWindowEnabled(GetDlgItem(d, IDOK))) {
            g_events.push_back("start");
            DialogClick(GetDlgItem(d, IDOK));
        }
    };
    SetMessageBoxHook([](LPCWSTR text, LPCWSTR caption, UINT) {
        const bool consent = std::u16string(text) == INTERNATIONAL::system_text.get(112) &&
                             std::u16string(caption) == INTERNATIONAL::system_text.get(237);
        g_events.push_back(consent ? "question:network" : "box:" + Utf16ToUtf8(text));
        return IDNO;
    });
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
        if (HWND main = GetMainWindow(); main && IsWindowVisible(main) && !g_windowSeen) {
            g_windowSeen = true;
            PostMessageA(main, WM_APP_CLOSE_NOW, 0, 0);
        }
    });
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 1), 0);
    KillTimer(nullptr, timer);
    EXPECT_EQ(g_events, (std::vector<std::string>{"dialog:language", "question:network", "dialog:information",
                                                  "dialog:launcher", "start"}));
    EXPECT_TRUE(g_windowSeen);
    EXPECT_EQ(testsupport::MainSetting(u"ConnectNetwork"), 0u);
    EXPECT_NE(testsupport::MainSetting(u"Language"), 0xFFFFFFFFu);
}

TEST_F(FirstStartTest, WindowModeChosenOnTheSettingsTabOpensTheWindowAtTheSizeWritten) {
    RegWriteDword(0x0409, u"main", u"Language");
    RegWriteDword(0, u"main", u"ConnectNetwork");
    RegWriteDword(1, u"main", u"Fullscreen");
    RegWriteDword(1920, u"main", u"ScreenWidth");
    RegWriteDword(1080, u"main", u"ScreenHeight");
    testsupport::DialogDriver driver;
    static HWND s_page;
    static int s_stage;
    static RECT s_client;
    s_page = nullptr;
    s_stage = 0;
    driver.onOpen = [](HWND page, const std::string& name) {
        if (name == "settings")
            s_page = page;
    };
    // The player opens the settings tab, unticks full screen and starts.
    driver.onIdle = [](HWND d, int) {
        if (DialogName(d) != std::string("launcher") || !IsWindowEnabled(GetDlgItem(d, IDOK)))
            return;
        switch (s_stage++) {
        case 0:
            DialogSelect(GetDlgItem(d, 1270), 1);
            break;
        case 1:
            EXPECT_TRUE(DialogClick(GetDlgItem(s_page, 1272)));
            break;
        case 2:
            DialogClick(GetDlgItem(d, IDOK));
            break;
        default:
            break;
        }
    };
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
        if (HWND main = GetMainWindow(); main && IsWindowVisible(main) && !g_windowSeen) {
            g_windowSeen = true;
            GetClientRect(main, &s_client);
            PostMessageA(main, WM_APP_CLOSE_NOW, 0, 0);
        }
    });
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 1), 0);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(g_windowSeen);
    // The window-fit rule forgot the desktop-sized mode: the window has the default size.
    EXPECT_EQ(testsupport::MainSetting(u"Fullscreen"), 0u);
    EXPECT_EQ(testsupport::MainSetting(u"ScreenWidth"), 0xFFFFFFFFu);
    EXPECT_EQ(s_client.right - s_client.left, 1280);
    EXPECT_EQ(s_client.bottom - s_client.top, 720);
}

struct StartCase {
    const char* name;
    DWORD fullscreen;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class StartLogTest : public DemoGameTest, public ::testing::WithParamInterface<StartCase> {};

// Nothing is wrong at a normal start, so its log names no fault: no unbalanced dialog bracket, no missing
// file, no warning and no error.
TEST_P(StartLogTest, AStartToTheTitleLogsNoWarningOrError) {
    RegWriteDword(GetParam().fullscreen, u"main", u"Fullscreen");
    std::string log;
    RunActions({WaitFor("[demo] top"), WaitFrames(10), Do([&] { log = LogText(); })});
    ASSERT_NE(log.find("[demo] top"), std::string::npos);
    for (const char* noise : {"EnableDialogBox", "S_FALSE", "File not found", "not found", "warning", "Warning",
                              "error", "Error", "failed", "Failed"})
        EXPECT_EQ(log.find(noise), std::string::npos) << "\"" << noise << "\" in the start's log:\n" << log;
}

INSTANTIATE_TEST_SUITE_P(Starts, StartLogTest,
                         ::testing::Values(StartCase{"InAWindow", 0}, StartCase{"InFullScreen", 1}),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

} // namespace

} // namespace FirstStart_window_test
