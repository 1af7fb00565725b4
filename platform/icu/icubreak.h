// Grapheme boundaries and character classes from ICU, and a locale-independent stand-in for the classes.
#pragma once

#include <cstdint>

namespace platform::icu {

// Receives one grapheme [begin, end); returns false to stop the walk.
typedef bool (*boundary_callback)(void* context, int32_t begin, int32_t end);

// Walks the character (grapheme cluster) boundaries of a UTF-16 range with ICU's break iterator for the
// default locale, without copying the text. Returns 0 when every grapheme was reported, 100 when the callback
// stopped the walk, and a negative value (E_FAIL) when ICU could not be set up; nothing was reported then.
int for_each_grapheme(const char16_t* text, int32_t length, boundary_callback callback, void* context);

// The character classes, in the order of ICU's u_is* predicates that answer them.
enum char_class : int {
    class_lower,
    class_upper,
    class_title,
    class_digit,
    class_alpha,
    class_alnum,
    class_xdigit,
    class_punct,
    class_graph,
    class_blank,
    class_space,
    class_cntrl,
    class_print,
    class_count
};

// ICU's predicate for the class.
bool is_class(char_class cls, int32_t code_point);

// Whether the code point has the Unicode White_Space property (ICU's u_isUWhiteSpace; U+3000 included).
bool is_white_space(int32_t code_point);

// The C library's wide-character classification in a fixed UTF-8 locale (never the process locale).
bool is_class_runtime(char_class cls, int32_t code_point);

} // namespace platform::icu
