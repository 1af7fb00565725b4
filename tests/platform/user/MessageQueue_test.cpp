// The message queue with message-only windows: no display needed.
#include "platform/user/KeyTable.h"
#include "platform/user/TimerQueue.h"
#include "platform/user/UserInternal.h"
#include "platform/windows.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace MessageQueue_test {

namespace {

struct Seen {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Seen> g_seen;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_CREATE && msg != WM_DESTROY)
        g_seen.push_back({msg, wParam, lParam});
    if (msg == WM_USER + 5)
        return 42;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class MessageQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = RecordingProc;
            wc.lpszClassName = "QueueTest";
            ASSERT_NE(RegisterClassExA(&wc), 0);
            registered = true;
        }
        hwnd = CreateWindowExA(0, "QueueTest", "q", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        Drain();
        g_seen.clear();
    }
    void TearDown() override {
        DestroyWindow(hwnd);
        platform::user::GetTimerQueue().Clear();
        Drain();
    }
    static void Drain() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            if (m.message == WM_QUIT)
                break;
    }
    HWND hwnd = nullptr;
};

TEST_F(MessageQueueTest, PostedMessagesArriveInOrderAndDispatchToTheProcedure) {
    PostMessageA(hwnd, WM_USER + 1, 1, 10);
    PostMessageA(hwnd, WM_USER + 2, 2, 20);
    PostMessageA(hwnd, WM_COMMAND, 41005, 0);
    MSG m;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
        DispatchMessageA(&m);
    }
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].msg, (UINT)WM_USER + 1);
    EXPECT_EQ(g_seen[1].lParam, 20);
    EXPECT_EQ(g_seen[2].msg, (UINT)WM_COMMAND);
    EXPECT_EQ(g_seen[2].wParam, 41005u);
}

TEST_F(MessageQueueTest, PeekWithoutRemovingLeavesTheMessageAndFiltersSelect) {
    PostMessageA(hwnd, WM_KEYDOWN, VK_SPACE, 0);
    PostMessageA(hwnd, WM_USER + 3, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, (UINT)WM_KEYDOWN);
    // Removing the key range leaves the private message behind.
    while (PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_USER + 3);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, SendMessageCallsTheProcedureAtOnceAndReturnsItsResult) {
    EXPECT_EQ(SendMessageA(hwnd, WM_USER + 5, 0, 0), 42);
    EXPECT_EQ(g_seen.size(), 1u);
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, PostingToADestroyedWindowFails) {
    HWND other = CreateWindowExA(0, "QueueTest", "x", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(IsWindow(other));
    DestroyWindow(other);
    EXPECT_FALSE(IsWindow(other));
    EXPECT_FALSE(PostMessageA(other, WM_USER, 0, 0));
}

TEST_F(MessageQueueTest, QuitEndsGetMessageAfterTheMessagesPostedBeforeIt) {
    PostMessageA(hwnd, WM_USER + 1, 0, 0);
    PostQuitMessage(3);
    MSG m;
    EXPECT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, (UINT)WM_USER + 1);
    EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(MessageQueueTest, APostFromAnotherThreadWakesAWaitingGetMessage) {
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostMessageA(hwnd, WM_USER + 7, 7, 0);
    });
    MSG m;
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    t.join();
    EXPECT_EQ(m.message, (UINT)WM_USER + 7);
}

UINT g_procTimerCalls = 0;
void CALLBACK CountingTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    ++g_procTimerCalls;
}

TEST_F(MessageQueueTest, WindowTimersArriveAsWmTimerAfterPostedMessages) {
    SetTimer(hwnd, 9001, 10, nullptr);
    PostMessageA(hwnd, WM_USER + 1, 0, 0);
    MSG m;
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, (UINT)WM_USER + 1);
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, (UINT)WM_TIMER);
    EXPECT_EQ(m.wParam, 9001u);
    DispatchMessageA(&m);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].msg, (UINT)WM_TIMER);
    KillTimer(hwnd, 9001);
}

TEST_F(MessageQueueTest, ATimerKilledAfterItsMessageWasQueuedIsNotDelivered) {
    SetTimer(hwnd, 2, 10, nullptr);
    UINT_PTR threadTimer = SetTimer(nullptr, 0, 10, CountingTimerProc);
    MSG m;
    std::vector<MSG> taken;
    while (taken.size() < 2 && GetMessageA(&m, nullptr, 0, 0))
        taken.push_back(m);
    KillTimer(hwnd, 2);
    KillTimer(nullptr, threadTimer);
    g_procTimerCalls = 0;
    for (const MSG& t : taken)
        DispatchMessageA(&t);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(g_procTimerCalls, 0u);
}

TEST_F(MessageQueueTest, ThreadTimerCallsItsProcedureThroughDispatch) {
    g_procTimerCalls = 0;
    UINT_PTR id = SetTimer(nullptr, 0, 10, CountingTimerProc);
    MSG m;
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, (UINT)WM_TIMER);
    DispatchMessageA(&m);
    EXPECT_EQ(g_procTimerCalls, 1u);
    KillTimer(nullptr, id);
}

TEST_F(MessageQueueTest, TranslateMessageGivesControlCharactersForTheirKeys) {
    struct Case {
        WPARAM vk;
        WPARAM ch;
    } cases[] = {{VK_RETURN, '\r'}, {VK_BACK, 8}, {VK_ESCAPE, 27}, {VK_TAB, '\t'}};
    for (const Case& c : cases) {
        MSG key{hwnd, WM_KEYDOWN, c.vk, 1, 0, {0, 0}};
        EXPECT_TRUE(TranslateMessage(&key));
        MSG m;
        ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << c.vk;
        EXPECT_EQ(m.message, (UINT)WM_CHAR);
        EXPECT_EQ(m.wParam, c.ch);
    }
    MSG letter{hwnd, WM_KEYDOWN, 'A', 1, 0, {0, 0}};
    EXPECT_TRUE(TranslateMessage(&letter));
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)); // letters come from text input
}

struct AccelCase {
    const char* name;
    UINT msg;
    WPARAM vk;
    bool shift, ctrl, alt;
    int expectCommand; // 0 = not an accelerator
};

class AcceleratorTest : public MessageQueueTest, public ::testing::WithParamInterface<AccelCase> {};

TEST_P(AcceleratorTest, KeyWithModifiersReachesItsCommand) {
    ACCEL table[] = {
        {FVIRTKEY | FALT, VK_F4, 41003},      {FVIRTKEY | FALT, VK_RETURN, 41004}, {FVIRTKEY, VK_F12, 41005},
        {FVIRTKEY | FCONTROL, VK_F12, 41006}, {FVIRTKEY | FSHIFT, 'I', 41016},     {FVIRTKEY, VK_F3, 41017},
    };
    RegisterAcceleratorResource(103, table, 6);
    HACCEL accel = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(103));
    ASSERT_NE(accel, nullptr);
    const AccelCase& c = GetParam();
    platform::user::SetKeyDown(VK_SHIFT, c.shift);
    platform::user::SetKeyDown(VK_CONTROL, c.ctrl);
    platform::user::SetKeyDown(VK_MENU, c.alt);
    MSG m{hwnd, c.msg, c.vk, c.alt ? ((LPARAM)1 << 29) | 1 : 1, 0, {0, 0}};
    int translated = TranslateAcceleratorA(hwnd, accel, &m);
    platform::user::SetKeyDown(VK_SHIFT, false);
    platform::user::SetKeyDown(VK_CONTROL, false);
    platform::user::SetKeyDown(VK_MENU, false);
    DestroyAcceleratorTable(accel);
    if (c.expectCommand) {
        EXPECT_EQ(translated, 1);
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0].msg, (UINT)WM_COMMAND);
        EXPECT_EQ(LOWORD(g_seen[0].wParam), c.expectCommand);
        EXPECT_EQ(HIWORD(g_seen[0].wParam), 1);
    } else {
        EXPECT_EQ(translated, 0);
        EXPECT_TRUE(g_seen.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AcceleratorTest,
    ::testing::Values(AccelCase{"AltF4", WM_SYSKEYDOWN, VK_F4, false, false, true, 41003},
                      AccelCase{"AltEnter", WM_SYSKEYDOWN, VK_RETURN, false, false, true, 41004},
                      AccelCase{"F12", WM_KEYDOWN, VK_F12, false, false, false, 41005},
                      AccelCase{"CtrlF12", WM_KEYDOWN, VK_F12, false, true, false, 41006},
                      AccelCase{"ShiftI", WM_KEYDOWN, 'I', true, false, false, 41016},
                      AccelCase{"PlainI", WM_KEYDOWN, 'I', false, false, false, 0},
                      AccelCase{"PlainEnter", WM_KEYDOWN, VK_RETURN, false, false, false, 0},
                      AccelCase{"F3Up", WM_KEYUP, VK_F3, false, false, false, 0}),
    [](const ::testing::TestParamInfo<AccelCase>& i) { return std::string(i.param.name); });

TEST_F(MessageQueueTest, MessageBoxHookAnswersWithoutShowingABox) {
    SetMessageBoxHook([](LPCWSTR text, LPCWSTR caption, UINT type) -> int {
        return (std::u16string(text) == u"Quit?" && std::u16string(caption) == u"Warning" &&
                (type & MB_YESNO))
                   ? IDYES
                   : IDNO;
    });
    EXPECT_EQ(MessageBoxW(hwnd, u"Quit?", u"Warning", MB_YESNO | MB_DEFBUTTON2), IDYES);
    SetMessageBoxHook(nullptr);
}

TEST(KeyTableTest, ScancodesMapToVirtualKeysAndScanCodesBothWays) {
    struct Case {
        int vk;
        UINT scan;
        bool extended;
    } cases[] = {{VK_ESCAPE, 0x01, false}, {'A', 0x1E, false},      {VK_SPACE, 0x39, false},
                 {VK_F12, 0x58, false},    {VK_LEFT, 0x4B, true},   {VK_RCONTROL, 0x1D, true},
                 {VK_RMENU, 0x38, true},   {VK_DELETE, 0x53, true}, {VK_NUMPAD0, 0x52, false}};
    for (const Case& c : cases) {
        int sdl = platform::user::SdlScancodeFromVk(c.vk);
        ASSERT_NE(sdl, 0) << c.vk;
        platform::user::KeyCode k = platform::user::KeyFromSdlScancode(sdl);
        EXPECT_EQ(k.vk, c.vk);
        EXPECT_EQ(k.scan, c.scan) << c.vk;
        EXPECT_EQ(k.extended, c.extended) << c.vk;
        EXPECT_EQ(platform::user::VkFromScan(c.scan, c.extended), (UINT)c.vk);
        EXPECT_EQ(MapVirtualKeyW(c.vk, MAPVK_VK_TO_VSC), c.scan);
    }
}

} // namespace

} // namespace MessageQueue_test
