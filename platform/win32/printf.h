// printf family with the Microsoft C runtime's rules, for narrow (char) and wide (WCHAR = char16_t) text.
//
// Dialect: %s and %c take text of the format's own width, %S and %C the other width; %hs/%hc are always
// narrow, %ls/%lc/%ws/%wc always wide. Integer lengths: hh h l (32-bit, as LONG/DWORD) ll I64 I32 I (pointer
// size) z t j; L takes a long double. Conversions d i u x X o c s e E f F g G a A p %%; %p prints the pointer
// as 16 upper-case hex digits. %n is refused: the call fails with -1 and an empty buffer. Floating-point text
// is exactly what glibc's printf gives for the same conversion. A null string argument prints "(null)".
// Text that crosses widths (%S, %C, %hs in a wide format, ...) goes through the ANSI code-page converter
// (UTF-8 until SetAnsiCodePageConverter installs another).
//
// These formats are the Microsoft dialect, so no printf format attribute is attached: GCC would read them in
// the glibc dialect (%S, %I64d, 32-bit %ld) and warn wrongly. A format that comes from data must never be
// handed to these functions.
#pragma once

#include "platform/win32/windef.h"

#include <cstdarg>
#include <cstddef>
#include <string>

// Bounded forms (_vsnprintf): write at most count units. Returns the length when it fits with room for the
// terminator; count (no terminator) on an exact fit; -1 when the text does not fit (the first count units are
// written, no terminator). buf == nullptr with count == 0 returns the length the text needs. -1 on a bad
// format or %n (then buf[0] = 0 when count > 0).
int _vsnprintf(char* buf, size_t count, const char* fmt, va_list ap);
int _snprintf(char* buf, size_t count, const char* fmt, ...);
int _vsnwprintf(WCHAR* buf, size_t count, const WCHAR* fmt, va_list ap);
int _snwprintf(WCHAR* buf, size_t count, const WCHAR* fmt, ...);

// Counting forms: the length of the formatted text without the terminator, or -1 on a bad format or %n.
int _vscprintf(const char* fmt, va_list ap);
int _scprintf(const char* fmt, ...);
int _vscwprintf(const WCHAR* fmt, va_list ap);
int _scwprintf(const WCHAR* fmt, ...);

// Secure forms: the text and its terminator must fit in count units. Return the length; on overflow, a bad
// format, %n or a null buffer they return -1 and leave an empty string (buf[0] = 0 when count > 0).
int vsprintf_s(char* buf, size_t count, const char* fmt, va_list ap);
int sprintf_s(char* buf, size_t count, const char* fmt, ...);
int vswprintf_s(WCHAR* buf, size_t count, const WCHAR* fmt, va_list ap);
int swprintf_s(WCHAR* buf, size_t count, const WCHAR* fmt, ...);

template <size_t N> int sprintf_s(char (&buf)[N], const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = vsprintf_s(buf, N, fmt, ap);
    va_end(ap);
    return r;
}
template <size_t N> int swprintf_s(WCHAR (&buf)[N], const WCHAR* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = vswprintf_s(buf, N, fmt, ap);
    va_end(ap);
    return r;
}

// Formatting into owned strings for C++ callers. A bad format or %n gives an empty string.
std::string FormatA(const char* fmt, ...);
std::string FormatVA(const char* fmt, va_list ap);
std::u16string FormatW(const WCHAR* fmt, ...);
std::u16string FormatVW(const WCHAR* fmt, va_list ap);

// Conversion of text that crosses widths in the formatter, from and to the thread's ANSI code page.
// Both receive an explicit length (no terminator needed) and must never read past it.
using AnsiToWideConverter = std::u16string (*)(const char* text, size_t length);
using WideToAnsiConverter = std::string (*)(const WCHAR* text, size_t length);
// Installs the code-page layer's converters (process-wide; each converter may consult the calling thread's
// code page). nullptr for either restores the UTF-8 default for that direction.
void SetAnsiCodePageConverter(AnsiToWideConverter toWide, WideToAnsiConverter toAnsi);
// Conversions through the installed converters (for other narrow-text outputs such as debugger output).
std::u16string ConvertAnsiToWide(const char* text, size_t length);
std::string ConvertWideToAnsi(const WCHAR* text, size_t length);
