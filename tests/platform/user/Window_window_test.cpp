// Real windows under Xvfb: SDL events become the window messages the game handles.
#include "platform/user/UserInternal.h"
#include "platform/windows.h"
#include "tests/support/platform/SdlEvents.h"
#include "tests/support/platform/WaitFor.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace Window_window_test {

namespace {

std::vector<MSG> g_got;

// The key states as the window procedure sees them while it handles a key or button message.
struct SeenKeys {
    UINT msg;
    WPARAM wParam;
    bool shift, leftShift, leftButton; // GetKeyState
    bool asyncShift;                   // GetAsyncKeyState
};
std::vector<SeenKeys> g_seenKeys;

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_got.push_back(MSG{hwnd, msg, wParam, lParam, 0, {0, 0}});
    if (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP)
        g_seenKeys.push_back(SeenKeys{
            msg, wParam, (GetKeyState(VK_SHIFT) & 0x8000) != 0, (GetKeyState(VK_LSHIFT) & 0x8000) != 0,
            (GetKeyState(VK_LBUTTON) & 0x8000) != 0, (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0});
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(platform::user::EnsureVideo());
        static bool registered = false;
        if (!registered) {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = Proc;
            wc.lpszClassName = "velmorra_2_test";
            ASSERT_NE(RegisterClassExA(&wc), 0);
            registered = true;
        }
        hwnd = CreateWindowExA(WS_EX_APPWINDOW, "velmorra_2_test", "", WS_CAPTION | WS_SYSMENU, 40, 30, 320,
                               200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        ShowWindow(hwnd, SW_SHOW);
        Pump();
        g_got.clear();
    }
    void TearDown() override {
        if (hwnd)
            DestroyWindow(hwnd);
    }

    void Pump() {
        MSG m;
        for (int i = 0; i < 20; ++i) {
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
            SDL_Delay(2);
        }
    }
    const MSG* Find(UINT msg) const {
        for (const MSG& m : g_got)
            if (m.message == msg)
                return &m;
        return nullptr;
    }
    Uint32 Id() const { return SDL_GetWindowID(platform::user::GetSDLWindow(hwnd)); }
    // One key edge into the window's event queue, as the keyboard would send it.
    void PushKey(SDL_Scancode code, bool down, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = Id();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }

    HWND hwnd = nullptr;
};

TEST_F(WindowTest, WindowOpensAtTheAskedClientSizeAndKeepsItsTitle) {
    RECT r;
    ASSERT_TRUE(GetClientRect(hwnd, &r));
    EXPECT_EQ(r.right, 320);
    EXPECT_EQ(r.bottom, 200);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    SetWindowTextW(hwnd, u"ヴェルモラ 2");
    WCHAR buf[32];
    EXPECT_EQ(GetWindowTextW(hwnd, buf, 32), 7);
    EXPECT_EQ(std::u16string(buf), u"ヴェルモラ 2");
    EXPECT_EQ(FindWindowW(u"VELMORRA_2_TEST", u"ヴェルモラ 2"), hwnd);
    EXPECT_EQ(FindWindowW(u"velmorra_2_test", u"other"), nullptr);
}

TEST_F(WindowTest, KeyEventsBecomeKeyMessagesWithVirtualKeysAndScanCodes) {
    PushKey(SDL_SCANCODE_RIGHT, true);
    PushKey(SDL_SCANCODE_RIGHT, false);
    Pump();
    const MSG* down = Find(WM_KEYDOWN);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->wParam, (WPARAM)VK_RIGHT);
    EXPECT_EQ((down->lParam >> 16) & 0xFF, 0x4D);
    EXPECT_TRUE(down->lParam & (1 << 24)); // extended
    const MSG* up = Find(WM_KEYUP);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(((DWORD)up->lParam) >> 30, 3u);
    EXPECT_FALSE(GetKeyState(VK_RIGHT) & 0x8000);
}

TEST_F(WindowTest, TheKeyboardStateFollowsTheKeyMessagesAsGetKeyStateDoes) {
    PushKey(SDL_SCANCODE_Y, true);
    Pump();
    BYTE keys[256] = {};
    ASSERT_TRUE(GetKeyboardState(keys));
    EXPECT_TRUE(keys['Y'] & 0x80);
    EXPECT_FALSE(keys['N'] & 0x80);
    for (int vk = 0; vk < 256; ++vk)
        EXPECT_EQ(keys[vk], (BYTE)((GetKeyState(vk) & 0x8000 ? 0x80 : 0) | (GetKeyState(vk) & 1))) << vk;
    PushKey(SDL_SCANCODE_Y, false);
    Pump();
    ASSERT_TRUE(GetKeyboardState(keys));
    EXPECT_FALSE(keys['Y'] & 0x80);
    EXPECT_FALSE(GetKeyboardState(nullptr));
}

TEST_F(WindowTest, AKeyHeldInTheActiveWindowIsLetGoWhenTheWindowIsDestroyed) {
    PushKey(SDL_SCANCODE_RETURN, true);
    Pump();
    ASSERT_TRUE(GetAsyncKeyState(VK_RETURN) & 0x8000);
    ASSERT_TRUE(GetKeyState(VK_RETURN) & 0x8000);
    // Its release never comes to the window that is gone; a later window must not see the key held.
    ASSERT_TRUE(DestroyWindow(hwnd));
    hwnd = nullptr;
    EXPECT_FALSE(GetAsyncKeyState(VK_RETURN) & 0x8000);
    EXPECT_FALSE(GetKeyState(VK_RETURN) & 0x8000);
}

TEST_F(WindowTest, GetKeyStateAnswersAsOfTheMessageBeingHandled) {
    // Shift+I and a click, each pressed and let go before the program reads its queue (one slow frame):
    // while each message is handled, GetKeyState tells the keys as they were when its event happened;
    // GetAsyncKeyState tells them as they are now.
    auto key = [&](SDL_Scancode code, bool down) {
        PushKey(code, down, code == SDL_SCANCODE_I ? KMOD_LSHIFT : KMOD_NONE);
    };
    auto button = [&](bool down) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = Id();
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = 10;
        e.button.y = 10;
        SDL_PushEvent(&e);
    };
    key(SDL_SCANCODE_LSHIFT, true);
    key(SDL_SCANCODE_I, true);
    key(SDL_SCANCODE_I, false);
    key(SDL_SCANCODE_LSHIFT, false);
    button(true);
    button(false);
    g_seenKeys.clear();
    Pump();
    struct Expected {
        UINT msg;
        WPARAM wParam;
        bool shift, leftShift, leftButton;
    } expected[] = {
        {WM_KEYDOWN, VK_SHIFT, true, true, false},
        {WM_KEYDOWN, 'I', true, true, false},
        {WM_KEYUP, 'I', true, true, false},
        {WM_KEYUP, VK_SHIFT, false, false, false},
        {WM_LBUTTONDOWN, MK_LBUTTON, false, false, true},
        {WM_LBUTTONUP, 0, false, false, false},
    };
    ASSERT_EQ(g_seenKeys.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(g_seenKeys[i].msg, expected[i].msg) << i;
        EXPECT_EQ(g_seenKeys[i].wParam, expected[i].wParam) << i;
        EXPECT_EQ(g_seenKeys[i].shift, expected[i].shift) << i;
        EXPECT_EQ(g_seenKeys[i].leftShift, expected[i].leftShift) << i;
        EXPECT_EQ(g_seenKeys[i].leftButton, expected[i].leftButton) << i;
        EXPECT_FALSE(g_seenKeys[i].asyncShift) << i << ": every event was in before the first message";
    }
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
}

TEST_F(WindowTest, TextInputBecomesCharacterMessages) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = Id();
    SDL_strlcpy(e.text.text, "a\xE3\x81\x82", sizeof(e.text.text));
    SDL_PushEvent(&e);
    Pump();
    std::u16string typed;
    for (const MSG& m : g_got)
        if (m.message == WM_CHAR)
            typed += (char16_t)m.wParam;
    EXPECT_EQ(typed, u"aあ");
}

TEST_F(WindowTest, MouseEventsCarryClientPositionButtonsAndWheelSteps) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = Id();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.clicks = 1;
    e.button.x = 12;
    e.button.y = 34;
    SDL_PushEvent(&e);
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.windowID = Id();
    w.wheel.y = -2;
    SDL_PushEvent(&w);
    Pump();
    const MSG* down = Find(WM_LBUTTONDOWN);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(GET_X_LPARAM(down->lParam), 12);
    EXPECT_EQ(GET_Y_LPARAM(down->lParam), 34);
    EXPECT_TRUE(down->wParam & MK_LBUTTON);
    const MSG* wheel = Find(WM_MOUSEWHEEL);
    EXPECT_NE(wheel, nullptr);
    if (wheel) {
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel->wParam), -240);
    }
    // The button goes up again: a button left down would read as held in the next test.
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    SDL_PushEvent(&e);
    Pump();
    EXPECT_NE(Find(WM_LBUTTONUP), nullptr);
    EXPECT_FALSE(GetKeyState(VK_LBUTTON) & 0x8000);
}

TEST_F(WindowTest, SyntheticInputReachesTheWindowAfterManyWindowsCameAndWent) {
    // A process that ran the program many times has made windows well past SDL's first ids.
    DestroyWindow(hwnd);
    for (int i = 0; i < 40; ++i) {
        HWND gone = CreateWindowExA(WS_EX_APPWINDOW, "velmorra_2_test", "", WS_CAPTION, 0, 0, 64, 64, nullptr,
                                    nullptr, nullptr, nullptr);
        ASSERT_NE(gone, nullptr);
        DestroyWindow(gone);
    }
    hwnd = CreateWindowExA(WS_EX_APPWINDOW, "velmorra_2_test", "", WS_CAPTION | WS_SYSMENU, 40, 30, 320, 200,
                           nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    Pump();
    g_got.clear();
    ASSERT_GT(Id(), 40u);
    EXPECT_EQ(testsupport::GameWindow(), platform::user::GetSDLWindow(hwnd));
    testsupport::PushClickAt(12, 34, true);
    testsupport::PushClickAt(12, 34, false);
    testsupport::PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
    testsupport::PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, false);
    Pump();
    for (UINT msg : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN, WM_KEYUP}) {
        const MSG* m = Find(msg);
        ASSERT_NE(m, nullptr) << std::hex << msg;
        EXPECT_EQ(m->hwnd, hwnd) << std::hex << msg;
    }
}

TEST_F(WindowTest, ClosingTheWindowAsksTheProcedureFirst) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = Id();
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
    MSG m;
    bool sawClose = false;
    EXPECT_TRUE(testsupport::WaitFor([&] {
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            sawClose |= m.message == WM_CLOSE; // not dispatched: the window stays
        return sawClose;
    }));
    EXPECT_TRUE(IsWindow(hwnd));
}

TEST_F(WindowTest, DisplayQueriesDescribeThePrimaryScreen) {
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_GT(cx, 0);
    EXPECT_GT(cy, 0);
    RECT empty{0, 0, 0, 0};
    HMONITOR primary = MonitorFromRect(&empty, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO mi{sizeof(mi), {}, {}, 0};
    ASSERT_TRUE(GetMonitorInfoW(primary, &mi));
    EXPECT_EQ(mi.rcMonitor.right - mi.rcMonitor.left, cx);
    EXPECT_EQ(mi.dwFlags, (DWORD)MONITORINFOF_PRIMARY);
    EXPECT_EQ(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), primary);
    DEVMODEW dm{};
    EXPECT_TRUE(EnumDisplaySettingsExW(nullptr, ENUM_CURRENT_SETTINGS, &dm, 0));
    EXPECT_EQ((int)dm.dmPelsWidth, cx);
}

TEST_F(WindowTest, SetWindowPosResizesAndReportsTheNewSize) {
    ASSERT_TRUE(SetWindowPos(hwnd, nullptr, 0, 0, 400, 240, SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED));
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_EQ(r.bottom - r.top, 240);
    const MSG* size = Find(WM_SIZE);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(LOWORD(size->lParam), 400);
}

TEST_F(WindowTest, SignalsEndingTheSessionReachTheMainWindowOnceAsTheEndOfTheSession) {
    const struct {
        int signo;
        LPARAM reason;
    } cases[] = {{SIGTERM, (LPARAM)ENDSESSION_CLOSEAPP},
                 {SIGINT, (LPARAM)ENDSESSION_CLOSEAPP},
                 {SIGHUP, (LPARAM)ENDSESSION_LOGOFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signo);
        platform::user::ResetSessionEndForTesting();
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE); // the loop catches the signals from now on
        g_got.clear();
        ASSERT_EQ(raise(c.signo), 0);
        Pump();
        Pump();
        std::vector<MSG> session;
        for (const MSG& got : g_got)
            if (got.message == WM_QUERYENDSESSION || got.message == WM_ENDSESSION)
                session.push_back(got);
        ASSERT_EQ(session.size(), 2u);
        EXPECT_EQ(session[0].message, (UINT)WM_QUERYENDSESSION);
        EXPECT_EQ(session[0].lParam, c.reason);
        EXPECT_EQ(session[1].message, (UINT)WM_ENDSESSION);
        EXPECT_EQ(session[1].wParam, (WPARAM)TRUE);
        EXPECT_EQ(session[1].lParam, c.reason);
    }
    platform::user::ResetSessionEndForTesting();
}

TEST_F(WindowTest, ASecondSignalBeforeTheEndEndsTheProgramAtOnce) {
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::user::ResetSessionEndForTesting();
        raise(SIGTERM); // caught: the orderly end is on its way
        raise(SIGTERM); // not waited for
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST_F(WindowTest, AStuckWindowThreadStillEndsWithinTheGracePeriodOfTheFirstSignal) {
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::user::ResetSessionEndForTesting();
        raise(SIGTERM); // caught: the orderly end waits for the window thread, which never comes back
        for (;;)
            pause();
    }
    const auto limit = std::chrono::seconds(platform::user::kSessionEndGraceSeconds + 20);
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - start < limit)
        usleep(20000);
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the stuck program did not end";
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_GE(waited,
              std::chrono::seconds(platform::user::kSessionEndGraceSeconds) - std::chrono::milliseconds(500))
        << "the orderly end had its grace period";
}

} // namespace

} // namespace Window_window_test
