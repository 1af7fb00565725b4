// Byte buffers whose growth leaves the new bytes as they are: a reader or decoder that writes every byte pays
// for no zero fill first (`assign` or `resize` with a value still fill). Large buffers (a decoded picture, an
// archive's index) are large blocks of their own where huge pages back them (platform/win32/largeblock.h).
#pragma once

#include "platform/win32/largeblock.h"

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

template <class T> struct UninitializedAllocator : std::allocator<T> {
    template <class U> struct rebind { using other = UninitializedAllocator<U>; };
    UninitializedAllocator() = default;
    template <class U> UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    // Whether `n` elements take a large block of their own: decided alike for a block's making and its return.
    static bool OwnBlock(size_t n) { return n >= platform::kLargeBlock / sizeof(T) && platform::LargeBlocksInUse(); }
    T* allocate(size_t n) {
        if (!OwnBlock(n))
            return std::allocator<T>::allocate(n);
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        void* block = platform::MapLargeBlock(n * sizeof(T));
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* p, size_t n) noexcept {
        if (!OwnBlock(n))
            std::allocator<T>::deallocate(p, n);
        else
            platform::UnmapLargeBlock(p, n * sizeof(T));
    }
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using UninitializedBytes = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;
