// Heap blocks behind LocalAlloc/GlobalAlloc, with a small header that records size and lock count.
#include "platform/win32/memory.h"

#include "platform/win32/lasterror.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

namespace {

// Large blocks (a decoded picture, its conversions, a texture's copy) get pages of their own, given back to
// the system when freed. Left to itself the C library raises that threshold to the size of the first large
// block it frees and keeps every later one in its heap, where a game that loads picture after picture
// leaves freed blocks the system never gets back: the process grows although what it uses does not.
const bool g_largeBlocksMapped = [] { return mallopt(M_MMAP_THRESHOLD, 1 << 20) != 0; }();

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
