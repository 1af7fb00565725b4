// UTF-16 string helpers and UTF-8 <-> UTF-16 conversion.
#include "platform/win32/wstring.h"

size_t Utf16Length(const WCHAR* s) {
    if (!s)
        return 0;
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

size_t Utf16LengthBounded(const WCHAR* s, size_t maxCount) {
    if (!s)
        return 0;
    size_t n = 0;
    while (n < maxCount && s[n])
        ++n;
    return n;
}

bool Utf16CopyBounded(WCHAR* dst, size_t dstCount, const WCHAR* src) {
    if (!dst || dstCount == 0)
        return false;
    size_t i = 0;
    if (src) {
        for (; i + 1 < dstCount && src[i]; ++i)
            dst[i] = src[i];
    }
    dst[i] = 0;
    return !src || src[i] == 0;
}

int Utf16CompareN(const WCHAR* a, const WCHAR* b, size_t maxCount) {
    static const WCHAR empty[1] = {0};
    if (!a)
        a = empty;
    if (!b)
        b = empty;
    for (size_t i = 0; i < maxCount; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
        if (a[i] == 0)
            return 0;
    }
    return 0;
}

int Utf16Compare(const WCHAR* a, const WCHAR* b) {
    return Utf16CompareN(a, b, SIZE_MAX);
}

WCHAR Utf16ToLowerAscii(WCHAR c) {
    return (c >= u'A' && c <= u'Z') ? WCHAR(c + 32) : c;
}
WCHAR Utf16ToUpperAscii(WCHAR c) {
    return (c >= u'a' && c <= u'z') ? WCHAR(c - 32) : c;
}

int Utf16CompareIgnoreCaseAsciiN(const WCHAR* a, const WCHAR* b, size_t maxCount) {
    static const WCHAR empty[1] = {0};
    if (!a)
        a = empty;
    if (!b)
        b = empty;
    for (size_t i = 0; i < maxCount; ++i) {
        WCHAR ca = Utf16ToLowerAscii(a[i]);
        WCHAR cb = Utf16ToLowerAscii(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
    return 0;
}

int Utf16CompareIgnoreCaseAscii(const WCHAR* a, const WCHAR* b) {
    return Utf16CompareIgnoreCaseAsciiN(a, b, SIZE_MAX);
}

bool Utf16EqualsIgnoreCaseAscii(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Utf16ToLowerAscii(a[i]) != Utf16ToLowerAscii(b[i]))
            return false;
    return true;
}

const WCHAR* Utf16Find(const WCHAR* haystack, const WCHAR* needle) {
    if (!haystack)
        return nullptr;
    if (!needle || !*needle)
        return haystack;
    for (const WCHAR* h = haystack; *h; ++h) {
        size_t i = 0;
        while (needle[i] && h[i] == needle[i])
            ++i;
        if (!needle[i])
            return h;
    }
    return nullptr;
}

WCHAR* Utf16Find(WCHAR* haystack, const WCHAR* needle) {
    return const_cast<WCHAR*>(Utf16Find(static_cast<const WCHAR*>(haystack), needle));
}

const WCHAR* Utf16FindChar(const WCHAR* s, WCHAR c) {
    if (!s)
        return nullptr;
    for (;; ++s) {
        if (*s == c)
            return s;
        if (!*s)
            return nullptr;
    }
}

WCHAR* Utf16FindChar(WCHAR* s, WCHAR c) {
    return const_cast<WCHAR*>(Utf16FindChar(static_cast<const WCHAR*>(s), c));
}

const WCHAR* Utf16FindLastChar(const WCHAR* s, WCHAR c) {
    if (!s)
        return nullptr;
    const WCHAR* found = nullptr;
    for (;; ++s) {
        if (*s == c)
            found = s;
        if (!*s)
            return found;
    }
}

WCHAR* Utf16FindLastChar(WCHAR* s, WCHAR c) {
    return const_cast<WCHAR*>(Utf16FindLastChar(static_cast<const WCHAR*>(s), c));
}

std::u16string Utf8ToUtf16(const char* utf8, size_t length) {
    std::u16string out;
    if (!utf8)
        return out;
    out.reserve(length);
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    size_t i = 0;
    while (i < length) {
        unsigned b0 = s[i];
        if (b0 < 0x80) {
            out.push_back(char16_t(b0));
            ++i;
            continue;
        }
        int need;
        unsigned lower = 0x80, upper = 0xBF;
        char32_t cp;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            need = 1;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            need = 2;
            cp = b0 & 0x0F;
            if (b0 == 0xE0)
                lower = 0xA0; // overlong below U+0800
            else if (b0 == 0xED)
                upper = 0x9F; // encoded surrogates
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            need = 3;
            cp = b0 & 0x07;
            if (b0 == 0xF0)
                lower = 0x90; // overlong below U+10000
            else if (b0 == 0xF4)
                upper = 0x8F; // above U+10FFFF
        } else {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        ++i;
        bool ok = true;
        for (int k = 0; k < need; ++k) {
            if (i >= length || s[i] < lower || s[i] > upper) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[i] & 0x3F);
            ++i;
            lower = 0x80;
            upper = 0xBF;
        }
        if (!ok) {
            // The maximal well-formed prefix became one replacement; the offending byte starts afresh.
            out.push_back(u'\uFFFD');
            continue;
        }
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

std::u16string Utf8ToUtf16(std::string_view utf8) {
    return Utf8ToUtf16(utf8.data(), utf8.size());
}

std::u16string Utf8ToUtf16(const char* utf8) {
    if (!utf8)
        return {};
    return Utf8ToUtf16(std::string_view(utf8));
}

std::string Utf16ToUtf8(const WCHAR* utf16, size_t length) {
    std::string out;
    if (!utf16)
        return out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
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

std::string Utf16ToUtf8(std::u16string_view utf16) {
    return Utf16ToUtf8(utf16.data(), utf16.size());
}

std::string Utf16ToUtf8(const WCHAR* utf16) {
    if (!utf16)
        return {};
    return Utf16ToUtf8(utf16, Utf16Length(utf16));
}
