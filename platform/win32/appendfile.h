// Appending to a file in one step, for writers that must not lose or mix lines (the program's log).
#pragma once

#include "platform/win32/windef.h"

#include <cstddef>

namespace platform {

// Opens the file for appending (O_APPEND; created when missing), writes `header` first when the file is empty
// at that moment, then `data`, in one write, and closes it. Returns ERROR_SUCCESS or the Win32 error code of
// the failing step. Callers in one process serialise their appends themselves when the header matters.
DWORD AppendToFileW(LPCWSTR path, const void* header, size_t headerSize, const void* data, size_t size);

} // namespace platform
