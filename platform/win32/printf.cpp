// The Microsoft-dialect printf engine, shared by the narrow and the wide forms.
#include "platform/win32/printf.h"

#include "platform/win32/wstring.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

std::u16string DefaultToWide(const char* text, size_t length) {
    return Utf8ToUtf16(text, length);
}
std::string DefaultToAnsi(const WCHAR* text, size_t length) {
    return Utf16ToUtf8(text, length);
}

std::atomic<AnsiToWideConverter> g_toWide{&DefaultToWide};
std::atomic<WideToAnsiConverter> g_toAnsi{&DefaultToAnsi};

// Output of one formatting pass: writes what fits in the buffer and counts everything.
template <typename C> struct Sink {
    C* buf;
    size_t cap;
    size_t n = 0;

    void put(C c) {
        if (n < cap)
            buf[n] = c;
        ++n;
    }
    void repeat(C c, size_t k) {
        size_t room = n < cap ? cap - n : 0;
        size_t w = k < room ? k : room;
        for (size_t i = 0; i < w; ++i)
            buf[n + i] = c;
        n += k;
    }
    template <typename S> void write(const S* s, size_t k) {
        size_t room = n < cap ? cap - n : 0;
        size_t w = k < room ? k : room;
        for (size_t i = 0; i < w; ++i)
            buf[n + i] = C(s[i]);
        n += k;
    }
};

enum class Length { None, hh, h, l, ll, L, Ptr, w };

struct Spec {
    bool minus = false, plus = false, space = false, hash = false, zero = false;
    int width = 0;
    int precision = -1;
    Length length = Length::None;
    char conv = 0;
};

template <typename C> void Pad(Sink<C>& out, size_t len, const Spec& spec, bool before) {
    if (spec.width > 0 && size_t(spec.width) > len && before != spec.minus)
        out.repeat(C(' '), size_t(spec.width) - len);
}

// Writes already-converted text of the output's width with width and '-' applied.
template <typename C, typename S> void EmitText(Sink<C>& out, const S* text, size_t len, const Spec& spec) {
    Pad(out, len, spec, true);
    out.write(text, len);
    Pad(out, len, spec, false);
}

template <typename C>
void EmitInteger(Sink<C>& out, const Spec& spec, unsigned long long mag, bool negative, bool isSigned) {
    char digits[32];
    size_t nd = 0;
    unsigned base = 10;
    const char* set = "0123456789abcdef";
    if (spec.conv == 'x')
        base = 16;
    else if (spec.conv == 'X') {
        base = 16;
        set = "0123456789ABCDEF";
    } else if (spec.conv == 'o')
        base = 8;
    for (unsigned long long v = mag; v; v /= base)
        digits[nd++] = set[v % base];
    // digits are reversed; precision sets the minimum digit count (0 with a zero value prints nothing)
    size_t precision = spec.precision < 0 ? 1 : size_t(spec.precision);
    size_t zeros = precision > nd ? precision - nd : 0;
    if (spec.conv == 'o' && spec.hash && zeros == 0)
        zeros = 1; // '#' makes sure an octal number starts with 0
    char prefix[3];
    size_t np = 0;
    if (isSigned) {
        if (negative)
            prefix[np++] = '-';
        else if (spec.plus)
            prefix[np++] = '+';
        else if (spec.space)
            prefix[np++] = ' ';
    }
    if (spec.hash && mag != 0 && base == 16) {
        prefix[np++] = '0';
        prefix[np++] = spec.conv;
    }
    size_t len = np + zeros + nd;
    if (!spec.minus && spec.zero && spec.precision < 0 && spec.width > 0 && size_t(spec.width) > len) {
        zeros += size_t(spec.width) - len;
        len = size_t(spec.width);
    }
    Pad(out, len, spec, true);
    out.write(prefix, np);
    out.repeat(C('0'), zeros);
    for (size_t i = nd; i > 0; --i)
        out.put(C(digits[i - 1]));
    Pad(out, len, spec, false);
}

// The digits come from glibc (spec rebuilt without the width); the width is applied here, so a huge width
// costs no allocation.
template <typename C> bool EmitFloat(Sink<C>& out, const Spec& spec, va_list* ap) {
    char fmt[16];
    size_t k = 0;
    fmt[k++] = '%';
    if (spec.plus)
        fmt[k++] = '+';
    if (spec.space)
        fmt[k++] = ' ';
    if (spec.hash)
        fmt[k++] = '#';
    fmt[k++] = '.';
    fmt[k++] = '*';
    if (spec.length == Length::L)
        fmt[k++] = 'L';
    fmt[k++] = spec.conv;
    fmt[k] = 0;

    char small[128];
    int n;
    long double ld = 0;
    double d = 0;
    bool finite;
    if (spec.length == Length::L) {
        ld = va_arg(*ap, long double);
        finite = std::isfinite(ld);
        n = std::snprintf(small, sizeof small, fmt, spec.precision, ld);
    } else {
        d = va_arg(*ap, double);
        finite = std::isfinite(d);
        n = std::snprintf(small, sizeof small, fmt, spec.precision, d);
    }
    if (n < 0)
        return false;
    std::string big;
    const char* text = small;
    if (size_t(n) >= sizeof small) {
        big.assign(size_t(n) + 1, '\0');
        if (spec.length == Length::L)
            std::snprintf(big.data(), big.size(), fmt, spec.precision, ld);
        else
            std::snprintf(big.data(), big.size(), fmt, spec.precision, d);
        text = big.data();
    }
    size_t len = size_t(n);
    if (!spec.minus && spec.zero && finite && spec.width > 0 && size_t(spec.width) > len) {
        // Zero padding goes after the sign and after a hexadecimal "0x" prefix.
        size_t lead = (text[0] == '-' || text[0] == '+' || text[0] == ' ') ? 1 : 0;
        if ((spec.conv == 'a' || spec.conv == 'A') && len >= lead + 2 && text[lead] == '0' &&
            (text[lead + 1] == 'x' || text[lead + 1] == 'X'))
            lead += 2;
        out.write(text, lead);
        out.repeat(C('0'), size_t(spec.width) - len);
        out.write(text + lead, len - lead);
        return true;
    }
    EmitText(out, text, len, spec);
    return true;
}

template <typename S> size_t BoundedLength(const S* s, size_t maxCount) {
    size_t n = 0;
    while (n < maxCount && s[n])
        ++n;
    return n;
}

// Narrow text into a wide output: precision counts output units and never splits a surrogate pair.
template <typename C> void EmitNarrowIntoWide(Sink<C>& out, const char* s, const Spec& spec) {
    size_t bound = SIZE_MAX;
    // A character takes at most 4 bytes, so 4 * precision bytes always give enough units.
    if (spec.precision >= 0)
        bound = size_t(spec.precision) * 4;
    std::u16string w = g_toWide.load()(s, BoundedLength(s, bound));
    if (spec.precision >= 0 && w.size() > size_t(spec.precision)) {
        size_t keep = size_t(spec.precision);
        if (keep > 0 && w[keep - 1] >= 0xD800 && w[keep - 1] <= 0xDBFF)
            --keep;
        w.resize(keep);
    }
    EmitText(out, w.data(), w.size(), spec);
}

// Wide text into a narrow output: precision counts output bytes and never splits a character.
template <typename C> void EmitWideIntoNarrow(Sink<C>& out, const WCHAR* s, const Spec& spec) {
    std::string a;
    WideToAnsiConverter toAnsi = g_toAnsi.load();
    if (spec.precision < 0) {
        a = toAnsi(s, Utf16Length(s));
    } else {
        // Each character yields at least one byte, so no more than precision units are ever needed.
        size_t limit = size_t(spec.precision);
        size_t len = BoundedLength(s, limit);
        for (size_t i = 0; i < len;) {
            size_t units =
                (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < len && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
                    ? 2
                    : 1;
            std::string piece = toAnsi(s + i, units);
            if (a.size() + piece.size() > limit)
                break;
            a += piece;
            i += units;
        }
    }
    EmitText(out, a.data(), a.size(), spec);
}

template <typename C> bool EmitString(Sink<C>& out, const Spec& spec, bool argWide, va_list* ap) {
    constexpr bool outWide = sizeof(C) == 2;
    const void* p = va_arg(*ap, const void*);
    static const char nullNarrow[] = "(null)";
    static const WCHAR nullWide[] = u"(null)";
    if (!p)
        p = argWide ? static_cast<const void*>(nullWide) : static_cast<const void*>(nullNarrow);
    size_t bound = spec.precision < 0 ? SIZE_MAX : size_t(spec.precision);
    if (argWide == outWide) {
        const C* s = static_cast<const C*>(p);
        EmitText(out, s, BoundedLength(s, bound), spec);
    } else if (argWide) {
        EmitWideIntoNarrow(out, static_cast<const WCHAR*>(p), spec);
    } else {
        EmitNarrowIntoWide(out, static_cast<const char*>(p), spec);
    }
    return true;
}

template <typename C> void EmitChar(Sink<C>& out, const Spec& spec, bool argWide, va_list* ap) {
    constexpr bool outWide = sizeof(C) == 2;
    int v = va_arg(*ap, int);
    if (argWide == outWide) {
        C c = C(v);
        EmitText(out, &c, 1, spec);
    } else if (argWide) {
        WCHAR w = WCHAR(v);
        std::string a = g_toAnsi.load()(&w, 1);
        EmitText(out, a.data(), a.size(), spec);
    } else {
        char a = char(v);
        std::u16string w = g_toWide.load()(&a, 1);
        EmitText(out, w.data(), w.size(), spec);
    }
}

// Reads digits into an int; false when the number does not fit.
template <typename C> bool ReadNumber(const C*& f, int& value) {
    long long v = 0;
    while (*f >= C('0') && *f <= C('9')) {
        v = v * 10 + (*f - C('0'));
        if (v > INT_MAX)
            return false;
        ++f;
    }
    value = int(v);
    return true;
}

// One formatting pass. Returns the full length of the text, or -1 for a refused or malformed format.
template <typename C> long long Run(const C* fmt, va_list ap, C* buf, size_t cap) {
    if (!fmt)
        return -1;
    constexpr bool outWide = sizeof(C) == 2;
    Sink<C> out{buf, cap};
    va_list args;
    va_copy(args, ap);
    long long result = -1;
    const C* f = fmt;
    for (;;) {
        if (out.n > size_t(INT_MAX))
            goto done;
        if (*f == 0) {
            result = (long long)out.n;
            goto done;
        }
        if (*f != C('%')) {
            out.put(*f++);
            continue;
        }
        ++f;
        if (*f == C('%')) {
            out.put(C('%'));
            ++f;
            continue;
        }
        Spec spec;
        for (;; ++f) {
            if (*f == C('-'))
                spec.minus = true;
            else if (*f == C('+'))
                spec.plus = true;
            else if (*f == C(' '))
                spec.space = true;
            else if (*f == C('#'))
                spec.hash = true;
            else if (*f == C('0'))
                spec.zero = true;
            else
                break;
        }
        if (*f == C('*')) {
            ++f;
            int w = va_arg(args, int);
            if (w < 0) {
                if (w == INT_MIN)
                    goto done;
                spec.minus = true;
                w = -w;
            }
            spec.width = w;
        } else if (!ReadNumber(f, spec.width)) {
            goto done;
        }
        if (*f == C('.')) {
            ++f;
            if (*f == C('*')) {
                ++f;
                int p = va_arg(args, int);
                spec.precision = p < 0 ? -1 : p;
            } else {
                spec.precision = 0;
                if (!ReadNumber(f, spec.precision))
                    goto done;
            }
        }
        // Length modifiers, including the Microsoft I, I32 and I64.
        switch (*f) {
        case C('h'):
            ++f;
            spec.length = Length::h;
            if (*f == C('h')) {
                ++f;
                spec.length = Length::hh;
            }
            break;
        case C('l'):
            ++f;
            spec.length = Length::l;
            if (*f == C('l')) {
                ++f;
                spec.length = Length::ll;
            }
            break;
        case C('w'):
            ++f;
            spec.length = Length::w;
            break;
        case C('L'):
            ++f;
            spec.length = Length::L;
            break;
        case C('j'):
            ++f;
            spec.length = Length::ll;
            break;
        case C('z'):
        case C('t'):
            ++f;
            spec.length = Length::Ptr;
            break;
        case C('I'):
            ++f;
            if (f[0] == C('6') && f[1] == C('4')) {
                f += 2;
                spec.length = Length::ll;
            } else if (f[0] == C('3') && f[1] == C('2')) {
                f += 2;
                spec.length = Length::l;
            } else {
                spec.length = Length::Ptr;
            }
            break;
        default:
            break;
        }
        C conv = *f;
        if (conv == 0 || static_cast<uint32_t>(conv) > 127u)
            goto done;
        ++f;
        spec.conv = char(conv);
        switch (spec.conv) {
        case 'd':
        case 'i': {
            long long v;
            switch (spec.length) {
            case Length::hh:
                v = (signed char)va_arg(args, int);
                break;
            case Length::h:
                v = (short)va_arg(args, int);
                break;
            case Length::ll:
                v = va_arg(args, long long);
                break;
            case Length::Ptr:
                v = (long long)va_arg(args, intptr_t);
                break;
            default: // None, l (32-bit as on Windows), L, w
                v = va_arg(args, int);
                break;
            }
            unsigned long long mag = v < 0 ? 0ull - (unsigned long long)v : (unsigned long long)v;
            EmitInteger(out, spec, mag, v < 0, true);
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            unsigned long long v;
            switch (spec.length) {
            case Length::hh:
                v = (unsigned char)va_arg(args, unsigned);
                break;
            case Length::h:
                v = (unsigned short)va_arg(args, unsigned);
                break;
            case Length::ll:
                v = va_arg(args, unsigned long long);
                break;
            case Length::Ptr:
                v = (unsigned long long)va_arg(args, uintptr_t);
                break;
            default:
                v = va_arg(args, unsigned);
                break;
            }
            EmitInteger(out, spec, v, false, false);
            break;
        }
        case 'p': {
            Spec p = spec;
            p.conv = 'X';
            p.precision = int(2 * sizeof(void*));
            p.hash = false;
            p.zero = false;
            EmitInteger(out, p, (unsigned long long)(uintptr_t)va_arg(args, void*), false, false);
            break;
        }
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (!EmitFloat(out, spec, &args))
                goto done;
            break;
        case 's':
        case 'S': {
            bool argWide = spec.length == Length::h                                 ? false
                           : (spec.length == Length::l || spec.length == Length::w) ? true
                           : spec.conv == 's'                                       ? outWide
                                                                                    : !outWide;
            EmitString(out, spec, argWide, &args);
            break;
        }
        case 'c':
        case 'C': {
            bool argWide = spec.length == Length::h                                 ? false
                           : (spec.length == Length::l || spec.length == Length::w) ? true
                           : spec.conv == 'c'                                       ? outWide
                                                                                    : !outWide;
            EmitChar(out, spec, argWide, &args);
            break;
        }
        default: // %n (writes through a pointer) and unknown conversions are refused
            goto done;
        }
    }
done:
    va_end(args);
    if (result > INT_MAX)
        result = -1;
    return result;
}

template <typename C> int Bounded(C* buf, size_t count, const C* fmt, va_list ap) {
    if (!buf && count > 0)
        return -1;
    long long r = Run(fmt, ap, buf, count);
    if (r < 0) {
        if (count > 0)
            buf[0] = 0;
        return -1;
    }
    if (size_t(r) < count) {
        buf[r] = 0;
        return int(r);
    }
    if (!buf || size_t(r) == count)
        return int(r);
    return -1;
}

template <typename C> int Secure(C* buf, size_t count, const C* fmt, va_list ap) {
    if (!buf || count == 0)
        return -1;
    long long r = Run(fmt, ap, buf, count);
    if (r < 0 || size_t(r) >= count) {
        buf[0] = 0;
        return -1;
    }
    buf[r] = 0;
    return int(r);
}

template <typename C> std::basic_string<C> ToString(const C* fmt, va_list ap) {
    long long n = Run(fmt, ap, static_cast<C*>(nullptr), 0);
    if (n <= 0)
        return {};
    std::basic_string<C> s(size_t(n), C(0));
    if (Run(fmt, ap, s.data(), s.size()) != n)
        return {};
    return s;
}

} // namespace

int _vsnprintf(char* buf, size_t count, const char* fmt, va_list ap) {
    return Bounded(buf, count, fmt, ap);
}
int _vsnwprintf(WCHAR* buf, size_t count, const WCHAR* fmt, va_list ap) {
    return Bounded(buf, count, fmt, ap);
}

int _snprintf(char* buf, size_t count, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = Bounded(buf, count, fmt, ap);
    va_end(ap);
    return r;
}

int _snwprintf(WCHAR* buf, size_t count, const WCHAR* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = Bounded(buf, count, fmt, ap);
    va_end(ap);
    return r;
}

int _vscprintf(const char* fmt, va_list ap) {
    return int(Run(fmt, ap, static_cast<char*>(nullptr), 0));
}
int _vscwprintf(const WCHAR* fmt, va_list ap) {
    return int(Run(fmt, ap, static_cast<WCHAR*>(nullptr), 0));
}

int _scprintf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = _vscprintf(fmt, ap);
    va_end(ap);
    return r;
}

int _scwprintf(const WCHAR* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = _vscwprintf(fmt, ap);
    va_end(ap);
    return r;
}

int vsprintf_s(char* buf, size_t count, const char* fmt, va_list ap) {
    return Secure(buf, count, fmt, ap);
}
int vswprintf_s(WCHAR* buf, size_t count, const WCHAR* fmt, va_list ap) {
    return Secure(buf, count, fmt, ap);
}

int sprintf_s(char* buf, size_t count, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = Secure(buf, count, fmt, ap);
    va_end(ap);
    return r;
}

int swprintf_s(WCHAR* buf, size_t count, const WCHAR* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = Secure(buf, count, fmt, ap);
    va_end(ap);
    return r;
}

std::string FormatVA(const char* fmt, va_list ap) {
    return ToString(fmt, ap);
}
std::u16string FormatVW(const WCHAR* fmt, va_list ap) {
    return ToString(fmt, ap);
}

std::string FormatA(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = ToString(fmt, ap);
    va_end(ap);
    return s;
}

std::u16string FormatW(const WCHAR* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::u16string s = ToString(fmt, ap);
    va_end(ap);
    return s;
}

void SetAnsiCodePageConverter(AnsiToWideConverter toWide, WideToAnsiConverter toAnsi) {
    g_toWide.store(toWide ? toWide : &DefaultToWide);
    g_toAnsi.store(toAnsi ? toAnsi : &DefaultToAnsi);
}

std::u16string ConvertAnsiToWide(const char* text, size_t length) {
    return g_toWide.load()(text, length);
}
std::string ConvertWideToAnsi(const WCHAR* text, size_t length) {
    return g_toAnsi.load()(text, length);
}
