// The timer queue: due-time order, replacement by id, removal before dispatch, thread-timer ids, the hook.
#include "platform/user/TimerQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TimerQueue_test {

using platform::user::TimerQueue;

namespace {

std::vector<std::string>* g_calls = nullptr;
TimerQueue* g_queue = nullptr;

void record(HWND hwnd, UINT msg, UINT_PTR id, DWORD) {
    g_calls->push_back(std::to_string((uintptr_t)hwnd) + ":" + std::to_string(id) +
                       (msg == WM_TIMER ? "" : "?"));
}
void record_other(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    g_calls->push_back("other " + std::to_string((uintptr_t)hwnd) + ":" + std::to_string(id));
}
// Kills the window-1 timer 2 while the pass that found both due is running.
void kill_peer(HWND hwnd, UINT msg, UINT_PTR id, DWORD t) {
    record(hwnd, msg, id, t);
    g_queue->Kill((HWND)1, 2);
}

struct TimerQueueTest : ::testing::Test {
    uint64_t now = 1000;
    std::vector<std::string> calls;
    TimerQueue queue{[this] { return now; }};
    void SetUp() override {
        g_calls = &calls;
        g_queue = &queue;
    }
    void TearDown() override {
        g_calls = nullptr;
        g_queue = nullptr;
    }
};

} // namespace

TEST_F(TimerQueueTest, DueTimersFireInDueTimeOrderThenStartOrder) {
    queue.Set((HWND)1, 5, 300, record);
    queue.Set((HWND)2, 1, 100, record);
    queue.Set((HWND)1, 7, 100, record); // same due time as (2,1), started later
    now += 99;
    EXPECT_EQ(queue.Service(), 0);
    now += 1;
    EXPECT_EQ(queue.Service(), 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"2:1", "1:7"}));
    calls.clear();
    now += 200;
    EXPECT_EQ(queue.Service(), 3);
    EXPECT_EQ(calls, (std::vector<std::string>{"2:1", "1:7", "1:5"}));
}

TEST_F(TimerQueueTest, LateTimerFiresOnceAndIsDueOnePeriodLater) {
    queue.Set(nullptr, 0, 50, record);
    now += 1000;
    EXPECT_EQ(queue.Service(), 1);
    EXPECT_EQ(queue.Service(), 0);
    EXPECT_EQ(queue.MillisecondsToNextDue(), 50);
    now += 50;
    EXPECT_EQ(queue.Service(), 1);
}

TEST_F(TimerQueueTest, SameIdReplacesTheTimer) {
    EXPECT_EQ(queue.Set((HWND)1, 9000, 100, record), 9000u);
    now += 60;
    EXPECT_EQ(queue.Set((HWND)1, 9000, 100, record_other), 9000u);
    EXPECT_EQ(queue.Count(), 1u);
    now += 60; // the first start would be due now
    EXPECT_EQ(queue.Service(), 0);
    now += 40;
    EXPECT_EQ(queue.Service(), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"other 1:9000"}));
    // The same id on another window is another timer.
    queue.Set((HWND)2, 9000, 100, record);
    EXPECT_EQ(queue.Count(), 2u);
}

TEST_F(TimerQueueTest, TimerKilledBeforeDispatchIsNotCalled) {
    queue.Set((HWND)1, 1, 100, kill_peer);
    queue.Set((HWND)1, 2, 100, record);
    now += 100;
    EXPECT_EQ(queue.Service(), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"1:1"}));
    EXPECT_FALSE(queue.Exists((HWND)1, 2));
    EXPECT_FALSE(queue.Kill((HWND)1, 2));
}

TEST_F(TimerQueueTest, ThreadTimersGetFreshIdsAndCanBeReplacedByTheirId) {
    const UINT_PTR a = queue.Set(nullptr, 0, 100, record);
    const UINT_PTR b = queue.Set(nullptr, 0, 100, record);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(queue.Set(nullptr, a, 200, record_other), a);
    EXPECT_EQ(queue.Count(), 2u);
    // An id that names no thread timer is not taken as given.
    const UINT_PTR c = queue.Set(nullptr, 4242, 100, record);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    EXPECT_TRUE(queue.Kill(nullptr, a));
    EXPECT_FALSE(queue.Kill(nullptr, a));
}

TEST_F(TimerQueueTest, PeriodsAreClampedToTheMinimum) {
    queue.Set((HWND)1, 1, 0, record);
    now += 9;
    EXPECT_EQ(queue.Service(), 0);
    now += 1;
    EXPECT_EQ(queue.Service(), 1);
}

TEST_F(TimerQueueTest, MessageHookReceivesWmTimerAndDispatchChecksTheTimerStillExists) {
    struct Posted {
        HWND hwnd;
        WPARAM id;
        LPARAM proc;
    };
    std::vector<Posted> posted;
    queue.SetMessageHook([&](HWND h, WPARAM id, LPARAM proc) { posted.push_back({h, id, proc}); });
    queue.Set((HWND)3, 2, 50, record);
    queue.Set((HWND)3, 4, 50, nullptr);
    now += 50;
    EXPECT_EQ(queue.Service(), 2);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(posted[0].proc, (LPARAM)&record);
    EXPECT_EQ(posted[1].proc, 0);
    // A timer without a procedure is the window procedure's business.
    EXPECT_FALSE(queue.DispatchTimer(posted[1].hwnd, posted[1].id, posted[1].proc));
    EXPECT_TRUE(queue.DispatchTimer(posted[0].hwnd, posted[0].id, posted[0].proc));
    EXPECT_EQ(calls, (std::vector<std::string>{"3:2"}));
    queue.Kill((HWND)3, 2);
    EXPECT_FALSE(queue.DispatchTimer(posted[0].hwnd, posted[0].id, posted[0].proc));
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(TimerQueueTest, ProgramQueueServesTheWin32Calls) {
    // The program's queue runs on the real clock: a timer set now is not yet due.
    const UINT_PTR id = SetTimer(nullptr, 0, 1000, record);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(ServiceTimers(), 0);
    EXPECT_TRUE(KillTimer(nullptr, id));
    EXPECT_FALSE(KillTimer(nullptr, id));
}

} // namespace TimerQueue_test
