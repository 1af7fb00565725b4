// string_cast_t: conversions between the UTF-16, UTF-8 and ANSI forms of program and standard strings.
#pragma once

#include "qlib/basic_string.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quillon {

namespace string_detail {
// Converts `length` units into `buffer` of `size` units; null buffer with size 0 measures. Returns the
// units written (0 when the conversion failed or the buffer arguments do not fit together).
template <class To, class From> int32_t convert(const From* text, int32_t length, To* buffer, int32_t size);
template <class To, class From> struct cast_names;
} // namespace string_detail

// Encodings by code unit: char16_t = UTF-16, char8_t = UTF-8, char = the thread's ANSI code page.
// Instances: <char16_t,char>, <char16_t,char8_t>, <char,char16_t>, <char8_t,char16_t>, <char8_t,char>,
// <char,char8_t>.
template <class To, class From> struct string_cast_t {
    static constexpr const char* length_message = string_detail::cast_names<To, From>::length_message;
    static constexpr const char* size_message = string_detail::cast_names<To, From>::size_message;

    // A conversion of one source text; negative lengths and sizes throw std::length_error.
    template <class R = void> struct work_t {
        const From* text; // null reads as the empty text
        int32_t length;   // source units
        int32_t operator()(To* buffer, int32_t size) const {
            if (length < 0)
                throw std::length_error(length_message);
            if (size < 0)
                throw std::length_error(size_message);
            static constexpr From kEmpty[1] = {0};
            return string_detail::convert<To, From>(text ? text : kEmpty, text ? length : 0, buffer, size);
        }
    };

    // A new program string; a failed conversion gives the null string. Measures, then converts once into
    // one block.
    static basic_string_t<To> cast(const From* text, int32_t length) {
        if (length < 0)
            throw std::length_error(length_message);
        work_t<basic_string_t<To>> work{text, text ? length : 0};
        int32_t measured = work(nullptr, 0);
        int32_t capacity = measured < 0 ? 1 : measured + 1;
        typename basic_string_t<To>::block_t* block = basic_string_t<To>::allocate(capacity);
        block->text()[0] = 0;
        int32_t written;
        try {
            written = work(block->text(), capacity);
        } catch (...) {
            basic_string_t<To>::release(block);
            throw;
        }
        if (written < 0) {
            written = 0;
            while (written < capacity && block->text()[written])
                ++written;
        }
        int32_t length_out = written < capacity ? written : capacity;
        if (length_out == 0) {
            basic_string_t<To>::release(block);
            return basic_string_t<To>();
        }
        block->length = length_out;
        block->text()[length_out] = 0;
        return basic_string_t<To>::adopt(block);
    }
    static basic_string_t<To> cast(const basic_string_t<From>& text) {
        return cast(text.c_str(), text.length());
    }
    static basic_string_t<To> cast(const std::basic_string<From>& text) {
        if (text.size() > static_cast<size_t>(INT32_MAX))
            throw std::length_error(length_message);
        return cast(text.data(), static_cast<int32_t>(text.size()));
    }
    // A byte range [begin, end).
    static basic_string_t<To> cast(const From* begin, const From* end) {
        if (!begin)
            return cast(begin, 0);
        if (end - begin > INT32_MAX)
            throw std::length_error(length_message);
        return cast(begin, static_cast<int32_t>(end - begin));
    }
    // A zero-terminated text (null = empty).
    static basic_string_t<To> cast(const From* text) {
        int32_t n = 0;
        if (text)
            while (text[n])
                ++n;
        return cast(text, n);
    }

    // A standard string: measures, converts, shrinks to what was written.
    static std::basic_string<To> to_std(const From* text, int32_t length) {
        if (length < 0)
            throw std::length_error(length_message);
        work_t<std::basic_string<To>> work{text, text ? length : 0};
        int32_t measured = work(nullptr, 0);
        if (measured < 0)
            measured = 0;
        std::basic_string<To> out(static_cast<size_t>(measured) + 2, To());
        int32_t written = work(out.data(), measured + 1);
        if (written < 0)
            written = static_cast<int32_t>(std::char_traits<To>::length(out.data()));
        out.resize(static_cast<size_t>(written));
        return out;
    }
};

// A standard wide string from a zero-terminated ANSI text (null = empty).
std::u16string wide_from_cstr(const char* text);
// A standard ANSI string from a wide text (-1 = up to the terminator; null = empty).
std::string narrow_from_wide(const char16_t* text, int32_t length = -1);
// A standard string of UTF-8 bytes from an ANSI text, as a range or zero-terminated (null = empty).
std::string utf8_from_ansi(const char* begin, const char* end);
std::string utf8_from_ansi(const char* text);

namespace string_detail {
#define QUILLON_CAST_NAMES(To, From, Name)                                                                   \
    template <> struct cast_names<To, From> {                                                                \
        static constexpr const char* length_message =                                                        \
            "string_cast_t<" Name ">::work_t<R> length limit is std::numeric_limits<int>::max().";           \
        static constexpr const char* size_message =                                                          \
            "string_cast_t<" Name ">::work_t<R> size limit is std::numeric_limits<int>::max().";             \
    }
QUILLON_CAST_NAMES(char16_t, char, "wchar_t,char");
QUILLON_CAST_NAMES(char16_t, char8_t, "wchar_t,char8_t");
QUILLON_CAST_NAMES(char, char16_t, "char,wchar_t");
QUILLON_CAST_NAMES(char8_t, char16_t, "char8_t,wchar_t");
QUILLON_CAST_NAMES(char8_t, char, "char8_t,char");
QUILLON_CAST_NAMES(char, char8_t, "char,char8_t");
#undef QUILLON_CAST_NAMES
} // namespace string_detail

} // namespace quillon

// Wide text (null = empty) to the thread's ANSI code page in a scratch buffer (valid until the next frame).
const char* NarrowFromWide(const char16_t* text);
// `length` wide units (-1 = up to the terminator; null = empty) to the thread's ANSI code page, likewise.
const char* ToMultiByte(const char16_t* text, int32_t length);
// An upper-cased copy (simple case mapping per UTF-16 unit); null or empty gives an empty string.
std::u16string StrToUpperW(const char16_t* text);
