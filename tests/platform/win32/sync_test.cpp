// Critical sections, events and waits, thread-local slots, handles and rand_s.
#include "platform/windows.h"
#include "platform/win32/files.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace sync_test {

namespace {

TEST(CriticalSectionTest, EnteredTwiceAndLeftTwiceLetsAnotherThreadIn) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        EnterCriticalSection(&cs);
        entered = true;
        LeaveCriticalSection(&cs);
    });
    LeaveCriticalSection(&cs);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered.load()); // still owned once
    LeaveCriticalSection(&cs);
    other.join();
    EXPECT_TRUE(entered.load());
    DeleteCriticalSection(&cs);
}

TEST(CriticalSectionTest, TryEnterFailsWhileAnotherThreadOwnsIt) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    BOOL got = TRUE;
    std::thread([&] { got = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(got);
    EXPECT_TRUE(TryEnterCriticalSection(&cs)); // recursive for the owner
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);
}

TEST(EventTest, ManualResetStaysSignalledUntilReset) {
    HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 0), (DWORD)WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, INFINITE), (DWORD)WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 10), (DWORD)WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(e));
}

TEST(EventTest, AutoResetReleasesOneWaitAndResets) {
    HANDLE e = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 0), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), (DWORD)WAIT_TIMEOUT);
    CloseHandle(e);
}

TEST(EventTest, SetEventOnAnotherThreadWakesAnInfiniteWait) {
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SetEvent(e);
    });
    EXPECT_EQ(WaitForSingleObject(e, INFINITE), (DWORD)WAIT_OBJECT_0);
    setter.join();
    CloseHandle(e);
}

TEST(EventTest, WaitAnyReportsTheFirstSignalledIndex) {
    HANDLE e[3] = {CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, TRUE, FALSE, nullptr),
                   CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), (DWORD)WAIT_TIMEOUT);
    SetEvent(e[2]);
    SetEvent(e[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), (DWORD)(WAIT_OBJECT_0 + 1));
    for (HANDLE h : e)
        CloseHandle(h);
}

TEST(EventTest, WaitAllNeedsEveryObjectAndConsumesAutoResetOnlyThen) {
    HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE automatic = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    HANDLE both[2] = {manual, automatic};
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), (DWORD)WAIT_TIMEOUT);
    // The failed wait-all left the auto-reset event signalled.
    EXPECT_EQ(WaitForMultipleObjects(1, &automatic, TRUE, 0), (DWORD)WAIT_OBJECT_0);
    SetEvent(automatic);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SetEvent(manual);
    });
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, INFINITE), (DWORD)WAIT_OBJECT_0);
    setter.join();
    EXPECT_EQ(WaitForSingleObject(automatic, 0), (DWORD)WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_OBJECT_0);
    CloseHandle(manual);
    CloseHandle(automatic);
}

TEST(HandleTest, ClosedOrUnknownHandlesFailWithInvalidHandle) {
    HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_TRUE(CloseHandle(e));
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(e));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(SetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
}

TEST(HandleTest, ObjectsOfTheTableAreFoundByKind) {
    struct Thing : platform::KernelObject {
        explicit Thing(bool* gone) : gone_(gone) {}
        ~Thing() override { *gone_ = true; }
        bool* gone_;
    };
    bool gone = false;
    HANDLE h = platform::RegisterHandle(std::make_shared<Thing>(&gone));
    EXPECT_NE(platform::LookupHandleAs<Thing>(h), nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED); // not waitable
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_TRUE(gone);
    EXPECT_EQ(platform::LookupHandle(h), nullptr);
}

TEST(TlsTest, SlotsAreZeroOnOtherThreadsAndAfterReallocation) {
    DWORD slot = TlsAlloc();
    ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
    int value = 7;
    EXPECT_TRUE(TlsSetValue(slot, &value));
    EXPECT_EQ(TlsGetValue(slot), &value);
    LPVOID seen = &value;
    std::thread([&] { seen = TlsGetValue(slot); }).join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_TRUE(TlsFree(slot));
    EXPECT_FALSE(TlsFree(slot));
    DWORD again = TlsAlloc();
    EXPECT_EQ(TlsGetValue(again), nullptr);
    TlsFree(again);
}

TEST(ThreadTest, ThreadIdsDifferBetweenThreads) {
    DWORD mine = GetCurrentThreadId();
    DWORD other = mine;
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(mine, other);
    EXPECT_EQ(mine, GetCurrentThreadId());
}

TEST(RandSTest, GivesRandomBitsAndReportsFailure) {
    unsigned a = 0, b = 0;
    EXPECT_EQ(rand_s(&a), 0);
    EXPECT_EQ(rand_s(&b), 0);
    unsigned c = 0;
    rand_s(&c);
    EXPECT_FALSE(a == b && b == c);
    platform::SetRandSFailureForTest(EIO);
    EXPECT_EQ(rand_s(&a), EIO);
    EXPECT_EQ(a, 0u);
    platform::SetRandSFailureForTest(0);
    EXPECT_EQ(rand_s(nullptr), EINVAL);
}

TEST(SleepTest, SleepWaitsAtLeastTheTime) {
    auto start = std::chrono::steady_clock::now();
    Sleep(15);
    Sleep(0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(15));
}

} // namespace

namespace {

TEST(HandleTest, CloseHandleAlsoClosesFiles) {
    testsupport::TempDir dir;
    std::u16string path = Utf8ToUtf16((dir.path() / "f.txt").string());
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    size_t open_before = win32::OpenFileHandleCount();
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(win32::OpenFileHandleCount(), open_before - 1);
}

} // namespace

} // namespace sync_test
