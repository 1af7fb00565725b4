#include "battle/interface/hud/hud_text.h"

#include "platform/icu/icubreak.h"

namespace quillon::Interface {

namespace {

bool white(char16_t c) {
    return platform::icu::is_white_space(c);
}

bool line_end(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029';
}

} // namespace

std::u16string trim_white(std::u16string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && white(text[begin]))
        ++begin;
    while (end > begin && white(text[end - 1]))
        --end;
    return std::u16string(text.substr(begin, end - begin));
}

std::u16string first_alternative(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        // A match starts at a run of white space (possibly empty) that ends exactly at a "/" followed by one
        // character or more on the same line, and runs to the end of that line.
        size_t slash = i;
        while (slash < text.size() && white(text[slash]))
            ++slash;
        if (slash < text.size() && text[slash] == u'/' && slash + 1 < text.size() &&
            !line_end(text[slash + 1])) {
            size_t end = slash + 1;
            while (end < text.size() && !line_end(text[end]))
                ++end;
            i = end;
            continue;
        }
        // No match starts inside this run of white space either: every start in it reaches the same slash.
        const size_t stop = slash > i ? slash : i + 1;
        out.append(text.substr(i, stop - i));
        i = stop;
    }
    return out;
}

} // namespace quillon::Interface
