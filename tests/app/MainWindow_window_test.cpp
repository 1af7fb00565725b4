// The main window under Xvfb: size and placement, display-mode toggling, pause keys and closing.
#include "app/CommandIds.h"
#include "app/MainLoop.h"
#include "app/MainWindow.h"
#include "app/ShellServices.h"
#include "app/WndProc.h"
#include "platform/win32/registry.h"
#include "qlib/RegistrySettings.h"
#include "tests/support/app/WindowProgram.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace MainWindow_window_test {

namespace {

struct FakeShell : IShellServices {
    int confirmQuit = 0;
    bool DeviceExists() override { return true; }
    bool DeviceReady() override { return true; }
    bool Windowed() override { return g_screen.windowed; }
    bool ToggleDisplayMode() override { return ::ToggleDisplayMode(); }
    void ConfirmQuit() override { ++confirmQuit; }
};

class MainWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The window procedure starts as a program run's does (WinMain resets it; this suite has no WinMain).
        testsupport::ForgetEarlierProgramRuns();
        g_wnd = WindowProcState{};
        home = new testsupport::TempDir;
        setenv("XDG_CONFIG_HOME", (home->path() / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home->path() / "data").c_str(), 1);
        platform::ResetRegistryForTesting();
        LONG rect[4] = {-300, 40, 0, 0};
        RegWriteValue(u"main", u"WindowRect", 3, rect, sizeof rect);
        g_screen = ScreenState{};
        g_screen.width = 640;
        g_screen.height = 360;
        SetShellServices(&shell);
        DisplayDeviceHooks hooks;
        hooks.exists = [] { return true; };
        hooks.reset = [] {
            ++resets;
            return true;
        };
        SetDisplayDeviceHooks(hooks);
        hwnd = CreateMainWindow();
    }
    static void TearDownTestSuite() {
        // The window goes with the suite (a later program run makes its own), and with it the quit message
        // its procedure posts.
        DestroyWindow(hwnd);
        hwnd = nullptr;
        UnregisterMainWindowClass(); // as the program's Exit() does
        MSG m;
        while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        SetShellServices(nullptr);
        SetDisplayDeviceHooks({});
        delete home;
    }
    void SetUp() override { ASSERT_NE(hwnd, nullptr); }
    static void Pump() {
        MSG m;
        for (int i = 0; i < 10; ++i)
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
    }

    static testsupport::TempDir* home;
    static FakeShell shell;
    static HWND hwnd;
    static int resets;
};
testsupport::TempDir* MainWindowTest::home = nullptr;
FakeShell MainWindowTest::shell;
HWND MainWindowTest::hwnd = nullptr;
int MainWindowTest::resets = 0;

TEST_F(MainWindowTest, OpensAtTheScreenSizeClampedOntoThePrimaryMonitor) {
    RECT client, window;
    GetClientRect(hwnd, &client);
    GetWindowRect(hwnd, &window);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 360);
    EXPECT_EQ(window.left, 0); // stored left -300
    EXPECT_EQ(window.top, 40);
    EXPECT_EQ(GetMainWindow(), hwnd);
    // A second window of the program is refused.
    EXPECT_EQ(CreateMainWindow(), nullptr);
}

TEST_F(MainWindowTest, AltEnterGoesFullScreenThroughADeviceResetAndBack) {
    int before = resets;
    SendMessageA(hwnd, WM_COMMAND, CMD_DISPLAY_MODE, 0);
    Pump();
    EXPECT_FALSE(g_screen.windowed);
    EXPECT_GT(resets, before);
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_NE((DWORD)GetWindowLongA(hwnd, GWL_STYLE) & WS_POPUP, 0u);
    SendMessageA(hwnd, WM_COMMAND, CMD_DISPLAY_MODE, 0);
    Pump();
    EXPECT_TRUE(g_screen.windowed);
    EXPECT_EQ((DWORD)GetWindowLongA(hwnd, GWL_STYLE) & WS_POPUP, 0u);
}

TEST_F(MainWindowTest, PauseTogglesAndSpaceSingleStepsWhilePaused) {
    g_pause = PauseState{};
    SendMessageA(hwnd, WM_KEYDOWN, VK_PAUSE, 0);
    EXPECT_EQ(g_pause.paused, 1);
    SendMessageA(hwnd, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(g_pause.singleStepRequest, 1);
    EXPECT_EQ(g_pause.paused, 0);
    g_pause = PauseState{};
    SendMessageA(hwnd, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(g_pause.singleStepRequest, 0);
}

TEST_F(MainWindowTest, ClosingAsksTheInGameConfirmationAndKeepsTheWindow) {
    int before = shell.confirmQuit;
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_EQ(shell.confirmQuit, before + 1);
    EXPECT_TRUE(IsWindow(hwnd));
    // Alt+F4 goes the same way.
    SendMessageA(hwnd, WM_COMMAND, CMD_EXIT, 0);
    EXPECT_EQ(shell.confirmQuit, before + 2);
    EXPECT_TRUE(IsWindow(hwnd));
}

TEST_F(MainWindowTest, CaptureFormatCommandsStoreOnlyChangedValues) {
    SendMessageA(hwnd, WM_COMMAND, CMD_CAPTURE_PNG, 0); // PNG, the default: nothing stored
    EXPECT_EQ(RegValueExists(u"main", u"CaptureFormat"), 0);
    SendMessageA(hwnd, WM_COMMAND, CMD_CAPTURE_JPEG, 0); // JPEG
    DWORD v = 0;
    ASSERT_TRUE(RegReadValue(u"main", u"CaptureFormat", &v, sizeof v));
    EXPECT_EQ(v, 1u);
}

} // namespace

} // namespace MainWindow_window_test
