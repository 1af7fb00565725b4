#include "qlib/qdlText.h"

#include <cstdint>

// Until the code-page layer is wired in, the ANSI code page is taken as UTF-8.
namespace quillon::data {

std::string ansi_from_utf8(const char8_t* text, size_t length) {
    return std::string(reinterpret_cast<const char*>(text), length);
}

std::u8string utf8_from_ansi(const char* text, size_t length) {
    return std::u8string(reinterpret_cast<const char8_t*>(text), length);
}

std::u16string wide_from_utf8(const char8_t* text, size_t length) {
    std::u16string out;
    size_t i = 0;
    while (i < length) {
        unsigned c = text[i];
        unsigned need = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
        if (need == 9) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        uint32_t cp = need == 0 ? c : c & (0x3F >> need);
        bool ok = true;
        for (unsigned k = 1; k <= need; ++k) {
            if (i + k >= length || (text[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (text[i + k] & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        i += need + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

std::u16string wide_from_ansi(const char* text, size_t length) {
    return wide_from_utf8(reinterpret_cast<const char8_t*>(text), length);
}

std::string ansi_from_wide(const char16_t* text, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

void lower_ansi_in_place(std::string& text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
}

} // namespace quillon::data
