// The one table of live kernel-object handles.
#include "platform/win32/handle.h"
#include "platform/win32/winerror.h"
#include "platform/win32/lasterror.h"

#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

struct HandleTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Handles are small multiples of 4 as on Windows, never reused within a run, so a stale handle never
    // names a newer object.
    uintptr_t next = 0x100;
};

HandleTable& table() {
    static HandleTable* t = new HandleTable; // outlives static destructors that still close handles
    return *t;
}

} // namespace

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) {
    if (!object)
        return nullptr;
    HandleTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    uintptr_t value = t.next;
    t.next += 4;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
    HandleTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

} // namespace platform

BOOL CloseHandle(HANDLE hObject) {
    std::shared_ptr<platform::KernelObject> doomed;
    {
        platform::HandleTable& t = platform::table();
        std::lock_guard<std::mutex> guard(t.lock);
        uintptr_t value = reinterpret_cast<uintptr_t>(hObject);
        auto it = t.objects.find(value);
        if (it != t.objects.end()) {
            doomed = std::move(it->second);
            t.objects.erase(it);
        }
    }
    if (doomed) {
        // The object's destructor runs here, outside the table lock, unless a waiter still holds it.
        doomed.reset();
        return TRUE;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
