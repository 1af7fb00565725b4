// Tagged value documents: the writer. One growing byte buffer per document; the scopes of open containers
// share it, so nothing is patched afterwards.
#pragma once

#include "platform/win32/byteorder.h"
#include "qlib/qdlTaggedScalar.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillon::data {

// A finished document: the block the writer wrote it into, handed over whole (malloc'd, freed here).
class tagged_bytes_t {
  public:
    tagged_bytes_t() = default;
    tagged_bytes_t(tagged_bytes_t&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    tagged_bytes_t& operator=(tagged_bytes_t&& other) noexcept {
        if (this != &other) {
            std::free(data_);
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    tagged_bytes_t(const tagged_bytes_t&) = delete;
    tagged_bytes_t& operator=(const tagged_bytes_t&) = delete;
    ~tagged_bytes_t() { std::free(data_); }

    using value_type = uint8_t;
    using const_iterator = const uint8_t*;
    using iterator = const_iterator;

    // A block of its own holding a copy of `size` bytes (bytes read from elsewhere).
    static tagged_bytes_t copy_of(const uint8_t* first, size_t size);

    const uint8_t* data() const noexcept { return data_; }
    size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const uint8_t* begin() const noexcept { return data_; }
    const uint8_t* end() const noexcept { return data_ + size_; }
    void clear() noexcept { *this = tagged_bytes_t(); }
    std::vector<uint8_t> to_vector() const { return std::vector<uint8_t>(begin(), end()); }

    friend bool operator==(const tagged_bytes_t& a, const tagged_bytes_t& b) noexcept {
        return same_bytes(a.data_, a.size_, b.data_, b.size_);
    }
    friend bool operator==(const tagged_bytes_t& a, const std::vector<uint8_t>& b) noexcept {
        return same_bytes(a.data_, a.size_, b.data(), b.size());
    }

  private:
    friend class tagged_writer_t;
    tagged_bytes_t(uint8_t* data, size_t size) noexcept : data_(data), size_(size) {}
    static bool same_bytes(const uint8_t* a, size_t an, const uint8_t* b, size_t bn) noexcept {
        return an == bn && (an == 0 || std::memcmp(a, b, an) == 0);
    }

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// Writes one document. The root scope owns the state; child scopes share it.
class tagged_writer_t {
  public:
    enum container_t : uint8_t { array = tag_array, object = tag_object };

    // Documents are limited to 2^31 - 1 bytes.
    static constexpr size_t max_document = 0x7FFFFFFF;

    struct pool_hash_t {
        using is_transparent = void;
        size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>()(text);
        }
    };
    struct pool_t {
        std::unordered_map<std::string, uint32_t, pool_hash_t, std::equal_to<>> index;
        std::vector<uint8_t> buffer;
    };
    // The value stream: a buffer grown in place where the allocator can, as documents can be large.
    struct body_t {
        uint8_t* data = nullptr;
        uint8_t* cursor = nullptr; // where the next byte goes
        uint8_t* end = nullptr;    // the end of the buffer
        body_t() = default;
        body_t(const body_t&) = delete;
        ~body_t();
    };
    struct state_t {
        std::unique_ptr<pool_t> pool;
        body_t body;
        bool pending_close = false; // the last byte is a close that the next tag merges into
    };

    static tagged_writer_t begin_root(container_t kind);
    tagged_writer_t begin_child(container_t kind) {
        put_tag(*state_, kind, 0);
        return tagged_writer_t(nullptr, state_);
    }
    // Texts of 1 to 255 bytes go to the document's string pool from now on.
    void attach_pool();

    void write_null() { put_tag(*state_, tag_null, 0); }
    void write_bool(bool b) { put_tag(*state_, b ? tag_true : tag_false, 0); }
    void write_int(int32_t v) {
        // Smallest class by branches on the magnitude: a field's values mostly keep their class from one
        // record to the next, and a predicted branch lets the next write start before this one's size is
        // known (a class computed without branches makes every write wait for the one before).
        uint32_t m = uint32_t(v ^ (v >> 31));
        uint64_t bits = uint64_t(int64_t(v));
        if (m >= 0x8000)
            put_tag_number(*state_, tag_int, 3, bits);
        else if (m >= 0x80)
            put_tag_number(*state_, tag_int, 2, bits);
        else if (v != 0)
            put_tag_number(*state_, tag_int, 1, bits);
        else
            put_tag(*state_, tag_int, 0);
    }
    void write_int(int64_t v) {
        if (v >= INT32_MIN && v <= INT32_MAX)
            write_int(int32_t(v));
        else
            put_tag_number(*state_, tag_int, 4, uint64_t(v));
    }
    void write_uint(uint32_t v) { put_tag_unsigned(*state_, tag_uint, v); }
    void write_uint(uint64_t v) {
        if ((v >> 32) == 0)
            write_uint(uint32_t(v));
        else
            put_tag_number(*state_, tag_uint, 4, v);
    }
    // Integral reals are written as integers; others as the narrowest real that holds them exactly.
    void write_float(float f) {
        int32_t i = trunc_i32(f);
        if (f == float(i))
            write_int(i);
        else
            put_single(*state_, f);
    }
    void write_double(double d) {
        int64_t i = trunc_i64(d);
        if (d == double(i))
            write_int(i);
        else if (!std::isfinite(d) || (std::fabs(d) <= double(FLT_MAX) && double(float(d)) == d))
            put_single(*state_, float(d));
        else
            put_tag_number(*state_, tag_real, 4, le_u64_bits(d));
    }
    // A text in the thread's ANSI code page; `length` -1 means up to the terminator.
    void put_string(const char* text, int length = -1) { put_ansi(*state_, text, length); }
    // A text already in UTF-8.
    void put_utf8(const char* text, size_t length) { put_utf8(*state_, text, length); }
    void put_binary(const uint8_t* first, const uint8_t* last) {
        put_inline(*state_, tag_binary, first, first && last > first ? size_t(last - first) : 0);
    }
    void end() {
        if (!open_)
            return;
        open_ = false;
        state_t& s = *state_;
        // A word store (room made for it) rather than a byte store, which the compiler would have to
        // assume changes the state too.
        store_le_u64(room(s, 8), tag_close_bit);
        s.body.cursor += 1;
        s.pending_close = true;
    }
    // Closes the root and hands the document over in the writer's own block, without copying the body.
    tagged_bytes_t finish();
    // Closes the root and copies the document into `out` (replacing it, or after what it holds).
    void finish(std::vector<uint8_t>& out);
    void finish_append(std::vector<uint8_t>& out);

    tagged_writer_t(tagged_writer_t&& other) noexcept
        : owned_(std::move(other.owned_)), state_(other.state_), open_(other.open_) {
        other.open_ = false;
    }
    tagged_writer_t& operator=(tagged_writer_t&&) = delete;
    tagged_writer_t(const tagged_writer_t&) = delete;
    ~tagged_writer_t() {
        try {
            end();
        } catch (...) {
        }
    }

  private:
    tagged_writer_t(std::unique_ptr<state_t> owned, state_t* shared)
        : owned_(std::move(owned)), state_(shared), open_(true) {}

    // The writing steps work on the shared state only, so that scopes stay in registers.
    // Room for n more bytes at the end of the body.
    static uint8_t* room(state_t& s, size_t n) {
        // Compared as addresses (the cursor plus n cannot wrap): one add and a compare, where the room left
        // would take a copy and a subtraction.
        if (reinterpret_cast<uintptr_t>(s.body.cursor) + n > reinterpret_cast<uintptr_t>(s.body.end))
            grow(s, n);
        return s.body.cursor;
    }
    static void grow(state_t& s, size_t n);
    // The tag, merged into a close byte written just before it, then the low width(s) bytes of v. The
    // tag and up to seven bytes go out as one 8-byte store into the room made for them.
    static void put_tag_number(state_t& s, unsigned type, unsigned size_class, uint64_t v) {
        uint8_t* p = room(s, 9);
        uint64_t tag = (size_class << 4) | type;
        if (s.pending_close) {
            --p;
            tag |= tag_close_bit;
            s.pending_close = false;
        }
        size_t w = (size_t(1) << size_class) >> 1;
        store_le_u64(p, tag | (v << 8));
        if (w == 8)
            store_le_u64(p + 1, v);
        s.body.cursor = p + 1 + w;
    }
    // A little-endian 8-byte store that is not a character access, so that the compiler may keep the
    // state's cursor in a register across writes.
    typedef uint64_t unaligned_u64_t __attribute__((aligned(1)));
    typedef uint16_t unaligned_u16_t __attribute__((aligned(1)));
    static void store_le_u64(uint8_t* p, uint64_t v) {
        if constexpr (std::endian::native == std::endian::big)
            v = __builtin_bswap64(v);
        *reinterpret_cast<unaligned_u64_t*>(p) = v;
    }
    static void store_le_u16(uint8_t* p, uint16_t v) {
        if constexpr (std::endian::native == std::endian::big)
            v = __builtin_bswap16(v);
        *reinterpret_cast<unaligned_u16_t*>(p) = v;
    }
    static void put_tag(state_t& s, unsigned type, unsigned size_class) {
        put_tag_number(s, type, size_class, 0);
    }
    static void put_single(state_t& s, float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        put_tag_number(s, tag_real, 3, bits);
    }
    static uint64_t le_u64_bits(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        return bits;
    }
    // The tag and v in the smallest unsigned class, chosen by branches as in write_int.
    static void put_tag_unsigned(state_t& s, unsigned type, uint32_t v) {
        if (v > 0xFFFF)
            put_tag_number(s, type, 3, v);
        else if (v > 0xFF)
            put_tag_number(s, type, 2, v);
        else if (v != 0)
            put_tag_number(s, type, 1, v);
        else
            put_tag(s, type, 0);
    }
    static void put_inline(state_t& s, unsigned type, const uint8_t* bytes, size_t n) {
        if (n > 0xFFFFFFFFu)
            too_long();
        put_tag_unsigned(s, type, uint32_t(n));
        if (n) {
            std::memcpy(room(s, n), bytes, n);
            s.body.cursor += n;
        }
    }
    static void put_ansi(state_t& s, const char* text, int length) {
        size_t n = 0;
        if (text)
            n = length < 0 ? std::strlen(text) : size_t(length);
        // ASCII reads the same in every ANSI code page and in UTF-8. A short inline text is copied and
        // checked in one pass; it counts as written only when it was ASCII.
        const uint8_t* src = reinterpret_cast<const uint8_t*>(text);
        if (s.pool || n >= 0x100)
            return put_long_ansi(s, text, n);
        uint8_t* p = room(s, n + 2 + 8);
        // The merge is a branch, as in put_tag_number: stepping back by the flag's value would make every
        // later write's place wait for the flag to come back from memory.
        unsigned merge_bit = 0;
        if (s.pending_close) {
            --p;
            merge_bit = tag_close_bit;
            s.pending_close = false;
        }
        // Whole words, the last overlapping the one before; texts shorter than a word in two halves or
        // bytes. The room made has a word to spare past the text.
        uint64_t high;
        if (n >= 8) {
            high = 0;
            for (size_t i = 0; i + 8 < n; i += 8) {
                uint64_t word = le_u64(src + i);
                high |= word;
                store_le_u64(p + 2 + i, word);
            }
            uint64_t last = le_u64(src + n - 8);
            high |= last;
            store_le_u64(p + 2 + n - 8, last);
        } else if (n >= 4) {
            uint32_t a = le_u32(src), b = le_u32(src + n - 4);
            high = a | b;
            store_le_u64(p + 2, a | (uint64_t(b) << (8 * (n - 4))));
        } else {
            uint64_t word = 0;
            for (size_t i = 0; i < n; ++i)
                word |= uint64_t(src[i]) << (8 * i);
            high = word;
            store_le_u64(p + 2, word);
        }
        if (high & 0x8080808080808080u) {
            s.pending_close = merge_bit != 0; // the conversion's write merges the close itself
            return put_long_ansi(s, text, n);
        }
        store_le_u16(p, uint16_t(merge_bit | (n ? 0x10 : 0) | tag_text | (n << 8)));
        s.body.cursor = p + (n ? 2 + n : 1);
    }
    // Pooled, long or not ASCII: converted to UTF-8 where needed.
    static void put_long_ansi(state_t& s, const char* text, size_t n);
    static void put_utf8(state_t& s, const char* text, size_t length) {
        if (s.pool && length > 0 && length <= 255)
            put_pooled(s, text, length);
        else
            put_inline(s, tag_text, reinterpret_cast<const uint8_t*>(text), length);
    }
    static void put_pooled(state_t& s, const char* text, size_t n);
    [[noreturn]] static void too_long();
    void take_document(std::vector<uint8_t>& out, bool append);

    std::unique_ptr<state_t> owned_;
    state_t* state_;
    bool open_ = false;
};

} // namespace quillon::data
