// The program's timer queue: due-time ordered firing, replacement by id, removal that cancels pending
// firings.
#include "platform/user/TimerQueue.h"

#include "platform/win32/time.h"

#include <algorithm>
#include <vector>

namespace platform::user {

TimerQueue::TimerQueue(Clock clock) : clock_(std::move(clock)) {}

uint64_t TimerQueue::Now() const {
    return clock_ ? clock_() : (uint64_t)GetTickCount64();
}

UINT_PTR TimerQueue::Set(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    elapse = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    std::lock_guard<std::mutex> lock(mutex_);
    const uintptr_t owner = (uintptr_t)hwnd;
    if (!hwnd && (id == 0 || !timers_.count({0, id}))) {
        // A new thread timer gets an id no other thread timer holds.
        do {
            id = nextThreadId_++;
            if (nextThreadId_ == 0)
                nextThreadId_ = 1;
        } while (id == 0 || timers_.count({0, id}));
    }
    Timer& timer = timers_[{owner, id}];
    timer.elapse = elapse;
    timer.proc = proc;
    timer.due = Now() + elapse;
    timer.serial = nextSerial_++;
    return id != 0 ? id : 1;
}

BOOL TimerQueue::Kill(HWND hwnd, UINT_PTR id) {
    std::lock_guard<std::mutex> lock(mutex_);
    return timers_.erase({(uintptr_t)hwnd, id}) ? TRUE : FALSE;
}

void TimerQueue::KillWindow(HWND hwnd) {
    if (!hwnd)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = timers_.lower_bound({(uintptr_t)hwnd, 0});
    while (it != timers_.end() && it->first.first == (uintptr_t)hwnd)
        it = timers_.erase(it);
}

int TimerQueue::Service() {
    struct Due {
        Key key;
        uint64_t due;
        uint64_t serial;
        TIMERPROC proc;
    };
    std::vector<Due> due;
    uint64_t now;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        now = Now();
        for (auto& [key, timer] : timers_) {
            if (timer.due > now)
                continue;
            due.push_back({key, timer.due, timer.serial, timer.proc});
            // Fired at most once per pass, however late: the next firing is one period from now.
            timer.due = now + timer.elapse;
        }
    }
    std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
        return a.due != b.due ? a.due < b.due : a.serial < b.serial;
    });
    int fired = 0;
    for (const Due& d : due) {
        MessageHook hook;
        {
            // An earlier callback of this pass may have killed or restarted this timer.
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = timers_.find(d.key);
            if (it == timers_.end() || it->second.serial != d.serial)
                continue;
            hook = hook_;
        }
        const HWND hwnd = (HWND)d.key.first;
        if (hook)
            hook(hwnd, d.key.second, (LPARAM)d.proc);
        else if (d.proc)
            d.proc(hwnd, WM_TIMER, d.key.second, (DWORD)now);
        else
            continue;
        ++fired;
    }
    return fired;
}

BOOL TimerQueue::DispatchTimer(HWND hwnd, WPARAM id, LPARAM proc) {
    if (!proc || !Exists(hwnd, id))
        return FALSE;
    ((TIMERPROC)proc)(hwnd, WM_TIMER, id, (DWORD)Now());
    return TRUE;
}

bool TimerQueue::Exists(HWND hwnd, UINT_PTR id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return timers_.count({(uintptr_t)hwnd, id}) != 0;
}

size_t TimerQueue::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return timers_.size();
}

int64_t TimerQueue::MillisecondsToNextDue() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (timers_.empty())
        return -1;
    uint64_t next = UINT64_MAX;
    for (const auto& entry : timers_)
        next = std::min(next, entry.second.due);
    const uint64_t now = Now();
    return next <= now ? 0 : (int64_t)(next - now);
}

void TimerQueue::SetMessageHook(MessageHook hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    hook_ = std::move(hook);
}

void TimerQueue::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    timers_.clear();
}

TimerQueue& GetTimerQueue() {
    // Never destroyed: timers may still be killed by destructors of static objects at exit.
    static TimerQueue* queue = new TimerQueue();
    return *queue;
}

} // namespace platform::user

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    return platform::user::GetTimerQueue().Set(hWnd, nIDEvent, uElapse, lpTimerFunc);
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    return platform::user::GetTimerQueue().Kill(hWnd, uIDEvent);
}

int ServiceTimers() {
    return platform::user::GetTimerQueue().Service();
}

BOOL DispatchTimerMessage(HWND hWnd, WPARAM wParam, LPARAM lParam) {
    return platform::user::GetTimerQueue().DispatchTimer(hWnd, wParam, lParam);
}
