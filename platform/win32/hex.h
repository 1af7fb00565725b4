// Hexadecimal digits, for every reader of hex text (registry values, colour tags, version keys, escapes).
#pragma once

// The value of a hexadecimal digit in either case, or -1 when c is none. Takes char, char16_t and char32_t.
constexpr int hex_digit(char32_t c) {
    if (c >= U'0' && c <= U'9')
        return int(c - U'0');
    if (c >= U'a' && c <= U'f')
        return int(c - U'a') + 10;
    if (c >= U'A' && c <= U'F')
        return int(c - U'A') + 10;
    return -1;
}
