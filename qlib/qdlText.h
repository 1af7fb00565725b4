// Text conversions the data readers and writers use (UTF-8, the thread's ANSI code page, UTF-16).
#pragma once

#include <cstddef>
#include <string>

namespace quillon::data {

std::string ansi_from_utf8(const char8_t* text, size_t length);
std::u8string utf8_from_ansi(const char* text, size_t length);
std::u16string wide_from_utf8(const char8_t* text, size_t length);
std::u16string wide_from_ansi(const char* text, size_t length);
std::string ansi_from_wide(const char16_t* text, size_t length);
// Lower-cases 8-bit text of the thread's ANSI code page in place (double-byte characters kept whole).
void lower_ansi_in_place(std::string& text);

inline std::u16string wide_from_ascii(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

} // namespace quillon::data
