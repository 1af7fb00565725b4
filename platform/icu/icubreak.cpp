// ICU character break iteration and class predicates behind platform/icu/icubreak.h.
#include "platform/icu/icubreak.h"

#include "platform/win32/winerror.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/utext.h>

#include <locale.h>
#include <wctype.h>

namespace platform::icu {

namespace {

// Opening a break iterator loads rule data; each thread keeps one and re-targets it per call.
struct thread_iterator {
    UBreakIterator* iterator = nullptr;
    bool failed = false;
    ~thread_iterator() {
        if (iterator)
            ubrk_close(iterator);
    }
    UBreakIterator* get() {
        if (!iterator && !failed) {
            UErrorCode status = U_ZERO_ERROR;
            UBreakIterator* it = ubrk_open(UBRK_CHARACTER, uloc_getDefault(), nullptr, 0, &status);
            if (U_FAILURE(status) || !it) {
                if (it)
                    ubrk_close(it);
                failed = true;
            } else {
                iterator = it;
            }
        }
        return iterator;
    }
};

thread_local thread_iterator t_iterator;
// Set while a walk uses the thread's iterator: a callback that walks another text (measuring a piece of the
// text, say) gets its own copy, so the outer walk keeps its place.
thread_local bool t_iterator_busy = false;

} // namespace

int for_each_grapheme(const char16_t* text, int32_t length, boundary_callback callback, void* context) {
    if (!text || length < 0)
        return E_INVALIDARG;
    UBreakIterator* shared = t_iterator.get();
    if (!shared)
        return E_FAIL;
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = shared;
    const bool nested = t_iterator_busy;
    if (nested) {
        it = ubrk_clone(shared, &status);
        if (U_FAILURE(status) || !it) {
            if (it)
                ubrk_close(it);
            return E_FAIL;
        }
    }
    UText* ut = utext_openUChars(nullptr, reinterpret_cast<const UChar*>(text), length, &status);
    if (U_FAILURE(status) || !ut) {
        if (ut)
            utext_close(ut);
        if (nested)
            ubrk_close(it);
        return E_FAIL;
    }
    ubrk_setUText(it, ut, &status);
    if (U_FAILURE(status)) {
        utext_close(ut);
        if (nested)
            ubrk_close(it);
        return E_FAIL;
    }
    t_iterator_busy = true;
    int result = 0;
    int32_t begin = ubrk_first(it);
    int32_t end = ubrk_next(it);
    while (end != UBRK_DONE) {
        if (!callback(context, begin, end)) {
            result = 100;
            break;
        }
        begin = end;
        end = ubrk_next(it);
    }
    t_iterator_busy = nested;
    if (nested) {
        ubrk_close(it);
        utext_close(ut);
        return result;
    }
    // Detach the caller's text before the text object goes.
    UErrorCode reset = U_ZERO_ERROR;
    static const UChar empty[1] = {0};
    ubrk_setText(it, empty, 0, &reset);
    utext_close(ut);
    return result;
}

bool is_white_space(int32_t c) {
    return u_isUWhiteSpace(c);
}

bool is_class(char_class cls, int32_t c) {
    switch (cls) {
    case class_lower:
        return u_islower(c);
    case class_upper:
        return u_isupper(c);
    case class_title:
        return u_istitle(c);
    case class_digit:
        return u_isdigit(c);
    case class_alpha:
        return u_isalpha(c);
    case class_alnum:
        return u_isalnum(c);
    case class_xdigit:
        return u_isxdigit(c);
    case class_punct:
        return u_ispunct(c);
    case class_graph:
        return u_isgraph(c);
    case class_blank:
        return u_isblank(c);
    case class_space:
        return u_isspace(c);
    case class_cntrl:
        return u_iscntrl(c);
    case class_print:
        return u_isprint(c);
    default:
        return false;
    }
}

namespace {

locale_t runtime_locale() {
    static locale_t loc = [] {
        locale_t l = newlocale(LC_ALL_MASK, "C.UTF-8", (locale_t)0);
        if (!l)
            l = newlocale(LC_ALL_MASK, "C", (locale_t)0);
        return l;
    }();
    return loc;
}

} // namespace

bool is_class_runtime(char_class cls, int32_t c) {
    locale_t loc = runtime_locale();
    if (!loc)
        return false;
    wint_t w = static_cast<wint_t>(c);
    switch (cls) {
    case class_lower:
        return iswlower_l(w, loc);
    case class_upper:
        return iswupper_l(w, loc);
    case class_title:
        // The C library has no title-case class.
        return false;
    case class_digit:
        return iswdigit_l(w, loc);
    case class_alpha:
        return iswalpha_l(w, loc);
    case class_alnum:
        return iswalnum_l(w, loc);
    case class_xdigit:
        return iswxdigit_l(w, loc);
    case class_punct:
        return iswpunct_l(w, loc);
    case class_graph:
        return iswgraph_l(w, loc);
    case class_blank:
        return iswblank_l(w, loc);
    case class_space:
        return iswspace_l(w, loc);
    case class_cntrl:
        return iswcntrl_l(w, loc);
    case class_print:
        return iswprint_l(w, loc);
    default:
        return false;
    }
}

} // namespace platform::icu
