// Critical sections, events and waits on standard C++ threads; thread ids and random bits from Linux.
#include "platform/win32/sync.h"
#include "platform/win32/lasterror.h"
#include "platform/win32/winerror.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

#include <sys/random.h>
#include <unistd.h>

namespace {

std::recursive_mutex& mutex_of(LPCRITICAL_SECTION cs) {
    return *std::launder(reinterpret_cast<std::recursive_mutex*>(cs->storage));
}

} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    new (lpCriticalSection->storage) std::recursive_mutex;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD) {
    InitializeCriticalSection(lpCriticalSection);
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    mutex_of(lpCriticalSection).lock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    return mutex_of(lpCriticalSection).try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    mutex_of(lpCriticalSection).unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    mutex_of(lpCriticalSection).~recursive_mutex();
}

namespace platform {
namespace {

// One lock and one condition for all waitable objects: the program has a handful of events, and one
// condition makes waits on several objects at once simple and exact.
struct WaitState {
    std::mutex lock;
    std::condition_variable changed;
};

WaitState& wait_state() {
    static WaitState* s = new WaitState; // used by static destructors too
    return *s;
}

class EventObject : public WaitableObject {
  public:
    EventObject(bool manual, bool initial) : manual_(manual), signaled_(initial) {}
    bool IsSignaled() const override { return signaled_; }
    void Acquire() override {
        if (!manual_)
            signaled_ = false;
    }
    void Set() { signaled_ = true; }
    void Reset() { signaled_ = false; }

  private:
    bool manual_;
    bool signaled_;
};

HANDLE create_event(BOOL manual, BOOL initial) {
    return RegisterHandle(std::make_shared<EventObject>(manual != FALSE, initial != FALSE));
}

std::atomic<errno_t> rand_s_failure{0};

} // namespace

std::mutex& WaitLock() {
    return wait_state().lock;
}
void NotifyWaiters() {
    wait_state().changed.notify_all();
}
void SetRandSFailureForTest(errno_t error) {
    rand_s_failure = error;
}

} // namespace platform

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR) {
    return platform::create_event(bManualReset, bInitialState);
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR) {
    return platform::create_event(bManualReset, bInitialState);
}

BOOL SetEvent(HANDLE hEvent) {
    auto event = platform::LookupHandleAs<platform::EventObject>(hEvent);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> guard(platform::WaitLock());
        event->Set();
    }
    platform::NotifyWaiters();
    return TRUE;
}

BOOL ResetEvent(HANDLE hEvent) {
    auto event = platform::LookupHandleAs<platform::EventObject>(hEvent);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(platform::WaitLock());
    event->Reset();
    return TRUE;
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // The references keep the objects alive even when another thread closes their handles meanwhile.
    std::vector<std::shared_ptr<platform::WaitableObject>> objects(nCount);
    for (DWORD i = 0; i < nCount; ++i) {
        objects[i] = platform::LookupHandleAs<platform::WaitableObject>(lpHandles[i]);
        if (!objects[i]) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    }
    auto ready = [&]() -> DWORD {
        if (bWaitAll) {
            for (auto& o : objects)
                if (!o->IsSignaled())
                    return WAIT_TIMEOUT;
            for (auto& o : objects)
                o->Acquire();
            return WAIT_OBJECT_0;
        }
        for (DWORD i = 0; i < nCount; ++i)
            if (objects[i]->IsSignaled()) {
                objects[i]->Acquire();
                return WAIT_OBJECT_0 + i;
            }
        return WAIT_TIMEOUT;
    };
    platform::WaitState& state = platform::wait_state();
    std::unique_lock<std::mutex> guard(state.lock);
    DWORD result = ready();
    if (result != WAIT_TIMEOUT || dwMilliseconds == 0)
        return result;
    if (dwMilliseconds == INFINITE) {
        while ((result = ready()) == WAIT_TIMEOUT)
            state.changed.wait(guard);
        return result;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds);
    while ((result = ready()) == WAIT_TIMEOUT)
        if (state.changed.wait_until(guard, deadline) == std::cv_status::timeout)
            return ready();
    return result;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    return WaitForMultipleObjects(1, &hHandle, TRUE, dwMilliseconds);
}

void Sleep(DWORD dwMilliseconds) {
    if (dwMilliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

DWORD GetCurrentThreadId() {
    return static_cast<DWORD>(gettid());
}

namespace {

// A fixed number of slots per process (Windows guarantees at least 64). Each thread's copy carries the
// generation of the slot it was written in, so a slot freed and allocated again reads null everywhere.
constexpr DWORD kTlsSlots = 128;
std::mutex tls_lock;
bool tls_used[kTlsSlots];
std::atomic<uint32_t> tls_generation[kTlsSlots];
struct TlsValue {
    uint32_t generation;
    LPVOID value;
};
thread_local TlsValue tls_values[kTlsSlots];

} // namespace

DWORD TlsAlloc() {
    std::lock_guard<std::mutex> guard(tls_lock);
    for (DWORD i = 0; i < kTlsSlots; ++i)
        if (!tls_used[i]) {
            tls_used[i] = true;
            tls_generation[i].fetch_add(1);
            return i;
        }
    SetLastError(ERROR_NO_MORE_ITEMS);
    return TLS_OUT_OF_INDEXES;
}

LPVOID TlsGetValue(DWORD dwTlsIndex) {
    if (dwTlsIndex >= kTlsSlots) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    const TlsValue& v = tls_values[dwTlsIndex];
    return v.generation == tls_generation[dwTlsIndex].load() ? v.value : nullptr;
}

BOOL TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue) {
    if (dwTlsIndex >= kTlsSlots) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    tls_values[dwTlsIndex] = {tls_generation[dwTlsIndex].load(), lpTlsValue};
    return TRUE;
}

BOOL TlsFree(DWORD dwTlsIndex) {
    std::lock_guard<std::mutex> guard(tls_lock);
    if (dwTlsIndex >= kTlsSlots || !tls_used[dwTlsIndex]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    tls_used[dwTlsIndex] = false;
    tls_generation[dwTlsIndex].fetch_add(1);
    return TRUE;
}

errno_t rand_s(unsigned int* randomValue) {
    if (!randomValue)
        return EINVAL;
    *randomValue = 0;
    if (errno_t forced = platform::rand_s_failure.load())
        return forced;
    unsigned int value = 0;
    size_t got = 0;
    while (got < sizeof value) {
        ssize_t n = getrandom(reinterpret_cast<unsigned char*>(&value) + got, sizeof value - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        got += static_cast<size_t>(n);
    }
    *randomValue = value;
    return 0;
}
