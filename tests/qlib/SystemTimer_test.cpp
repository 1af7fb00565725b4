// The program clock: seconds from its zero, clamped against a counter that steps backwards.
#include "qlib/SystemTimer.h"

#include "platform/win32/time.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

int64_t g_ns = 0;
int64_t fake_clock() {
    return g_ns;
}

struct FakeClock {
    FakeClock() {
        g_ns = 1'000'000'000;
        platform::SetMonotonicClockSource(&fake_clock);
    }
    ~FakeClock() { platform::SetMonotonicClockSource(nullptr); }
};

} // namespace

TEST(SystemTimerTest, CountsSecondsFromItsZeroAndRepeatsWithinOneTick) {
    FakeClock fake;
    SystemTimer timer;
    EXPECT_EQ(timer.elapsed(), 0.0);
    g_ns += 1'500'000'000;
    EXPECT_DOUBLE_EQ(timer.elapsed(), 1.5);
    EXPECT_DOUBLE_EQ(timer.elapsed(), 1.5);
}

TEST(SystemTimerTest, BackwardsStepOfTheCounterReturnsTheEarlierLargerValue) {
    FakeClock fake;
    SystemTimer timer;
    g_ns += 2'000'000'000;
    EXPECT_DOUBLE_EQ(timer.elapsed(), 2.0);
    g_ns -= 500'000'000;
    EXPECT_DOUBLE_EQ(timer.elapsed(), 2.0);
    g_ns += 1'000'000'000;
    EXPECT_DOUBLE_EQ(timer.elapsed(), 2.5);
}

TEST(SystemTimerTest, ProgramClockNeverDecreasesAcrossThreads) {
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &failures] {
            double last = SystemTimer::now();
            for (int i = 0; i < 20000; ++i) {
                const double v = SystemTimer::now();
                if (v < last)
                    ++failures[t];
                last = v;
            }
        });
    for (auto& th : threads)
        th.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}
