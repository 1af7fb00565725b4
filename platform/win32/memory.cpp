// Heap blocks behind LocalAlloc/GlobalAlloc, with a small header that records size and lock count.
#include "platform/win32/memory.h"
#include "platform/win32/heapwarm.h"
#include "platform/win32/largeblock.h"

#include "platform/win32/lasterror.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <new>
#include <system_error>
#include <sys/mman.h>

namespace platform {

bool KeepFreedMemoryForReuse() {
    // The GL driver allocates and frees its per-frame buffers (vertex uploads, tile bins, texture copies) by
    // the megabyte. With the C library's defaults each free at the heap's top hands those pages back to the
    // system and the next frame faults them in again, with a TLB flush on every driver thread each time: more
    // than half a busy frame and nearly all of a floor's build went there. The heap keeps up to 512 MiB of
    // free top before it shrinks.
    // Large blocks (a decoded picture, its conversions, a texture's copy) still get pages of their own, given
    // back when freed: kept in the heap they fragment it, and a game that loads picture after picture grows
    // although what it uses does not. A fixed threshold also keeps the library from raising it to the size of
    // every large block freed so far.
    const bool mapped = mallopt(M_MMAP_THRESHOLD, kHeapMmapThreshold) != 0;
    const bool trimmed = mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold) != 0;
    return mapped && trimmed;
}

namespace {
// Blocks of a megabyte keep the heap's growth to a few dozen steps; each is faulted in a piece at a time, so that
// a release waits for one piece at most.
constexpr size_t kPrefaultBlock = 1 << 20, kPrefaultPiece = 64 << 10, kPage = 4096;
static_assert(kPrefaultBlock < size_t(kHeapMmapThreshold), "prefaulted blocks come from the heap");
static_assert(kPrefaultBlock % kPrefaultPiece == 0 && kPrefaultPiece % kPage == 0, "whole pieces and pages");

// Asks the kernel to map the whole pages of one piece writable, as a write to each would, without writing to
// them; false where the system has no such request.
bool PopulateForWriting(unsigned char* piece) {
#ifdef MADV_POPULATE_WRITE
    const uintptr_t from = (reinterpret_cast<uintptr_t>(piece) + kPage - 1) & ~uintptr_t(kPage - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(piece) + kPrefaultPiece) & ~uintptr_t(kPage - 1);
    return to > from && madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0;
#else
    (void)piece;
    return false;
#endif
}

// Faults in the pages of one piece of a block that only the calling thread uses. The kernel maps them all in one
// call where it can; reading a byte of each page then costs nothing, except on virtual machines that map a page
// for the guest only at its first touch, where it saves the fault the block's user would otherwise take.
void FaultIn(unsigned char* piece) {
    const bool mapped = PopulateForWriting(piece);
    volatile unsigned char* page = piece;
    for (size_t at = 0; at < kPrefaultPiece; at += kPage) {
        if (mapped)
            (void)page[at];
        else
            page[at] = 0;
    }
}
} // namespace

HeapPrefault::HeapPrefault(size_t bytes) {
    blocks_.reserve(bytes / kPrefaultBlock);
    while ((blocks_.size() + 1) * kPrefaultBlock <= bytes) {
        void* block = std::malloc(kPrefaultBlock);
        if (block == nullptr)
            break;
        blocks_.push_back(block);
    }
    if (blocks_.empty())
        return;
    try {
        thread_ = std::thread([this] {
            for (void* block : blocks_) {
                for (size_t at = 0; at < kPrefaultBlock; at += kPrefaultPiece) {
                    unsigned char* piece = static_cast<unsigned char*>(block) + at;
                    std::unique_lock<std::mutex> lock(pieceMutex_);
                    if (stop_.load(std::memory_order_relaxed))
                        return;
                    if (handedOver_) {
                        // The heap's now: only mapped, never read or written. Without the request there is
                        // nothing more to do.
                        lock.unlock();
                        if (!PopulateForWriting(piece))
                            return;
                    } else {
                        FaultIn(piece);
                    }
                    faulted_.fetch_add(kPrefaultPiece, std::memory_order_relaxed);
                }
            }
        });
    } catch (const std::system_error&) {
        // No thread to spare: nothing is faulted in ahead, and the blocks go back at once.
        Release();
    }
}

HeapPrefault::~HeapPrefault() {
    Release();
}

void HeapPrefault::freeBlocks() {
    // Last taken first: each one freed joins the free memory after it.
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it)
        std::free(*it);
}

size_t HeapPrefault::Release() {
    stop_.store(true, std::memory_order_relaxed);
    if (thread_.joinable())
        thread_.join();
    if (!handedOver_)
        freeBlocks();
    blocks_.clear();
    return faulted_.exchange(0);
}

void HeapPrefault::HandOver() {
    if (handedOver_ || blocks_.empty())
        return;
    {
        // Once the piece being faulted in is done: the thread touches no byte of the blocks from here on.
        std::lock_guard<std::mutex> lock(pieceMutex_);
        handedOver_ = true;
    }
    freeBlocks();
}

size_t HeapPrefault::ReleaseWhenFaultedIn() {
    if (thread_.joinable())
        thread_.join();
    return Release();
}

bool HugePagesOffered(std::string_view setting) {
    return setting.find("[always]") != std::string_view::npos ||
           setting.find("[madvise]") != std::string_view::npos;
}

bool LargeBlocksInUse() {
    static const bool inUse = [] {
        char text[128] = {};
        FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
        if (!file)
            return false;
        const size_t read = std::fread(text, 1, sizeof text - 1, file);
        std::fclose(file);
        return HugePagesOffered(std::string_view(text, read));
    }();
    return inUse;
}

void* MapLargeBlock(size_t bytes) {
    const size_t length = LargeBlockLength(bytes);
    if (bytes == 0 || length < bytes || length > SIZE_MAX - kLargeBlock)
        return nullptr;
    // Mapped a huge page longer than needed, then trimmed to a stretch that starts on one.
    const size_t padded = length + kLargeBlock;
    void* raw = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    auto* first = static_cast<char*>(raw);
    auto* block = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(first) + kLargeBlock - 1) &
                                          ~uintptr_t(kLargeBlock - 1));
    if (block > first)
        munmap(first, size_t(block - first));
    if (first + padded > block + length)
        munmap(block + length, size_t(first + padded - (block + length)));
    // Only advice: where the system gives no huge pages the block works all the same.
    madvise(block, length, MADV_HUGEPAGE);
    return block;
}

void UnmapLargeBlock(void* block, size_t bytes) noexcept {
    if (block)
        munmap(block, LargeBlockLength(bytes));
}

} // namespace platform

namespace {

// At start-up, before the first frame allocates anything large.
const bool g_freedMemoryKept = platform::KeepFreedMemoryForReuse();

constexpr uint64_t kLiveBlock = 0x4B434F4C42414C56ull; // marks a live block
constexpr uint64_t kFreedBlock = 0x44454552464C4156ull;

struct alignas(16) BlockHeader {
    uint64_t magic;
    size_t size;
    std::atomic<int> locks;
};
static_assert(sizeof(BlockHeader) % 16 == 0, "blocks keep 16-byte alignment");

HANDLE Allocate(UINT flags, SIZE_T bytes, UINT zeroFlag) {
    if (bytes > SIZE_MAX - sizeof(BlockHeader)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* raw = (flags & zeroFlag) ? std::calloc(1, sizeof(BlockHeader) + bytes)
                                   : std::malloc(sizeof(BlockHeader) + bytes);
    if (!raw) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* h = new (raw) BlockHeader{kLiveBlock, bytes, {0}};
    return h + 1;
}

BlockHeader* HeaderOf(HANDLE mem) {
    if (!mem) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto* h = static_cast<BlockHeader*>(mem) - 1;
    if (h->magic != kLiveBlock) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return h;
}

HANDLE Free(HANDLE mem) {
    if (!mem)
        return nullptr;
    BlockHeader* h = HeaderOf(mem);
    if (!h)
        return mem;
    h->magic = kFreedBlock;
    h->~BlockHeader();
    std::free(h);
    return nullptr;
}

LPVOID Lock(HANDLE mem) {
    BlockHeader* h = HeaderOf(mem);
    if (!h)
        return nullptr;
    h->locks.fetch_add(1);
    return mem;
}

BOOL Unlock(HANDLE mem) {
    BlockHeader* h = HeaderOf(mem);
    if (!h)
        return FALSE;
    int now = h->locks.load();
    while (now > 0 && !h->locks.compare_exchange_weak(now, now - 1)) {
    }
    if (now > 1)
        return TRUE;
    SetLastError(now == 1 ? NO_ERROR : ERROR_NOT_LOCKED);
    return FALSE;
}

SIZE_T Size(HANDLE mem) {
    BlockHeader* h = HeaderOf(mem);
    return h ? h->size : 0;
}

} // namespace

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    return Allocate(flags, bytes, LMEM_ZEROINIT);
}
HLOCAL LocalFree(HLOCAL mem) {
    return Free(mem);
}
LPVOID LocalLock(HLOCAL mem) {
    return Lock(mem);
}
BOOL LocalUnlock(HLOCAL mem) {
    return Unlock(mem);
}
SIZE_T LocalSize(HLOCAL mem) {
    return Size(mem);
}

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    return Allocate(flags, bytes, GMEM_ZEROINIT);
}
HGLOBAL GlobalFree(HGLOBAL mem) {
    return Free(mem);
}
LPVOID GlobalLock(HGLOBAL mem) {
    return Lock(mem);
}
BOOL GlobalUnlock(HGLOBAL mem) {
    return Unlock(mem);
}
SIZE_T GlobalSize(HGLOBAL mem) {
    return Size(mem);
}
