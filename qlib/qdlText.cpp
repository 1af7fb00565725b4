#include "qlib/qdlText.h"

#include "platform/win32/wstring.h"

// Until the code-page layer is wired in, the ANSI code page is taken as UTF-8.
namespace quillon::data {

std::string ansi_from_utf8(const char8_t* text, size_t length) {
    return std::string(reinterpret_cast<const char*>(text), length);
}

std::u8string utf8_from_ansi(const char* text, size_t length) {
    return std::u8string(reinterpret_cast<const char8_t*>(text), length);
}

std::u16string wide_from_utf8(const char8_t* text, size_t length) {
    return Utf8ToUtf16(reinterpret_cast<const char*>(text), length);
}

std::u16string wide_from_ansi(const char* text, size_t length) {
    return Utf8ToUtf16(text, length);
}

std::string ansi_from_wide(const char16_t* text, size_t length) {
    return Utf16ToUtf8(text, length);
}

void lower_ansi_in_place(std::string& text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
}

} // namespace quillon::data
