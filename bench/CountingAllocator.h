// Counts the program's allocations, for benchmarks that show a path allocates nothing: the global operator
// new and delete are replaced. Include it in one source of a benchmark program only (each benchmark source is
// a program of its own).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

inline std::atomic<uint64_t> g_allocations{0};

namespace counting_allocator {
// Out of line, so that the compiler does not pair the operators' malloc and free itself.
[[gnu::noinline]] inline void release(void* p) noexcept {
    std::free(p);
}
} // namespace counting_allocator

void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    counting_allocator::release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    counting_allocator::release(p);
}
