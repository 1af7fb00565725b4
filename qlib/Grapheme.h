// Splits UTF-16 text into grapheme clusters and into the text, line-break and tag pieces of the inline
// markup.
#pragma once

#include "platform/windows.h"

#include <cstdint>
#include <functional>

namespace GRAPHEME {

// A half-open range of UTF-16 code units from the start of the text handed in.
struct SSEGMENT {
    int32_t begin;
    int32_t end;
};

// The look-ahead window of the markup stage; its first two fields are laid out as an SSEGMENT.
struct SGRAPHEMEEX {
    int32_t begin;
    int32_t end;
    int32_t prev_begin; // begin of the grapheme before the current one (0 while there is none)
    int32_t next_end;   // end of the grapheme after it (the text length when there is none)
};

// Returns true to go on, false to stop.
using segment_callback = std::function<bool(const SSEGMENT&)>;
// Gets the tag's closing character and its content.
using tag_callback = std::function<bool(int closer, const SSEGMENT& content)>;
// Returns the closing character of the tag that a code unit opens, or 0.
using tag_selector = std::function<int(int ch)>;

// Result of a walk that a callback stopped.
constexpr int SEGMENT_STOPPED = 100;
// Result of layout_segments when the text ended inside an open tag.
constexpr int SEGMENT_OPEN_TAG = 1;

// Calls the callback once per grapheme, in order. length -1: up to the NUL. Returns 0, SEGMENT_STOPPED or
// E_INVALIDARG for a null text. Never reads beyond length.
int segment(const WCHAR* text, int32_t length, const segment_callback& callback);

// Sorts the graphemes of text into plain text, line breaks (LF, CR, CR LF) and tags opened by the characters
// that the selector names; a doubled opener stands for itself. Returns 0, SEGMENT_STOPPED, SEGMENT_OPEN_TAG
// (after on_tag was called for the open tag) or E_INVALIDARG.
int layout_segments(const WCHAR* text, int32_t length, const segment_callback& on_text,
                    const segment_callback& on_newline, const tag_selector& selector,
                    const tag_callback& on_tag);

struct code_point_t {
    uint32_t code_point;
    HRESULT status; // 0 single unit or surrogate pair, 100 longer cluster, E_FAIL empty or mark first
};

// The first code point of a grapheme given as a text range.
code_point_t first_code_point(const WCHAR* text, int32_t length);

// True for the combining marks that the built-in cluster rule joins to the character before them.
bool is_combining_mark(uint32_t code_point);

enum char_class : int {
    CLASS_LOWER,
    CLASS_UPPER,
    CLASS_TITLE,
    CLASS_DIGIT,
    CLASS_ALPHA,
    CLASS_ALNUM,
    CLASS_XDIGIT,
    CLASS_PUNCT,
    CLASS_GRAPH,
    CLASS_BLANK,
    CLASS_SPACE,
    CLASS_CNTRL,
    CLASS_PRINT,
    CLASS_COUNT
};

// The thirteen ICU class predicates in the order of char_class.
struct char_class_table {
    bool (*is[CLASS_COUNT])(int32_t code_point);
};

// The character-class table, or null while ICU is not in use.
const char_class_table* char_classes();

// Whether the grapheme text[0, length) is in the class: ICU decides when in use, otherwise the runtime's
// classification below U+FFFF, and every class holds code points from U+FFFF up.
bool is_class(char_class cls, const WCHAR* text, int32_t length);

// Marker handle of the ICU library; null while ICU is not in use.
HMODULE icu_module();

// Chooses between ICU and the built-in cluster rule (ICU by default). For tests and diagnostics.
void use_icu(bool enabled);
bool icu_in_use();

} // namespace GRAPHEME
