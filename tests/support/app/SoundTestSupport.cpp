// Shared set-up of the sound tests.
#include "tests/support/app/SoundTestSupport.h"

#include "platform/user/TimerQueue.h"
#include "platform/win32/debug.h"
#include "platform/win32/time.h"
#include "platform/windows.h"
#include "qlib/log.h"

#include <atomic>

namespace soundtest {

namespace {

// Far above any real monotonic reading, so clocks that keep their largest value (SystemTimer) still move
// when a test moves this one.
std::atomic<int64_t> g_nowNs{4000000000000000000};
int64_t FakeClock() {
    return g_nowNs.load();
}

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void Drain() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
}

} // namespace

void SoundWorld::SetUp() {
    DirectSoundSetPumpMode(true);
    platform::SetMonotonicClockSource(FakeClock);
    platform::user::GetTimerQueue().Clear();
    quillon::log_enabled = 1;
    SetDebugOutputSink([this](const std::string& s) { log += s; });
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = MainWindowProc;
        wc.lpszClassName = "SoundTestMain";
        ASSERT_NE(RegisterClassExA(&wc), 0);
        registered = true;
    }
    window =
        CreateWindowExA(0, "SoundTestMain", "main", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    Drain();
    ASSERT_EQ(DirectSound::Initialize(window), S_OK);
}

void SoundWorld::TearDown() {
    if (g_pDirectSound) {
        g_pDirectSound->Release();
        DeleteDirectSound(g_pDirectSound);
        g_pDirectSound = nullptr;
    }
    DestroyWindow(window);
    Drain();
    platform::user::GetTimerQueue().Clear();
    platform::SetMonotonicClockSource(nullptr);
    SetDebugOutputSink({});
    DirectSoundSetPumpMode(false);
}

std::vector<int16_t> SoundWorld::Pump(unsigned frames) {
    std::vector<int16_t> out((size_t)frames * 2);
    if (g_pDirectSound && g_pDirectSound->device)
        DirectSoundPump(g_pDirectSound->device, frames, out.data());
    return out;
}

void SoundWorld::Advance(unsigned milliseconds) {
    g_nowNs += (int64_t)milliseconds * 1000000;
    ServiceTimers();
    Drain();
}

ULONG DelegatingBuffer::Release() {
    if (--refs == 0) {
        inner->Release();
        delete this;
        return 0;
    }
    return refs;
}

} // namespace soundtest
