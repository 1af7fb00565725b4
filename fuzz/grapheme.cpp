// Fuzzes text segmentation and the markup walk with ICU and with the built-in cluster rule.
#include "platform/win32/byteorder.h"
#include "qlib/Grapheme.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(char16_t(le_u16(data + i)));
    for (bool icu : {true, false}) {
        GRAPHEME::use_icu(icu);
        int32_t last_end = 0;
        GRAPHEME::segment(text.data(), (int32_t)text.size(), [&](const GRAPHEME::SSEGMENT& s) {
            if (s.begin != last_end || s.end <= s.begin || s.end > (int32_t)text.size())
                std::abort();
            last_end = s.end;
            (void)GRAPHEME::first_code_point(text.data() + s.begin, s.end - s.begin);
            (void)GRAPHEME::is_class(GRAPHEME::CLASS_ALPHA, text.data() + s.begin, s.end - s.begin);
            return true;
        });
        auto check = [&](const GRAPHEME::SSEGMENT& s) {
            if (s.begin < 0 || s.end < s.begin || s.end > (int32_t)text.size())
                std::abort();
            return true;
        };
        GRAPHEME::layout_segments(
            text.data(), (int32_t)text.size(), check, check, [](int ch) { return ch == '[' ? ']' : 0; },
            [&](int, const GRAPHEME::SSEGMENT& s) { return check(s); });
    }
    return 0;
}
