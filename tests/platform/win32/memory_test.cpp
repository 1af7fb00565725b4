// LocalAlloc/GlobalAlloc blocks: zeroing, sizes, lock counts and freeing; the heap keeping freed memory;
// large blocks of their own and the byte buffers that use them.
#include "platform/win32/memory.h"
#include "platform/win32/heapwarm.h"
#include "platform/win32/largeblock.h"
#include "platform/win32/lasterror.h"
#include "platform/win32/uninitialized.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <vector>

namespace memory_test {

namespace {

TEST(MemoryTest, LocalAllocZeroInitGivesAZeroedBlockOfTheAskedSize) {
    HLOCAL mem = LocalAlloc(LMEM_ZEROINIT, 1000);
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(mem) % 16, 0u);
    const unsigned char* bytes = static_cast<const unsigned char*>(mem);
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(LocalSize(mem), 1000u);
    EXPECT_EQ(LocalFree(mem), nullptr);
    EXPECT_EQ(LocalFree(nullptr), nullptr);
}

TEST(MemoryTest, ImpossibleSizesFailWithOutOfMemory) {
    SetLastError(0);
    EXPECT_EQ(LocalAlloc(LPTR, SIZE_MAX - 8), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
}

TEST(MemoryTest, GlobalMoveableBlocksLockToTheirMemoryAndCountLocks) {
    HGLOBAL mem = GlobalAlloc(GHND, 16);
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(GlobalSize(mem), 16u);
    char* p = static_cast<char*>(GlobalLock(mem));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "clipboard text", 15);
    EXPECT_EQ(GlobalLock(mem), p);
    EXPECT_TRUE(GlobalUnlock(mem));
    SetLastError(ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(GlobalUnlock(mem));
    EXPECT_EQ(GetLastError(), (DWORD)NO_ERROR);
    EXPECT_FALSE(GlobalUnlock(mem));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_LOCKED);
    EXPECT_STREQ(static_cast<char*>(GlobalLock(mem)), "clipboard text");
    GlobalUnlock(mem);
    EXPECT_EQ(GlobalFree(mem), nullptr);
}

TEST(MemoryTest, ZeroByteBlocksAreValid) {
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(GlobalSize(mem), 0u);
    EXPECT_EQ(GlobalFree(mem), nullptr);
}

} // namespace

namespace {

// Under a sanitizer its own allocator serves the blocks, not the C library's heap these tests are about.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerHeap = true;
#else
constexpr bool kSanitizerHeap = false;
#endif
constexpr const char* kSanitizerHeapWhy =
    "the sanitizer's own allocator serves the blocks, not the C library's heap";

// Blocks below the threshold come from the heap, and freeing them leaves the heap its size for the next
// frame (32 MiB of free top is far below the trim threshold); a block from the threshold up gets pages of its
// own, given back when freed.
TEST(MemoryTest, FreedBlocksBelowTheThresholdStayInTheHeapForReuse) {
    if (kSanitizerHeap)
        GTEST_SKIP() << kSanitizerHeapWhy;
    ASSERT_TRUE(platform::KeepFreedMemoryForReuse());
    constexpr size_t kBlock = size_t(platform::kHeapMmapThreshold) / 2, kCount = ((32u << 20) + kBlock - 1) / kBlock;
    const struct mallinfo2 before = mallinfo2();
    std::vector<void*> blocks;
    for (size_t i = 0; i < kCount; ++i) {
        blocks.push_back(std::malloc(kBlock));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), int(i), kBlock);
    }
    // The GL driver's upload buffer (1 MiB and a page), made and dropped every few dozen frames, is below it.
    blocks.push_back(std::malloc((1u << 20) + 4096));
    ASSERT_NE(blocks.back(), nullptr);
    const struct mallinfo2 held = mallinfo2();
    EXPECT_EQ(held.hblks, before.hblks) << "blocks below the threshold are mapped apart";
    EXPECT_GE(held.uordblks, before.uordblks + (32u << 20)) << "the blocks are not in the heap";
    // (While the heap has no free room: a free heap serves a large block too.)
    void* huge = std::malloc(size_t(platform::kHeapMmapThreshold) + (1u << 20));
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(mallinfo2().hblks, before.hblks + 1) << "a block past the threshold is not mapped apart";
    std::free(huge);
    EXPECT_EQ(mallinfo2().hblks, before.hblks);
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        std::free(*it);
    EXPECT_EQ(mallinfo2().arena, held.arena) << "the freed top is not handed back";
}

// Page faults this thread has taken so far.
long ThreadPageFaults() {
    struct rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The page faults this thread takes making and filling 4 MiB of 64 KiB blocks (then freed): over a thousand
// on a heap that has handed its free pages back.
long FaultsOfFreshBlocks() {
    const long before = ThreadPageFaults();
    std::vector<void*> blocks;
    blocks.reserve(64);
    for (int i = 0; i < 64; ++i) {
        void* block = std::malloc(64u << 10);
        if (block == nullptr)
            break;
        std::memset(block, i, 64u << 10);
        blocks.push_back(block);
    }
    const long faults = ThreadPageFaults() - before;
    for (void* block : blocks)
        std::free(block);
    EXPECT_EQ(blocks.size(), 64u) << "a block could not be made";
    return faults;
}

TEST(MemoryTest, LargeBlocksAreWholeAlignedZeroedHugePages) {
    constexpr size_t huge = platform::kLargeBlock;
    const struct {
        size_t bytes, length;
    } cases[] = {{1, huge}, {huge - 1, huge}, {huge, huge}, {huge + 1, 2 * huge}, {5 * huge - 3, 5 * huge}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(platform::LargeBlockLength(c.bytes), c.length);
        auto* block = static_cast<unsigned char*>(platform::MapLargeBlock(c.bytes));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % huge, 0u);
        for (size_t at = 0; at < c.length; at += 4096)
            ASSERT_EQ(block[at], 0) << at;
        EXPECT_EQ(block[c.length - 1], 0);
        std::memset(block, 0x5A, c.length); // all of it is the caller's
        platform::UnmapLargeBlock(block, c.bytes);
    }
    EXPECT_EQ(platform::MapLargeBlock(0), nullptr);
    EXPECT_EQ(platform::MapLargeBlock(SIZE_MAX), nullptr);
    platform::UnmapLargeBlock(nullptr, huge);
}

// Large blocks take mappings of their own only where the system backs an advised mapping with huge pages.
TEST(MemoryTest, HugePagesAreOfferedOnlyWhenTheChosenModeGivesThem) {
    const struct {
        const char* setting;
        bool offered;
    } cases[] = {{"[always] madvise never\n", true},
                 {"always [madvise] never\n", true},
                 {"always madvise [never]\n", false},
                 {"always madvise never\n", false},
                 {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(platform::HugePagesOffered(c.setting), c.offered) << c.setting;
}

// A buffer that grows from the heap into large blocks and back keeps its bytes at every step.
TEST(MemoryTest, ByteBuffersKeepTheirBytesBetweenTheHeapAndLargeBlocks) {
    auto byte_at = [](size_t i) { return uint8_t((i * 131) ^ (i >> 13)); };
    UninitializedBytes bytes;
    size_t filled = 0;
    const size_t sizes[] = {1u << 20, platform::kLargeBlock - 1, platform::kLargeBlock, 3u << 20, 9u << 20};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        bytes.resize(size);
        for (size_t i = filled; i < size; ++i)
            bytes[i] = byte_at(i);
        filled = size;
        for (size_t i = 0; i < size; i += 997)
            ASSERT_EQ(bytes[i], byte_at(i)) << i;
        const UninitializedBytes copy(bytes);
        ASSERT_EQ(copy.size(), size);
        EXPECT_EQ(std::memcmp(copy.data(), bytes.data(), size), 0);
    }
    bytes.resize(1u << 20);
    bytes.shrink_to_fit(); // back to the heap
    for (size_t i = 0; i < bytes.size(); i += 997)
        ASSERT_EQ(bytes[i], byte_at(i)) << i;
}

// Heap faulted in on another thread serves this thread's next blocks with pages already in place: the faults
// are the other thread's.
TEST(MemoryTest, APrefaultedHeapServesTheNextBlocksWithoutPageFaults) {
    if (kSanitizerHeap)
        GTEST_SKIP() << kSanitizerHeapWhy;
    ASSERT_TRUE(platform::KeepFreedMemoryForReuse());
    malloc_trim(0);
    platform::HeapPrefault prefault(8u << 20);
    ASSERT_EQ(prefault.ReleaseWhenFaultedIn(), 8u << 20);
    EXPECT_LT(FaultsOfFreshBlocks(), 64) << "the prefaulted pages were not reused";
}

// However far the faulting got, releasing gives every block back to the heap, once; a release right away stops
// the faulting long before its end.
TEST(MemoryTest, APrefaultReleasedGivesBackItsBlocksWhereverItStopped) {
    ASSERT_TRUE(platform::KeepFreedMemoryForReuse());
    struct Case {
        const char* what;
        size_t bytes;
        bool waitForAll;
        size_t least, most; // faulted in by the release
    };
    const Case cases[] = {
        {"nothing asked", 0, true, 0, 0},
        {"less than a block", 512u << 10, true, 0, 0},
        {"faulted in to the end", 8u << 20, true, 8u << 20, 8u << 20},
        {"stopped at once", 256u << 20, false, 0, (256u << 20) - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t inUse = mallinfo2().uordblks;
        size_t faulted = 0;
        {
            platform::HeapPrefault prefault(c.bytes);
            faulted = c.waitForAll ? prefault.ReleaseWhenFaultedIn() : prefault.Release();
            EXPECT_EQ(prefault.Release(), 0u);
        }
        EXPECT_GE(faulted, c.least);
        EXPECT_LE(faulted, c.most);
        EXPECT_LT(mallinfo2().uordblks, inUse + (64u << 10)) << "blocks are still held";
    }
}

// Whether this system maps pages for writing on request, without a write (what a handed-over prefault needs to
// go on).
bool PopulatesForWriting() {
#ifdef MADV_POPULATE_WRITE
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        return false;
    const bool populated = madvise(page, 4096, MADV_POPULATE_WRITE) == 0;
    munmap(page, 4096);
    return populated;
#else
    return false;
#endif
}

// Handed over, the blocks go back to the heap at once, for the next blocks of their owner, while the other
// thread goes on over the rest of their pages: it must leave alone what the heap's new blocks hold there, and
// (where the system maps pages on request) reach the end.
TEST(MemoryTest, APrefaultHandedOverFreesItsBlocksAndFaultsInTheRestUnderTheirNewUse) {
    if (kSanitizerHeap)
        GTEST_SKIP() << kSanitizerHeapWhy;
    ASSERT_TRUE(platform::KeepFreedMemoryForReuse());
    malloc_trim(0);
    constexpr size_t kBytes = 32u << 20, kBlock = 1u << 20;
    const size_t inUse = mallinfo2().uordblks;
    platform::HeapPrefault prefault(kBytes);
    prefault.HandOver();
    EXPECT_LT(mallinfo2().uordblks, inUse + (64u << 10)) << "blocks are still held";
    // Written at once, mostly ahead of the faulting thread.
    std::vector<unsigned char*> blocks;
    for (size_t i = 0; i < kBytes / kBlock - 1; ++i) {
        blocks.push_back(static_cast<unsigned char*>(std::malloc(kBlock)));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), int(0x40 + i), kBlock);
    }
    const size_t faulted = prefault.ReleaseWhenFaultedIn();
    for (size_t i = 0; i < blocks.size(); ++i)
        for (size_t at = 0; at < kBlock; at += 511)
            ASSERT_EQ(blocks[i][at], (unsigned char)(0x40 + i)) << "block " << i << " byte " << at;
    for (unsigned char* block : blocks)
        std::free(block);
    if (PopulatesForWriting()) {
        EXPECT_EQ(faulted, kBytes) << "the faulting stopped at the hand-over";
    }
    EXPECT_EQ(prefault.Release(), 0u);
}

} // namespace

} // namespace memory_test
