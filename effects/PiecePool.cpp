#include "effects/PiecePool.h"

#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define PIECE_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define PIECE_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define PIECE_POISON(block, size) ((void)(block), (void)(size))
#define PIECE_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

namespace {

constexpr std::size_t kPieceStep = 16;
constexpr std::size_t kLargestPiece = 1024;
// Blocks kept per size: the busiest effects hold a few thousand pieces at once.
constexpr std::size_t kPiecesKeptPerSize = 8192;

struct PieceLists {
    std::vector<void*> free[kLargestPiece / kPieceStep];
};

// Never destroyed: the kept blocks stay reachable until the program ends.
PieceLists& PieceFreeLists() {
    static PieceLists* lists = new PieceLists();
    return *lists;
}

} // namespace

void* AllocatePiece(std::size_t size) {
    if (size == 0 || size > kLargestPiece)
        return ::operator new(size);
    const std::size_t index = (size - 1) / kPieceStep;
    std::vector<void*>& list = PieceFreeLists().free[index];
    if (list.empty())
        return ::operator new((index + 1) * kPieceStep);
    void* block = list.back();
    list.pop_back();
    PIECE_UNPOISON(block, (index + 1) * kPieceStep);
    return block;
}

void ReleasePiece(void* block, std::size_t size) noexcept {
    if (block == nullptr)
        return;
    if (size == 0 || size > kLargestPiece) {
        ::operator delete(block);
        return;
    }
    const std::size_t index = (size - 1) / kPieceStep;
    std::vector<void*>& list = PieceFreeLists().free[index];
    if (list.size() >= kPiecesKeptPerSize) {
        ::operator delete(block);
        return;
    }
    try {
        list.push_back(block);
    } catch (const std::bad_alloc&) {
        ::operator delete(block);
        return;
    }
    PIECE_POISON(block, (index + 1) * kPieceStep);
}

#undef PIECE_POISON
#undef PIECE_UNPOISON
