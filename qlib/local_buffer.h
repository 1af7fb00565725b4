// quillon::local_buffer_t: owns a block of the local allocator (whole-file buffers) and frees it.
#pragma once

#include "platform/windows.h"

namespace quillon {

class local_buffer_t {
  public:
    local_buffer_t() noexcept = default;
    explicit local_buffer_t(void* block) noexcept : block_(block) {}
    ~local_buffer_t() { reset(); }
    local_buffer_t(const local_buffer_t&) = delete;
    local_buffer_t& operator=(const local_buffer_t&) = delete;
    local_buffer_t(local_buffer_t&& other) noexcept : block_(other.release()) {}
    local_buffer_t& operator=(local_buffer_t&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    void* get() const noexcept { return block_; }
    template <class T> T* as() const noexcept { return static_cast<T*>(block_); }
    explicit operator bool() const noexcept { return block_ != nullptr; }
    // Gives up ownership without freeing.
    void* release() noexcept {
        void* b = block_;
        block_ = nullptr;
        return b;
    }
    // Frees the held block (LocalFree) and takes another.
    void reset(void* block = nullptr) noexcept {
        if (block_)
            LocalFree(block_);
        block_ = block;
    }

  private:
    void* block_ = nullptr;
};

} // namespace quillon
