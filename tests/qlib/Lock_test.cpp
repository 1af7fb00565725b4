// CriticalSection and its scope guard.
#include "qlib/Lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace Lock_test {

namespace {

TEST(LockTest, EnteringTwiceNeedsTwoLeavesBeforeAnotherThreadProceeds) {
    CriticalSection section;
    section.Enter();
    section.Enter();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        CriticalSectionLock lock(section);
        entered = true;
    });
    section.Leave();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered.load());
    section.Leave();
    other.join();
    EXPECT_TRUE(entered.load());
}

TEST(LockTest, GuardLeftByAnExceptionStillLeavesTheSection) {
    CriticalSection section;
    try {
        CriticalSectionLock lock(section);
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
    BOOL free_elsewhere = FALSE;
    std::thread([&] {
        free_elsewhere = TryEnterCriticalSection(section);
        if (free_elsewhere)
            LeaveCriticalSection(section);
    }).join();
    EXPECT_TRUE(free_elsewhere);
}

} // namespace

} // namespace Lock_test
