// The program clock: seconds from its zero, clamped against a counter that steps backwards.
#include "qlib/SystemTimer.h"

#include "platform/win32/time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace SystemTimer_test {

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

TEST(SystemTimerTest, AReplacedCounterGoesOnFromTheClocksLastValueAtItsOwnPace) {
    FakeClock fake;
    SystemTimer timer;
    g_ns += 5'000'000'000;
    EXPECT_DOUBLE_EQ(timer.elapsed(), 5.0);
    // A counter far behind the old one's readings, and one far ahead: neither freezes nor jumps the clock.
    for (int64_t start : {int64_t{0}, int64_t{1'000'000'000'000}}) {
        const double before = timer.elapsed();
        g_ns = start;
        platform::SetMonotonicClockSource(&fake_clock);
        EXPECT_DOUBLE_EQ(timer.elapsed(), before) << start;
        g_ns += 250'000'000;
        EXPECT_DOUBLE_EQ(timer.elapsed(), before + 0.25) << start;
    }
    // Back on the real counter the clock goes on running from there.
    platform::SetMonotonicClockSource(nullptr);
    const double back = timer.elapsed();
    EXPECT_GE(back, 5.5);
    EXPECT_LT(back, 6.5);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GT(timer.elapsed(), back);
}

// A test clock that ran ahead of the real one once held the program clock still after it was removed.
TEST(SystemTimerTest, TheProgramClockRunsOnAfterACounterThatRanAheadIsRemoved) {
    const double start = SystemTimer::now();
    {
        FakeClock fake;
        SystemTimer::now();
        g_ns += 100'000'000'000;
        EXPECT_GE(SystemTimer::now(), start + 100.0);
    }
    const double after = SystemTimer::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GT(SystemTimer::now(), after);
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

} // namespace SystemTimer_test
