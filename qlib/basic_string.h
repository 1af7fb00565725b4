// quillon::basic_string_t: the program's immutable, reference-counted string (UTF-16, UTF-8 and ANSI forms).
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace quillon {

// The shared block of a program string: three header words, then `length` units and a zero unit.
template <class T> struct string_block_t {
    std::atomic<int32_t> refcount;
    int32_t length;             // units of text without the terminator; > 0 in a string
    std::atomic<uint32_t> hash; // 0 = not computed yet; a computed hash is never 0
    T* text() { return reinterpret_cast<T*>(this + 1); }
    const T* text() const { return reinterpret_cast<const T*>(this + 1); }
};
static_assert(sizeof(string_block_t<char16_t>) == 12, "string block header is three 32-bit words");

// An immutable text shared by reference count. Null (no block) is the empty text; no block of length 0 is
// ever kept. Forms: char16_t (UTF-16), char8_t (UTF-8) and char (the thread's ANSI code page).
// Copies share the block; every changing operation builds a new block. One string object must not be
// changed by one thread while another reads that same object; distinct copies may live on any threads.
template <class T> class basic_string_t {
  public:
    typedef T value_type;
    typedef string_block_t<T> block_t;

    basic_string_t() noexcept : block_(nullptr) {}
    // From a zero-terminated text; null or empty gives the null string.
    basic_string_t(const T* text) : block_(create(text, -1)) {}
    // From `count` units (a zero unit among them is copied too); -1 measures to the terminator, 0 gives null.
    basic_string_t(const T* text, int32_t count) : block_(text ? create(text, count) : nullptr) {}
    basic_string_t(const basic_string_t& other) noexcept : block_(other.block_) { add_ref(block_); }
    basic_string_t(basic_string_t&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    ~basic_string_t() { release(block_); }

    basic_string_t& operator=(const basic_string_t& other) noexcept {
        block_t* old = block_;
        add_ref(other.block_);
        block_ = other.block_;
        release(old);
        return *this;
    }
    basic_string_t& operator=(basic_string_t&& other) noexcept {
        if (this != &other) {
            block_t* old = block_;
            block_ = other.block_;
            other.block_ = nullptr;
            release(old);
        }
        return *this;
    }
    basic_string_t& operator=(const T* text) {
        block_t* fresh = create(text, -1);
        block_t* old = block_;
        block_ = fresh;
        release(old);
        return *this;
    }

    // Takes over a block with count 1 (from allocate or create); null gives the null string.
    static basic_string_t adopt(block_t* block) noexcept {
        basic_string_t s;
        s.block_ = block;
        return s;
    }

    // A new block holding `count` units of `text` (null text = empty, -1 = measure); null when empty.
    static block_t* create(const T* text, int32_t count);
    // A new block of two texts one after the other, with the rules of create for each.
    static block_t* create_concat(const T* first, int32_t first_count, const T* second, int32_t second_count);
    // A new block with count 1, `length`, hash 0 and uninitialised text (terminator written); null for 0.
    static block_t* allocate(int32_t length);
    // Releases one reference of a block; the last one frees it. Null is ignored.
    static void release(block_t* block) noexcept;
    static void add_ref(block_t* block) noexcept {
        if (block)
            block->refcount.fetch_add(1, std::memory_order_relaxed);
    }

    const T* c_str() const noexcept { return block_ ? block_->text() : empty_text(); }
    bool empty() const noexcept { return block_ == nullptr; }
    int32_t length() const noexcept { return block_ ? block_->length : 0; }
    int32_t size() const noexcept { return length(); }
    block_t* block() const noexcept { return block_; }

    // Sampled FNV-1 (about ten units whatever the length), cached in the block.
    uint32_t hash() const noexcept;

    // Replaces the string by an upper-cased private copy: UTF-16 per unit (simple case mapping); 8-bit forms
    // upper-case ASCII letters only and leave both bytes of a double-byte character alone.
    void make_upper();
    // An upper-cased copy (make_upper on a copy).
    basic_string_t to_upper() const {
        basic_string_t copy(*this);
        copy.make_upper();
        return copy;
    }

    // printf-style formatting with the Microsoft rules of the platform formatter.
    void format(const T* format, ...);
    void vformat(const T* format, va_list args);
    // Appends formatted text; a format that produces nothing leaves the string (and its block) unchanged.
    void append_format(const T* format, ...);
    void vappend_format(const T* format, va_list args);

    // UTF-16 form only: the text in the thread's ANSI code page in a scratch buffer of the text encoding
    // layer (valid until the next frame); never null.
    const char* to_multibyte() const;

    static const T* empty_text() noexcept {
        static constexpr T kEmpty[1] = {0};
        return kEmpty;
    }

  private:
    block_t* block_;
};

// Equality of the zero-terminated texts (comparison stops at the first zero unit); null equals empty.
template <class T> bool operator==(const basic_string_t<T>& a, const basic_string_t<T>& b) noexcept {
    if (a.block() == b.block())
        return true;
    const T* p = a.c_str();
    const T* q = b.c_str();
    typedef std::make_unsigned_t<T> U;
    for (;; ++p, ++q) {
        if (static_cast<U>(*p) != static_cast<U>(*q))
            return false;
        if (*p == 0)
            return true;
    }
}
template <class T> bool operator!=(const basic_string_t<T>& a, const basic_string_t<T>& b) noexcept {
    return !(a == b);
}

// Concatenation; when one side is empty the result shares the other side's block.
template <class T> basic_string_t<T> operator+(const basic_string_t<T>& a, const basic_string_t<T>& b) {
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return basic_string_t<T>::adopt(
        basic_string_t<T>::create_concat(a.c_str(), a.length(), b.c_str(), b.length()));
}

template <> const char* basic_string_t<char16_t>::to_multibyte() const;

extern template class basic_string_t<char16_t>;
extern template class basic_string_t<char8_t>;
extern template class basic_string_t<char>;

typedef basic_string_t<char16_t> wstring_t;
typedef basic_string_t<char8_t> u8string_t;
typedef basic_string_t<char> astring_t;

} // namespace quillon

template <class T> struct std::hash<quillon::basic_string_t<T>> {
    size_t operator()(const quillon::basic_string_t<T>& s) const noexcept { return s.hash(); }
};
