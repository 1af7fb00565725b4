// The program's monotonic clock: seconds since its first use, never running backwards.
#pragma once

#include <atomic>
#include <cstdint>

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

    // Seconds since this clock was made, clamped so that it never decreases.
    double elapsed();

  private:
    bool useCounter_ = false;
    double frequency_ = 0.0;
    int64_t startCount_ = 0;
    uint32_t startMs_ = 0;
    std::atomic<double> last_{0.0};
};
