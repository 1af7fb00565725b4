// Base64 and percent codecs for query strings, and a bounded narrow printf for the same query builders.
#pragma once

#include "platform/windows.h"

#include <cstddef>

// Base64 of `count` bytes with a CR LF whenever the output (line breaks and escapes included) reaches a
// multiple of 76 characters, then '=' until the length is a multiple of 4. With `escape`, '+' and '/' are
// written as "%2b" and "%2f". Without an output buffer the result is a new array (delete[]); with one, the
// result is copied there and the buffer returned, or, when it does not fit in `capacity` bytes with its
// terminator, the buffer is left empty and null is returned.
char* EncodeBase64(const void* data, size_t count, char* output, size_t capacity, bool escape);

// Percent-encodes narrow text of the ANSI code page: reserved characters, blanks and controls, single bytes
// from 0x80 and both bytes of double-byte characters become "%XX". Without an output buffer the result is a
// new array (delete[]); with one it is copied there, cut to capacity - 1 bytes; an output buffer without
// capacity is refused (null). A null text counts as empty.
char* url_encode(const char* text, char* output = nullptr, size_t capacity = 0);

// Replaces "%XX" by the byte it names ('+' stays); a '%' with fewer than two characters after it is copied
// as it is. Without an output buffer the result is a new array (delete[]); with one, at most
// min(1023, capacity - 1) bytes and the terminator are copied there; an output buffer without capacity is
// refused (null). A null text counts as empty.
char* url_decode(const char* text, char* output = nullptr, size_t capacity = 0);

// printf into a narrow buffer of `size` bytes: S_OK when the text and its terminator fit;
// STRSAFE_E_INSUFFICIENT_BUFFER when the text was cut or formatting failed (the buffer holds the cut text,
// terminated); E_INVALIDARG for size 0 or a size of 2^31 bytes or more (the first byte is then set to 0).
HRESULT bounded_sprintf(char* buffer, size_t size, const char* format, ...);
