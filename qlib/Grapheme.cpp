// Grapheme clusters (ICU or the built-in rule) and the markup walk over them.
#include "qlib/Grapheme.h"

#include "platform/icu/icubreak.h"

#include <atomic>

namespace GRAPHEME {

namespace {

std::atomic<bool> g_use_icu{true};

inline bool is_high(uint32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool is_low(uint32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Reads the code point at position i (a lone surrogate is a code point of its own); sets its unit count.
inline uint32_t code_point_at(const WCHAR* text, int32_t i, int32_t length, int32_t* units) {
    uint32_t u = text[i];
    if (is_high(u) && i + 1 < length && is_low(text[i + 1])) {
        *units = 2;
        return 0x10000 + ((u - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
    }
    *units = 1;
    return u;
}

int32_t text_length(const WCHAR* text) {
    int32_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// A cluster is one code point followed by every combining mark of the list. Stops at length: a cluster that
// would run past it is cut there, as it would be reported anyway.
int segment_builtin(const WCHAR* text, int32_t length, const segment_callback& callback) {
    int32_t pos = 0;
    while (pos < length) {
        int32_t units = 0;
        code_point_at(text, pos, length, &units);
        int32_t end = pos + units;
        while (end < length) {
            int32_t mark_units = 0;
            uint32_t cp = code_point_at(text, end, length, &mark_units);
            if (!is_combining_mark(cp))
                break;
            end += mark_units;
        }
        if (!callback(SSEGMENT{pos, end}))
            return SEGMENT_STOPPED;
        pos = end;
    }
    return 0;
}

struct icu_walk {
    const segment_callback* callback;
};

bool icu_boundary(void* context, int32_t begin, int32_t end) {
    return (*static_cast<icu_walk*>(context)->callback)(SSEGMENT{begin, end});
}

bool icu_lower(int32_t c) {
    return platform::icu::is_class(platform::icu::class_lower, c);
}
bool icu_upper(int32_t c) {
    return platform::icu::is_class(platform::icu::class_upper, c);
}
bool icu_title(int32_t c) {
    return platform::icu::is_class(platform::icu::class_title, c);
}
bool icu_digit(int32_t c) {
    return platform::icu::is_class(platform::icu::class_digit, c);
}
bool icu_alpha(int32_t c) {
    return platform::icu::is_class(platform::icu::class_alpha, c);
}
bool icu_alnum(int32_t c) {
    return platform::icu::is_class(platform::icu::class_alnum, c);
}
bool icu_xdigit(int32_t c) {
    return platform::icu::is_class(platform::icu::class_xdigit, c);
}
bool icu_punct(int32_t c) {
    return platform::icu::is_class(platform::icu::class_punct, c);
}
bool icu_graph(int32_t c) {
    return platform::icu::is_class(platform::icu::class_graph, c);
}
bool icu_blank(int32_t c) {
    return platform::icu::is_class(platform::icu::class_blank, c);
}
bool icu_space(int32_t c) {
    return platform::icu::is_class(platform::icu::class_space, c);
}
bool icu_cntrl(int32_t c) {
    return platform::icu::is_class(platform::icu::class_cntrl, c);
}
bool icu_print(int32_t c) {
    return platform::icu::is_class(platform::icu::class_print, c);
}

const char_class_table k_icu_classes = {{icu_lower, icu_upper, icu_title, icu_digit, icu_alpha, icu_alnum,
                                         icu_xdigit, icu_punct, icu_graph, icu_blank, icu_space, icu_cntrl,
                                         icu_print}};

// ICU is linked into the program; the handle only says whether it is in use.
HINSTANCE__ g_icu_marker{};

} // namespace

bool is_combining_mark(uint32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0x180B && c <= 0x180D) ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || c == 0x3099 || c == 0x309A;
}

void use_icu(bool enabled) {
    g_use_icu.store(enabled, std::memory_order_relaxed);
}
bool icu_in_use() {
    return g_use_icu.load(std::memory_order_relaxed);
}

HMODULE icu_module() {
    return icu_in_use() ? &g_icu_marker : nullptr;
}

const char_class_table* char_classes() {
    return icu_in_use() ? &k_icu_classes : nullptr;
}

int segment(const WCHAR* text, int32_t length, const segment_callback& callback) {
    if (!text)
        return E_INVALIDARG;
    if (length < 0)
        length = text_length(text);
    if (length == 0)
        return 0;
    if (icu_in_use()) {
        icu_walk walk{&callback};
        int r = platform::icu::for_each_grapheme(text, length, icu_boundary, &walk);
        if (r == 0 || r == SEGMENT_STOPPED)
            return r;
        // ICU could not be set up for this call: nothing was reported, the own rule takes the whole text.
    }
    return segment_builtin(text, length, callback);
}

int layout_segments(const WCHAR* text, int32_t length, const segment_callback& on_text_in,
                    const segment_callback& on_newline_in, const tag_selector& selector,
                    const tag_callback& on_tag_in) {
    if (!text)
        return E_INVALIDARG;
    if (length < 0)
        length = text_length(text);
    if (length == 0)
        return 0;

    auto on_text = [&](const SSEGMENT& s) { return on_text_in ? on_text_in(s) : true; };
    auto on_newline = [&](const SSEGMENT& s) { return on_newline_in ? on_newline_in(s) : true; };
    auto on_tag = [&](int closer, const SSEGMENT& s) { return on_tag_in ? on_tag_in(closer, s) : true; };

    bool skip = false;
    bool literal = false;
    int tag_closer = 0; // 0: no tag open
    int32_t tag_start = 0;

    // Whether the grapheme after the current one is the single code unit ch.
    auto next_is = [&](const SGRAPHEMEEX& g, WCHAR ch) {
        return g.next_end - g.end == 1 && g.end < length && text[g.end] == ch;
    };

    auto handle = [&](const SGRAPHEMEEX& g) -> bool {
        if (g.begin == g.end)
            return true;
        if (skip) {
            skip = false;
            return true;
        }
        if (literal) {
            literal = false;
            return on_text(SSEGMENT{g.begin, g.end});
        }
        if (g.end - g.begin == 1) {
            WCHAR ch = text[g.begin];
            if (ch == 0)
                return true;
            if (tag_closer) {
                if (ch == tag_closer && !next_is(g, ch)) {
                    int closer = tag_closer;
                    tag_closer = 0;
                    return on_tag(closer, SSEGMENT{tag_start, g.begin});
                }
                return true; // tag content
            }
            if (ch == u'\n')
                return on_newline(SSEGMENT{g.begin, g.end});
            if (ch == u'\r') {
                if (next_is(g, u'\n')) {
                    skip = true;
                    return on_newline(SSEGMENT{g.begin, g.next_end});
                }
                return on_newline(SSEGMENT{g.begin, g.end});
            }
            if (selector) {
                int closer = selector(ch);
                if (closer != 0) {
                    if (next_is(g, ch))
                        literal = true;
                    else {
                        tag_closer = closer;
                        tag_start = g.end;
                    }
                    return true;
                }
            }
            return on_text(SSEGMENT{g.begin, g.end});
        }
        if (g.end - g.begin == 2 && text[g.begin] == u'\r' && text[g.begin + 1] == u'\n')
            return on_newline(SSEGMENT{g.begin, g.end});
        return on_text(SSEGMENT{g.begin, g.end});
    };

    bool have_previous = false;
    SSEGMENT previous{0, 0};
    int32_t before_previous_begin = 0;
    bool stopped = false;
    int r = segment(text, length, [&](const SSEGMENT& s) {
        if (have_previous) {
            SGRAPHEMEEX g{previous.begin, previous.end, before_previous_begin, s.end};
            before_previous_begin = previous.begin;
            if (!handle(g)) {
                stopped = true;
                return false;
            }
        }
        previous = s;
        have_previous = true;
        return true;
    });
    if (stopped || r == SEGMENT_STOPPED)
        return SEGMENT_STOPPED;
    if (r < 0)
        return r;
    if (have_previous && previous.begin < length) {
        SGRAPHEMEEX g{previous.begin, previous.end, before_previous_begin, length};
        if (!handle(g))
            return SEGMENT_STOPPED;
    }
    if (tag_closer) {
        on_tag(tag_closer, SSEGMENT{tag_start, length});
        return SEGMENT_OPEN_TAG;
    }
    return 0;
}

code_point_t first_code_point(const WCHAR* text, int32_t length) {
    if (!text)
        return {0, E_INVALIDARG};
    if (length <= 0)
        return {0, E_FAIL};
    if (length == 1)
        return {text[0], 0};
    int32_t units = 0;
    uint32_t cp = code_point_at(text, 0, length, &units);
    if (length == 2 && units == 2)
        return {cp, 0};
    if (is_combining_mark(cp))
        return {cp, E_FAIL};
    return {cp, 100};
}

bool is_class(char_class cls, const WCHAR* text, int32_t length) {
    if (cls < 0 || cls >= CLASS_COUNT)
        return false;
    code_point_t first = first_code_point(text, length);
    if (first.status < 0)
        return false;
    if (const char_class_table* table = char_classes())
        return table->is[cls](static_cast<int32_t>(first.code_point));
    if (first.code_point >= 0xFFFF)
        return true;
    return platform::icu::is_class_runtime(static_cast<platform::icu::char_class>(cls),
                                           static_cast<int32_t>(first.code_point));
}

} // namespace GRAPHEME
