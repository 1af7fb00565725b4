// Faulting in heap pages ahead of the allocations that take them.
#pragma once

#include <cstddef>
#include <functional>

namespace platform {
// Block by block (each below the heap's mapping threshold), faults in up to `bytes` of the calling thread's heap
// for as long as `worthIt` holds, then frees it; the heap keeps it (see KeepFreedMemoryForReuse), so the
// thread's next smaller allocations take pages already in place. For a thread that would otherwise only wait: a
// page faulted in and zeroed on first touch costs tens of microseconds on some virtual machines. Returns the
// bytes faulted in.
size_t WarmHeap(size_t bytes, const std::function<bool()>& worthIt);
} // namespace platform
