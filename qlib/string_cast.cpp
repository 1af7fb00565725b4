// The six conversions behind string_cast_t and the small text helpers beside them.
#include "qlib/string_cast.h"
#include "qlib/TextEncoding.h"

#include <cstring>

namespace quillon::string_detail {

template <>
int32_t convert<char16_t, char>(const char* text, int32_t length, char16_t* buffer, int32_t size) {
    return TRANS_CODE::to_wide(CP_THREAD_ACP, text, length, buffer, size).count;
}
template <>
int32_t convert<char16_t, char8_t>(const char8_t* text, int32_t length, char16_t* buffer, int32_t size) {
    return TRANS_CODE::utf8_to_wide(text, length, buffer, size).count;
}
template <>
int32_t convert<char, char16_t>(const char16_t* text, int32_t length, char* buffer, int32_t size) {
    return TRANS_CODE::wide_to_multibyte(CP_THREAD_ACP, text, length, buffer, size).count;
}
template <>
int32_t convert<char8_t, char16_t>(const char16_t* text, int32_t length, char8_t* buffer, int32_t size) {
    return TRANS_CODE::wide_to_multibyte(CP_UTF8, text, length, reinterpret_cast<char*>(buffer), size).count;
}
template <> int32_t convert<char8_t, char>(const char* text, int32_t length, char8_t* buffer, int32_t size) {
    return TRANS_CODE::transcode_buffer(CP_THREAD_ACP, CP_UTF8, text, length, reinterpret_cast<char*>(buffer),
                                        size)
        .count;
}
template <> int32_t convert<char, char8_t>(const char8_t* text, int32_t length, char* buffer, int32_t size) {
    return TRANS_CODE::transcode_buffer(CP_UTF8, CP_THREAD_ACP, reinterpret_cast<const char*>(text), length,
                                        buffer, size)
        .count;
}

} // namespace quillon::string_detail

namespace quillon {
namespace {

template <class T> int32_t string_cast_measure(const T* text) {
    if (!text)
        return 0;
    size_t n = std::char_traits<T>::length(text);
    if (n > static_cast<size_t>(INT32_MAX))
        throw std::length_error("text longer than std::numeric_limits<int>::max()");
    return static_cast<int32_t>(n);
}

} // namespace

std::u16string wide_from_cstr(const char* text) {
    return string_cast_t<char16_t, char>::to_std(text, string_cast_measure(text));
}

std::string narrow_from_wide(const char16_t* text, int32_t length) {
    if (length < 0)
        length = string_cast_measure(text);
    return string_cast_t<char, char16_t>::to_std(text, length);
}

std::string utf8_from_ansi(const char* begin, const char* end) {
    int32_t length = 0;
    if (begin) {
        if (end - begin > INT32_MAX)
            throw std::length_error(string_cast_t<char8_t, char>::length_message);
        length = static_cast<int32_t>(end - begin);
    }
    std::u8string utf8 = string_cast_t<char8_t, char>::to_std(begin, length);
    return std::string(utf8.begin(), utf8.end());
}

std::string utf8_from_ansi(const char* text) {
    return utf8_from_ansi(text, text ? text + string_cast_measure(text) : nullptr);
}

} // namespace quillon

const char* NarrowFromWide(const char16_t* text) {
    return ToMultiByte(text, -1);
}

const char* ToMultiByte(const char16_t* text, int32_t length) {
    return TRANS_CODE::to_multibyte_work(CP_THREAD_ACP, text, length).text;
}

std::u16string StrToUpperW(const char16_t* text) {
    if (!text || !*text)
        return {};
    size_t n = std::char_traits<char16_t>::length(text);
    std::u16string out(n + 8, u'\0');
    std::memcpy(out.data(), text, n * sizeof(char16_t));
    CharUpperBuffW(out.data(), static_cast<DWORD>(n));
    out.resize(std::char_traits<char16_t>::length(out.c_str()));
    return out;
}
