// LocalAlloc and GlobalAlloc as plain owning heap blocks. A handle is the block's address, so Lock gives
// the same pointer back; moveable blocks never move.
#pragma once

#include "platform/win32/windef.h"

#define LMEM_FIXED 0x0000u
#define LMEM_MOVEABLE 0x0002u
#define LMEM_ZEROINIT 0x0040u
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

// nullptr (last error ERROR_NOT_ENOUGH_MEMORY) when the block cannot be had. Zero bytes give a valid block.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
// nullptr on success; the handle back (last error ERROR_INVALID_HANDLE) when it is not a live block.
HLOCAL LocalFree(HLOCAL mem);
LPVOID LocalLock(HLOCAL mem);
BOOL LocalUnlock(HLOCAL mem);
SIZE_T LocalSize(HLOCAL mem);

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalFree(HGLOBAL mem);
// The block's memory; counts locks of moveable blocks.
LPVOID GlobalLock(HGLOBAL mem);
// TRUE while the block stays locked; FALSE with last error NO_ERROR once the count is back to zero.
BOOL GlobalUnlock(HGLOBAL mem);
// The size asked for at allocation; 0 (last error ERROR_INVALID_HANDLE) for something that is not a block.
SIZE_T GlobalSize(HGLOBAL mem);

namespace platform {

// The C library's heap thresholds the program runs with (see KeepFreedMemoryForReuse). The mapping threshold
// sits just above the GL driver's 1 MiB upload buffers (1 MiB and a page of bookkeeping), which it makes and
// drops every few dozen frames: at 1 MiB exactly each of them got fresh pages to fault in and zero.
constexpr int kHeapMmapThreshold = (1 << 20) + (64 << 10);
constexpr int kHeapTrimThreshold = 512 << 20;
// Keeps freed memory in the heap for reuse instead of handing it back to the system after each frame: the heap
// shrinks only past kHeapTrimThreshold of free top; blocks from kHeapMmapThreshold up get pages of their own.
// Runs at program start; true when the C library took both.
bool KeepFreedMemoryForReuse();

} // namespace platform
