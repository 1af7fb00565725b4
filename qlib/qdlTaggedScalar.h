// Tagged value documents: the tag byte, the text forms and the conversions of one scalar in a document's
// bytes.
#pragma once

#include "qlib/basic_string.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon::data {

// Text forms a document's values are read as (program strings).
using utf8_string_t = basic_string_t<char8_t>;  // texts as the document holds them
using ansi_string_t = basic_string_t<char>;     // the thread's ANSI code page (object keys)
using wide_string_t = basic_string_t<char16_t>; // UTF-16
// A document's string pool: its entries as views of the document's bytes.
using string_pool_t = std::vector<std::u8string_view>;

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
constexpr unsigned tag_code(uint8_t tag) {
    return tag & 0x0F;
}
constexpr unsigned tag_size_class(uint8_t tag) {
    return (tag >> 4) & 7;
}
// Bytes of the size field or number of size class s: 0, 1, 2, 4, 8, 16, 32, 64.
constexpr size_t tag_width(unsigned s) {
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
// The UTF-8 bytes of a text (type 7) or pooled text (type 11) without a copy; not valid for other types.
result_t<std::u8string_view> text_view(const uint8_t* tag, const uint8_t* limit, const string_pool_t* pool);

// Bytes a value takes in the stream (tag, size field or number, and the counted bytes of texts
// and byte strings); for containers only the start byte.
size_t value_extent(const uint8_t* tag, const uint8_t* limit);

// The default text form of a real: six significant digits, %g style.
std::string format_real(double d);

// Real to integer conversions as the processor does them: NaN and values out of range give the most
// negative value.
inline int32_t trunc_i32(double d) {
    if (!(d > -2147483649.0 && d < 2147483648.0))
        return INT32_MIN;
    return int32_t(d);
}
inline int64_t trunc_i64(double d) {
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        return INT64_MIN;
    return int64_t(d);
}

} // namespace quillon::data
