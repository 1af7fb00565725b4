// Critical sections, events and waits, sleeping, thread-local slots, thread ids and rand_s.
#pragma once

#include "platform/win32/handle.h"
#include "platform/win32/windef.h"

#include <mutex>
#include <new>

// A recursive lock: the owning thread may enter again and leaves as often as it entered.
struct CRITICAL_SECTION {
    alignas(std::recursive_mutex) unsigned char storage[sizeof(std::recursive_mutex)];
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED_0 0x00000080L
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// Manual-reset events stay signalled until ResetEvent; auto-reset events release one waiter and reset.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCWSTR lpName);
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);

// Time-outs in milliseconds; 0 only tests, INFINITE waits for ever.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);

void Sleep(DWORD dwMilliseconds);
DWORD GetCurrentThreadId();

#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu
DWORD TlsAlloc();
LPVOID TlsGetValue(DWORD dwTlsIndex);
BOOL TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue);
BOOL TlsFree(DWORD dwTlsIndex);

typedef int errno_t;
// 32 random bits from the system's random source; 0 on success, an errno value on failure.
errno_t rand_s(unsigned int* randomValue);

namespace platform {

// A kernel object that waits can test. Its state is read and changed only under the one wait lock, and
// whoever makes an object signalled calls NotifyWaiters afterwards. Threads and other waitable kinds
// derive from it.
class WaitableObject : public KernelObject {
  public:
    // True when a wait on the object would be satisfied now.
    virtual bool IsSignaled() const = 0;
    // Called once a wait was satisfied by this object (auto-reset events reset here).
    virtual void Acquire() {}
};

// The lock guarding the state of every waitable object.
std::mutex& WaitLock();
// Wakes every waiting thread so it re-tests its objects; call after making an object signalled.
void NotifyWaiters();

// Test hook: the failure rand_s reports (0 = none, use the system source).
void SetRandSFailureForTest(errno_t error);

} // namespace platform
