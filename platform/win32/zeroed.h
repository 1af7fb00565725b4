// Byte buffers that come zeroed from calloc, which hands out fresh pages without writing them: a picture loaded
// into new storage touches its memory once, not after a zero fill as well.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace platform {

// Value-initialised elements are left as the zeroed allocation made them: a vector of it is sized when it is made
// and copied whole, never grown in place over bytes it used before.
template <class T> struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <class U> ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        void* p = std::calloc(n, sizeof(T));
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { std::free(p); }
    template <class U> void construct(U*) noexcept {}
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U> bool operator==(const ZeroedAllocator<U>&) const noexcept { return true; }
};

using ZeroedBytes = std::vector<uint8_t, ZeroedAllocator<uint8_t>>;

} // namespace platform
