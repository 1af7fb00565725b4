// Blocks, hashing, upper-casing and formatting of the program string.
#include "qlib/basic_string.h"
#include "qlib/TextEncoding.h"
#include "qlib/string_cast.h"
#include "platform/windows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace quillon {
namespace {

template <class T> int32_t basic_string_measure(const T* text) {
    size_t n = 0;
    while (text[n])
        ++n;
    if (n > static_cast<size_t>(INT32_MAX))
        throw std::bad_alloc();
    return static_cast<int32_t>(n);
}

// Printf back ends per code unit: counting form and bounded form.
int count_formatted(const char* format, va_list args) {
    return _vscprintf(format, args);
}
int count_formatted(const char8_t* format, va_list args) {
    return _vscprintf(reinterpret_cast<const char*>(format), args);
}
int count_formatted(const char16_t* format, va_list args) {
    return _vscwprintf(format, args);
}
int write_formatted(char* buffer, size_t size, const char* format, va_list args) {
    return _vsnprintf(buffer, size, format, args);
}
int write_formatted(char8_t* buffer, size_t size, const char8_t* format, va_list args) {
    return _vsnprintf(reinterpret_cast<char*>(buffer), size, reinterpret_cast<const char*>(format), args);
}
int write_formatted(char16_t* buffer, size_t size, const char16_t* format, va_list args) {
    return _vsnwprintf(buffer, size, format, args);
}

template <class T> uint32_t unit_value(T unit) {
    if constexpr (sizeof(T) == 1)
        return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(unit)));
    else
        return static_cast<uint32_t>(unit);
}

} // namespace

template <class T> typename basic_string_t<T>::block_t* basic_string_t<T>::allocate(int32_t length) {
    if (length <= 0)
        return nullptr;
    // Header, length + 1 units and four spare bytes.
    size_t bytes = sizeof(block_t) + (static_cast<size_t>(length) + 1) * sizeof(T) + 4;
    void* memory = std::malloc(bytes);
    if (!memory)
        throw std::bad_alloc();
    block_t* block = static_cast<block_t*>(memory);
    new (&block->refcount) std::atomic<int32_t>(1);
    block->length = length;
    new (&block->hash) std::atomic<uint32_t>(0);
    block->text()[length] = 0;
    return block;
}

template <class T> void basic_string_t<T>::release(block_t* block) noexcept {
    if (block && block->refcount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        std::free(block);
}

template <class T>
typename basic_string_t<T>::block_t* basic_string_t<T>::create(const T* text, int32_t count) {
    if (!text || count == 0)
        return nullptr;
    if (count < 0)
        count = basic_string_measure(text);
    block_t* block = allocate(count);
    if (block)
        std::memcpy(block->text(), text, static_cast<size_t>(count) * sizeof(T));
    return block;
}

template <class T>
typename basic_string_t<T>::block_t* basic_string_t<T>::create_concat(const T* first, int32_t first_count,
                                                                      const T* second, int32_t second_count) {
    if (!first)
        first_count = 0;
    else if (first_count < 0)
        first_count = basic_string_measure(first);
    if (!second)
        second_count = 0;
    else if (second_count < 0)
        second_count = basic_string_measure(second);
    int64_t total = static_cast<int64_t>(first_count) + second_count;
    if (total > INT32_MAX)
        throw std::bad_alloc();
    block_t* block = allocate(static_cast<int32_t>(total));
    if (block) {
        if (first_count)
            std::memcpy(block->text(), first, static_cast<size_t>(first_count) * sizeof(T));
        if (second_count)
            std::memcpy(block->text() + first_count, second, static_cast<size_t>(second_count) * sizeof(T));
    }
    return block;
}

template <class T> uint32_t basic_string_t<T>::hash() const noexcept {
    if (!block_)
        return 2166136261u;
    uint32_t h = block_->hash.load(std::memory_order_relaxed);
    if (h)
        return h;
    uint32_t length = static_cast<uint32_t>(block_->length);
    uint32_t step = length / 10 + 1;
    const T* text = block_->text();
    h = 2166136261u;
    for (uint32_t i = 0; i < length; i += step)
        h = (h * 16777619u) ^ unit_value(text[i]);
    if (h == 0)
        h = 1;
    // Racing threads compute and store the same value.
    block_->hash.store(h, std::memory_order_relaxed);
    return h;
}

template <class T> void basic_string_t<T>::make_upper() {
    if (!block_)
        return;
    int32_t length = block_->length;
    block_t* fresh = allocate(length);
    std::memcpy(fresh->text(), block_->text(), static_cast<size_t>(length) * sizeof(T));
    T* text = fresh->text();
    if constexpr (sizeof(T) == 2) {
        CharUpperBuffW(text, static_cast<DWORD>(length));
    } else {
        // Only the thread's ANSI code page has double-byte characters; UTF-8 bytes of non-ASCII characters
        // are all 0x80 or above and never change.
        UINT code_page = std::is_same_v<T, char> ? TRANS_CODE::resolve_code_page(CP_THREAD_ACP) : CP_UTF8;
        for (int32_t i = 0; i < length; ++i) {
            unsigned char b = static_cast<unsigned char>(text[i]);
            if (b >= 'a' && b <= 'z')
                text[i] = static_cast<T>(b - 'a' + 'A');
            else if (b >= 0x80 && i + 1 < length && IsDBCSLeadByteEx(code_page, b))
                ++i;
        }
    }
    block_t* old = block_;
    block_ = fresh;
    release(old);
}

template <class T> void basic_string_t<T>::format(const T* format, ...) {
    va_list args;
    va_start(args, format);
    vformat(format, args);
    va_end(args);
}

template <class T> void basic_string_t<T>::vformat(const T* format, va_list args) {
    block_t* fresh = nullptr;
    if (format) {
        va_list counting;
        va_copy(counting, args);
        int measured = count_formatted(format, counting);
        va_end(counting);
        // An invalid format counts as producing nothing: the result is the null string.
        if (measured > 0) {
            fresh = allocate(measured);
            int written = write_formatted(fresh->text(), static_cast<size_t>(measured) + 1, format, args);
            if (written < 0)
                written = 0;
            int32_t length = std::min(measured, written);
            if (length == 0) {
                release(fresh);
                fresh = nullptr;
            } else {
                fresh->length = length;
                fresh->text()[length] = 0;
            }
        }
    }
    block_t* old = block_;
    block_ = fresh;
    release(old);
}

template <class T> void basic_string_t<T>::append_format(const T* format, ...) {
    va_list args;
    va_start(args, format);
    vappend_format(format, args);
    va_end(args);
}

template <class T> void basic_string_t<T>::vappend_format(const T* format, va_list args) {
    if (!block_) {
        vformat(format, args);
        return;
    }
    if (!format)
        return;
    va_list counting;
    va_copy(counting, args);
    int measured = count_formatted(format, counting);
    va_end(counting);
    if (measured <= 0)
        return;
    int32_t old_length = block_->length;
    if (static_cast<int64_t>(old_length) + measured > INT32_MAX)
        throw std::bad_alloc();
    block_t* fresh = allocate(old_length + measured);
    std::memcpy(fresh->text(), block_->text(), static_cast<size_t>(old_length) * sizeof(T));
    int written =
        write_formatted(fresh->text() + old_length, static_cast<size_t>(measured) + 1, format, args);
    if (written < 0)
        written = 0;
    fresh->length = old_length + std::min(measured, written);
    fresh->text()[fresh->length] = 0;
    block_t* old = block_;
    block_ = fresh;
    release(old);
}

template <> const char* basic_string_t<char16_t>::to_multibyte() const {
    if (!block_)
        return "";
    return ::ToMultiByte(block_->text(), block_->length);
}

template class basic_string_t<char16_t>;
template class basic_string_t<char8_t>;
template class basic_string_t<char>;

} // namespace quillon
