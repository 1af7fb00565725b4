// Byte buffers whose growth leaves the new bytes as they are: a reader or decoder that writes every byte pays
// for no zero fill first (`assign` or `resize` with a value still fill).
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

template <class T> struct UninitializedAllocator : std::allocator<T> {
    template <class U> struct rebind { using other = UninitializedAllocator<U>; };
    UninitializedAllocator() = default;
    template <class U> UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using UninitializedBytes = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;
