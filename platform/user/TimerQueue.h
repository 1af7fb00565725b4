// The one timer queue of the program, behind SetTimer/KillTimer (platform/user/winuser_timer.h).
#pragma once

#include "platform/user/winuser_timer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace platform::user {

class TimerQueue {
  public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<uint64_t()>;
    // Receives a due timer as a WM_TIMER message (hwnd, id, TIMERPROC as lParam) instead of a direct call.
    using MessageHook = std::function<void(HWND hwnd, WPARAM id, LPARAM proc)>;

    // Without a clock the queue uses the system's monotonic milliseconds (GetTickCount64).
    explicit TimerQueue(Clock clock = {});
    TimerQueue(const TimerQueue&) = delete;
    TimerQueue& operator=(const TimerQueue&) = delete;

    UINT_PTR Set(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
    BOOL Kill(HWND hwnd, UINT_PTR id);
    // Removes every timer of a window (a destroyed window's timers go with it).
    void KillWindow(HWND hwnd);
    int Service();
    BOOL DispatchTimer(HWND hwnd, WPARAM id, LPARAM proc);

    bool Exists(HWND hwnd, UINT_PTR id) const;
    size_t Count() const;
    // Milliseconds until the next timer is due (0 when one is due now), or -1 when there is no timer; lets a
    // loop sleep until then.
    int64_t MillisecondsToNextDue() const;
    // Installs or (with an empty hook) removes the message layer's hook.
    void SetMessageHook(MessageHook hook);
    // Removes every timer (tests, shut-down).
    void Clear();

  private:
    using Key = std::pair<uintptr_t, UINT_PTR>;
    struct Timer {
        UINT elapse = 0;
        TIMERPROC proc = nullptr;
        uint64_t due = 0;
        uint64_t serial = 0; // changes whenever the timer is (re)started
    };

    uint64_t Now() const;

    mutable std::mutex mutex_;
    Clock clock_;
    MessageHook hook_;
    std::map<Key, Timer> timers_;
    uint64_t nextSerial_ = 1;
    UINT_PTR nextThreadId_ = 1;
};

// The program's queue, used by SetTimer, KillTimer, ServiceTimers and DispatchTimerMessage.
TimerQueue& GetTimerQueue();

} // namespace platform::user
