// The program's monotonic clock on the performance counter, with the millisecond tick count as fall-back.
#include "qlib/SystemTimer.h"

#include "platform/win32/time.h"

#include <thread>

SystemTimer::SystemTimer() {
    LARGE_INTEGER frequency, count;
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0 && QueryPerformanceCounter(&count)) {
        useCounter_ = true;
        frequency_ = (double)frequency.QuadPart;
    } else {
        // The millisecond clock needs the raised timer resolution for as long as it is used.
        timeBeginPeriod(1);
    }
    restart(platform::MonotonicClockSourceSerial());
}

SystemTimer::~SystemTimer() {
    if (!useCounter_)
        timeEndPeriod(1);
}

void SystemTimer::restart(uint64_t source) {
    source_ = source;
    LARGE_INTEGER count;
    if (useCounter_ && QueryPerformanceCounter(&count))
        startCount_ = count.QuadPart;
    startMs_ = timeGetTime();
}

double SystemTimer::since_restart() const {
    LARGE_INTEGER count;
    if (useCounter_ && QueryPerformanceCounter(&count))
        return (double)(int64_t)(count.QuadPart - startCount_) / frequency_;
    return (double)(uint32_t)(timeGetTime() - startMs_) * 0.001;
}

double SystemTimer::elapsed() {
    // Several threads read the clock: the lock keeps the restart point and the largest value returned in
    // step.
    std::lock_guard<std::mutex> lock(mutex_);
    double t;
    for (;;) {
        const uint64_t source = platform::MonotonicClockSourceSerial();
        if (source & 1) {
            std::this_thread::yield(); // the counter is being replaced
            continue;
        }
        if (source != source_) {
            // Another counter: its readings have nothing to do with the old one's.
            base_ = last_;
            restart(source);
        }
        t = base_ + since_restart();
        // A counter replaced while it was read gave a reading of either one: read again on the new one.
        if (platform::MonotonicClockSourceSerial() == source)
            break;
    }
    if (t > last_)
        last_ = t;
    return last_;
}

double SystemTimer::now() {
    static SystemTimer clock;
    return clock.elapsed();
}
