// UTF-16 string helpers (WCHAR = char16_t) and the UTF-8 <-> UTF-16 conversions used at every text boundary.
#pragma once

#include "platform/win32/windef.h"

#include <cstddef>
#include <string>
#include <string_view>

// Length in code units up to the terminator (wcslen). A null pointer has length 0.
size_t Utf16Length(const WCHAR* s);
// Length up to the terminator, but at most maxCount units; never reads past maxCount (wcsnlen).
size_t Utf16LengthBounded(const WCHAR* s, size_t maxCount);

// Copies at most dstCount - 1 units of src and always terminates (lstrcpynW). Returns false (and leaves a
// truncated, terminated copy) when src did not fit; dstCount 0 writes nothing and returns false.
bool Utf16CopyBounded(WCHAR* dst, size_t dstCount, const WCHAR* src);

// Ordinal comparison by code unit: <0, 0, >0 (wcscmp / wcsncmp). Null pointers compare as empty strings.
int Utf16Compare(const WCHAR* a, const WCHAR* b);
int Utf16CompareN(const WCHAR* a, const WCHAR* b, size_t maxCount);
// Comparison that folds only ASCII letters (A-Z = a-z); other units compare by value (_wcsicmp in "C" rules).
int Utf16CompareIgnoreCaseAscii(const WCHAR* a, const WCHAR* b);
int Utf16CompareIgnoreCaseAsciiN(const WCHAR* a, const WCHAR* b, size_t maxCount);
bool Utf16EqualsIgnoreCaseAscii(std::u16string_view a, std::u16string_view b);
WCHAR Utf16ToLowerAscii(WCHAR c);
WCHAR Utf16ToUpperAscii(WCHAR c);

// First occurrence of needle in haystack (wcsstr), of c in s (wcschr), last occurrence of c (wcsrchr);
// nullptr when absent. An empty needle finds the start of haystack.
const WCHAR* Utf16Find(const WCHAR* haystack, const WCHAR* needle);
WCHAR* Utf16Find(WCHAR* haystack, const WCHAR* needle);
const WCHAR* Utf16FindChar(const WCHAR* s, WCHAR c);
WCHAR* Utf16FindChar(WCHAR* s, WCHAR c);
const WCHAR* Utf16FindLastChar(const WCHAR* s, WCHAR c);
WCHAR* Utf16FindLastChar(WCHAR* s, WCHAR c);

// UTF-8 -> UTF-16. Ill-formed input (stray or missing continuation bytes, overlong forms, encoded surrogates,
// values above U+10FFFF, a sequence cut by the end) becomes U+FFFD, one per maximal ill-formed part; the
// decoder never reads past the given length. The one-argument pointer form reads up to the terminator.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::u16string Utf8ToUtf16(const char* utf8, size_t length);
std::u16string Utf8ToUtf16(const char* utf8);

// UTF-16 -> UTF-8. Surrogate pairs join; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
std::string Utf16ToUtf8(const WCHAR* utf16, size_t length);
std::string Utf16ToUtf8(const WCHAR* utf16);
