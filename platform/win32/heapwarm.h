// Faulting in heap pages ahead of the allocations that take them.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
// Faults in `bytes` of the calling thread's heap on a thread of its own while the caller goes on. The blocks are
// taken from the caller's heap at once (each below the heap's mapping threshold) and held, so nothing else
// touches them while the other thread faults their pages in; Release() stops that thread where it is, waits for
// it and frees the blocks, which the heap keeps (see KeepFreedMemoryForReuse): the caller's next allocations
// take pages already in place. The thread starts at once, so make the object before anything that makes a new
// thread wait (a library being loaded on another thread). The heap serves blocks past its mapping threshold
// from free room it has too, so the freed blocks take large ones (decoded pictures, texture storage) as well.
class HeapPrefault {
  public:
    explicit HeapPrefault(size_t bytes);
    ~HeapPrefault();
    HeapPrefault(const HeapPrefault&) = delete;
    HeapPrefault& operator=(const HeapPrefault&) = delete;

    // Stops the faulting, frees the blocks and returns the bytes faulted in by then (whole 64 KiB pieces); later
    // calls return 0.
    size_t Release();
    // Waits until every block is faulted in, then releases them as Release() does.
    size_t ReleaseWhenFaultedIn();
    // Frees the blocks at once, as Release() does, but lets the thread go on with the pages it has not reached:
    // where the system can map pages for writing without a write, it maps the rest of them so, which leaves
    // what the heap keeps there as it is; else it stops. Release() or the destructor then stops it, freeing
    // nothing more.
    void HandOver();

  private:
    void freeBlocks();

    std::vector<void*> blocks_;
    std::mutex pieceMutex_;
    bool handedOver_ = false; // under pieceMutex_ while the thread runs
    std::atomic<bool> stop_{false};
    std::atomic<size_t> faulted_{0};
    std::thread thread_;
};
} // namespace platform
