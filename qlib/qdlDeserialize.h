// Tagged value documents: the in-memory node, its typed reads, the reader and the writer.
#pragma once

#include "qlib/basic_string.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillon {
namespace LOG {
class logstream;
}
} // namespace quillon

namespace quillon::data {

// Text forms a document's values are read as (program strings).
using utf8_string_t = basic_string_t<char8_t>;  // texts as the document holds them
using ansi_string_t = basic_string_t<char>;     // the thread's ANSI code page (object keys)
using wide_string_t = basic_string_t<char16_t>; // UTF-16
using string_pool_t = std::vector<utf8_string_t>;

// Type codes of a tag byte (bits 0-3).
enum tag_type_t : uint8_t {
    tag_none = 0,
    tag_null = 1,
    tag_false = 2,
    tag_true = 3,
    tag_int = 4,
    tag_uint = 5,
    tag_real = 6,
    tag_text = 7,
    tag_array = 8,
    tag_object = 9,
    tag_binary = 10,
    tag_pooled = 11,
};

constexpr uint8_t tag_close_bit = 0x80;
inline unsigned tag_code(uint8_t tag) {
    return tag & 0x0F;
}
inline unsigned tag_size_class(uint8_t tag) {
    return (tag >> 4) & 7;
}
// Bytes of the size field or number of size class s: 0, 1, 2, 4, 8, 16, 32, 64.
inline size_t tag_width(unsigned s) {
    return s == 0 ? 0 : size_t(1) << (s - 1);
}

// A converted value and whether the conversion was valid; an invalid result may still carry a value.
template <class T> struct result_t {
    T value{};
    bool valid = false;
};

using byte_range_t = std::pair<const uint8_t*, const uint8_t*>;

// Scalar conversions over a tag address, the document's limit and its pool (null for none).
result_t<utf8_string_t> to_text(const uint8_t* tag, const uint8_t* limit, const string_pool_t* pool);
result_t<bool> as_bool(const uint8_t* tag, const uint8_t* limit, const string_pool_t* pool);
result_t<int16_t> to_int16(const uint8_t* tag, const uint8_t* limit, const string_pool_t* pool);
result_t<int32_t> to_int32(const uint8_t* tag, const uint8_t* limit, const string_pool_t* pool);
// With `raw`, texts and byte strings give the number in their size field.
result_t<uint32_t> to_uint32(const uint8_t* tag, const uint8_t* limit, const string_pool_t* pool,
                             bool raw = false);
result_t<int64_t> to_int64(const uint8_t* tag, const uint8_t* limit, const string_pool_t* pool);
result_t<uint64_t> to_uint64(const uint8_t* tag, const uint8_t* limit, const string_pool_t* pool);
result_t<float> to_float(const uint8_t* tag, const uint8_t* limit, const string_pool_t* pool);
result_t<double> to_double(const uint8_t* tag, const uint8_t* limit, const string_pool_t* pool);
result_t<byte_range_t> get_binary(const uint8_t* tag, const uint8_t* limit);

// Bytes a value takes in the stream (tag, size field or number, and the counted bytes of texts
// and byte strings); for containers only the start byte.
size_t value_extent(const uint8_t* tag, const uint8_t* limit);

// One node of a read document. Scalars point into the document buffer, which the caller keeps alive.
class tagged_value_t {
  public:
    using array_t = std::vector<tagged_value_t>;
    using object_t = std::unordered_map<ansi_string_t, tagged_value_t>;
    static constexpr uintptr_t kind_empty = 0;
    static constexpr uintptr_t kind_array = 1;
    static constexpr uintptr_t kind_object = 2;

    // A cursor over an array's elements.
    struct array_cursor_t {
        const tagged_value_t* current = nullptr;
        const tagged_value_t* end = nullptr;
    };

    tagged_value_t() = default;
    tagged_value_t(const tagged_value_t& other);
    tagged_value_t(tagged_value_t&& other) noexcept;
    tagged_value_t& operator=(const tagged_value_t& other);
    tagged_value_t& operator=(tagged_value_t&& other) noexcept;
    ~tagged_value_t();

    static tagged_value_t make_array(std::shared_ptr<const string_pool_t> pool);
    static tagged_value_t make_object(std::shared_ptr<const string_pool_t> pool);
    static tagged_value_t make_scalar(const uint8_t* tag, const uint8_t* limit,
                                      std::shared_ptr<const string_pool_t> pool);

    bool empty() const { return kind == kind_empty; }
    bool is_array() const { return kind == kind_array; }
    bool is_object() const { return kind == kind_object; }
    bool is_scalar() const { return kind > kind_object; }
    const array_t* array() const { return is_array() ? data.array : nullptr; }
    array_t* array() { return is_array() ? data.array : nullptr; }
    const object_t* object() const { return is_object() ? data.object : nullptr; }
    object_t* object() { return is_object() ? data.object : nullptr; }
    const uint8_t* tag() const { return is_scalar() ? data.tag : nullptr; }
    const uint8_t* limit() const { return is_scalar() ? reinterpret_cast<const uint8_t*>(kind) : nullptr; }

    int32_t as_int_or(int32_t def) const;
    uint32_t as_uint_or(uint32_t def) const;
    double as_double_or(double def) const;
    bool as_bool_or(bool def) const;
    result_t<int32_t> as_int() const;
    result_t<uint32_t> as_uint() const;
    static float next_as_float_or(array_cursor_t& cursor, float def);
    static int32_t next_as_int_or(array_cursor_t& cursor, int32_t def);
    int64_t as_int64() const;
    uint64_t as_uint64() const;
    double as_double() const;
    result_t<utf8_string_t> to_text() const;
    result_t<ansi_string_t> as_string() const;
    result_t<wide_string_t> as_wstring() const;
    byte_range_t get_binary() const;
    bool is_text() const;

    // The debugging rendering of the node and everything below it.
    void print(std::u16string& out) const;
    std::u16string print() const;
    void print(LOG::logstream& out) const;

    union {
        const uint8_t* tag;
        array_t* array;
        object_t* object;
    } data{nullptr};
    uintptr_t kind = kind_empty;
    std::shared_ptr<const string_pool_t> pool;

  private:
    void destroy() noexcept;
};

// Reads the document that starts at `cursor` and ends before `limit`; `cursor` moves past what was read.
// Never throws for malformed data: returns what it built, empty when nothing could be read.
tagged_value_t deserialize(const uint8_t*& cursor, const uint8_t* limit, bool lower_case_keys);

// Containers deeper than this end the reading as if the document stopped there.
constexpr size_t max_nesting = 1024;

// Writes one document. The root scope owns the state; child scopes share it.
class tagged_writer_t {
  public:
    enum container_t : uint8_t { array = tag_array, object = tag_object };

    static tagged_writer_t begin_root(container_t kind);
    tagged_writer_t begin_child(container_t kind);
    // Texts of 1 to 255 bytes go to the document's string pool from now on.
    void attach_pool();

    void write_null();
    void write_bool(bool b);
    void write_int(int32_t v);
    void write_int(int64_t v);
    void write_uint(uint32_t v);
    void write_uint(uint64_t v);
    void write_float(float f);
    void write_double(double d);
    // A text in the thread's ANSI code page; `length` -1 means up to the terminator.
    void put_string(const char* text, int length = -1);
    // A text already in UTF-8.
    void put_utf8(const char* text, size_t length);
    void put_binary(const uint8_t* first, const uint8_t* last);
    void end();
    void finish(std::vector<uint8_t>& out);
    void finish_append(std::vector<uint8_t>& out);

    tagged_writer_t(tagged_writer_t&& other) noexcept;
    tagged_writer_t& operator=(tagged_writer_t&&) = delete;
    tagged_writer_t(const tagged_writer_t&) = delete;
    ~tagged_writer_t();

    struct pool_t {
        std::unordered_map<std::string, uint32_t> index;
        std::vector<uint8_t> buffer;
    };
    struct state_t {
        std::unique_ptr<pool_t> pool;
        std::vector<uint8_t> body;
        bool pending_close = false;
    };

  private:
    tagged_writer_t(std::unique_ptr<state_t> owned, state_t* shared);
    void put_tag(unsigned type, unsigned size_class);
    void put_bytes(const void* bytes, size_t n);
    void put_number(uint64_t v, unsigned size_class);
    void put_inline(unsigned type, const uint8_t* bytes, size_t n);
    void take_document(std::vector<uint8_t>& out, bool append);

    std::unique_ptr<state_t> owned_;
    state_t* state_;
    bool open_ = false;
};

} // namespace quillon::data
