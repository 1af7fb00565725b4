// The program's monotonic clock: seconds since its first use, never running backwards.
#pragma once

#include <cstdint>
#include <mutex>

class SystemTimer {
  public:
    // Seconds since the first call of the program-wide clock; never less than an earlier result, from any
    // thread.
    static double now();

    // One clock with its own zero (the program-wide one is made on the first call of now()); tests make their
    // own over an injected counter.
    SystemTimer();
    ~SystemTimer();
    SystemTimer(const SystemTimer&) = delete;
    SystemTimer& operator=(const SystemTimer&) = delete;

    // Seconds since this clock was made, clamped so that it never decreases. When the counter behind it is
    // replaced (platform::SetMonotonicClockSource), the clock goes on from its last value at the new
    // counter's pace instead of waiting for the new counter to pass the old one's readings.
    double elapsed();

  private:
    // Takes the counter's present reading as the point from which `base_` goes on; `source` is the
    // replacement serial the reading belongs to.
    void restart(uint64_t source);
    // Seconds of the counter since the last restart.
    double since_restart() const;

    bool useCounter_ = false;
    double frequency_ = 0.0;
    std::mutex mutex_;
    uint64_t source_ = 0; // platform::MonotonicClockSourceSerial() at the last restart
    int64_t startCount_ = 0;
    uint32_t startMs_ = 0;
    double base_ = 0.0; // the clock's value at the last restart
    double last_ = 0.0; // the largest value returned
};
