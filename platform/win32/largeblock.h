// Large blocks in mappings of their own, backed by huge pages where the system gives them.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {
// From this size on a block is worth a mapping of its own, aligned to huge pages and advised to be backed by
// them: a fresh block of megabytes then faults in a few huge pages instead of hundreds of small ones, which
// on some virtual machines cost more than all the work done with the block. Smaller blocks belong to the
// heap.
constexpr size_t kLargeBlock = size_t(2) << 20;
// The length a large block of `bytes` takes: whole huge pages.
constexpr size_t LargeBlockLength(size_t bytes) {
    return (bytes + kLargeBlock - 1) & ~(kLargeBlock - 1);
}
// Whether the system's huge-page setting (the text of /sys/kernel/mm/transparent_hugepage/enabled, the
// chosen mode in brackets) gives huge pages to a mapping advised for them.
bool HugePagesOffered(std::string_view setting);
// Whether large blocks are worth their own mappings here, read once: only where huge pages back them. Without
// them a block of its own faults in every small page each time it is made, where the heap gives back memory it
// already holds.
bool LargeBlocksInUse();
// A new zero-filled block of LargeBlockLength(bytes) bytes; nullptr when there is no room.
void* MapLargeBlock(size_t bytes);
// Gives back a block MapLargeBlock made for `bytes`.
void UnmapLargeBlock(void* block, size_t bytes) noexcept;
} // namespace platform
