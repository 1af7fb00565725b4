// The memory of billboard pieces. A busy effect makes and drops thousands of pieces a second, more than the
// general allocator's per-thread caches hold, and a spawn frame paid the allocator's slow path for each one.
// Blocks are kept on free lists by size (16-byte steps up to 1 KiB) for the next pieces of that size; larger
// blocks and those beyond a list's limit go back to the heap. The effect system makes and drops its pieces on
// one thread, and so must every caller.
#pragma once

#include <cstddef>

// A block of at least `size` bytes, aligned as operator new aligns; throws std::bad_alloc as it does.
void* AllocatePiece(std::size_t size);
// Gives back a block from AllocatePiece of that same `size`; null is ignored.
void ReleasePiece(void* block, std::size_t size) noexcept;
