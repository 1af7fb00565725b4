// Kernel object handles: every HANDLE the platform hands out names a KernelObject in one table.
#pragma once

#include "platform/win32/windef.h"

#include <memory>

namespace platform {

// Base of every object behind a HANDLE (events, files, threads...). CloseHandle removes the object from the
// handle table; it is destroyed when the last user (a thread still waiting on it, say) lets go of it.
class KernelObject {
  public:
    virtual ~KernelObject() = default;
};

// Enters an object into the handle table and returns its new handle.
HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);

// The object a handle names, or null for a closed, unknown, null or pseudo handle.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);

// The object a handle names when it is of kind T, else null.
template <class T> std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

} // namespace platform

// Closes any handle of the table; an unknown handle fails with ERROR_INVALID_HANDLE.
BOOL CloseHandle(HANDLE hObject);
