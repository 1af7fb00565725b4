// The program's monotonic clock on the performance counter, with the millisecond tick count as fall-back.
#include "qlib/SystemTimer.h"

#include "platform/win32/time.h"

SystemTimer::SystemTimer() {
    LARGE_INTEGER frequency, count;
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0 && QueryPerformanceCounter(&count)) {
        useCounter_ = true;
        frequency_ = (double)frequency.QuadPart;
        startCount_ = count.QuadPart;
    } else {
        // The millisecond clock needs the raised timer resolution for as long as it is used.
        timeBeginPeriod(1);
    }
    startMs_ = timeGetTime();
}

SystemTimer::~SystemTimer() {
    if (!useCounter_)
        timeEndPeriod(1);
}

double SystemTimer::elapsed() {
    double t;
    LARGE_INTEGER count;
    if (useCounter_ && QueryPerformanceCounter(&count))
        t = (double)(int64_t)(count.QuadPart - startCount_) / frequency_;
    else
        t = (double)(uint32_t)(timeGetTime() - startMs_) * 0.001;
    // Several threads read the clock: keep the largest value any of them has returned.
    double last = last_.load(std::memory_order_relaxed);
    while (t > last) {
        if (last_.compare_exchange_weak(last, t, std::memory_order_relaxed))
            return t;
    }
    return last;
}

double SystemTimer::now() {
    static SystemTimer clock;
    return clock.elapsed();
}
