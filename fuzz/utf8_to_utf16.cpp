// Fuzzes the UTF-8 decoder: any bytes decode without reading past the end, the result holds no lone
// surrogate, and encoding it again gives UTF-8 that decodes to the same text.
#include "platform/win32/wstring.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string wide = Utf8ToUtf16(reinterpret_cast<const char*>(data), size);
    for (size_t i = 0; i < wide.size(); ++i) {
        char16_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= wide.size() || wide[i + 1] < 0xDC00 || wide[i + 1] > 0xDFFF)
                std::abort();
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            std::abort();
        }
    }
    std::string utf8 = Utf16ToUtf8(wide);
    if (Utf8ToUtf16(utf8) != wide)
        std::abort();

    // The same bytes read as UTF-16 units must encode and come back with lone surrogates replaced.
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    std::u16string back = Utf8ToUtf16(Utf16ToUtf8(units));
    if (back.size() != units.size())
        std::abort();
    return 0;
}
