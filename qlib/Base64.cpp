// Base64 and percent codecs.
#include "qlib/Base64.h"

#include "platform/win32/hex.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kLowerHex[] = "0123456789abcdef";
const char kUpperHex[] = "0123456789ABCDEF";

// Hands the finished text to the caller: a new array, or a copy into the caller's buffer.
char* deliver(const std::string& text, char* output, size_t capacity, bool cut) {
    if (!output) {
        char* array = new char[text.size() + 1];
        std::memcpy(array, text.c_str(), text.size() + 1);
        return array;
    }
    if (capacity == 0)
        return nullptr;
    size_t n = text.size();
    if (n + 1 > capacity) {
        if (!cut) {
            output[0] = 0;
            return nullptr;
        }
        n = capacity - 1;
    }
    std::memcpy(output, text.data(), n);
    output[n] = 0;
    return output;
}

} // namespace

char* EncodeBase64(const void* data, size_t count, char* output, size_t capacity, bool escape) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (!bytes)
        count = 0;
    std::string out;
    out.reserve(count * 4 / 3 + count / 19 + 8);
    auto put = [&out](char c) {
        out += c;
        if (out.size() % 76 == 0)
            out += "\r\n";
    };
    size_t bits = count * 8;
    for (size_t bit = 0; bit < bits; bit += 6) {
        // Six bits starting at `bit`, most significant bit of each byte first; bits past the end are 0.
        size_t byte = bit / 8;
        unsigned value = static_cast<unsigned>(bytes[byte]) << 8;
        if (byte + 1 < count)
            value |= bytes[byte + 1];
        unsigned index = (value >> (10 - bit % 8)) & 0x3F;
        char c = kAlphabet[index];
        if (escape && (c == '+' || c == '/')) {
            put('%');
            put(kLowerHex[c >> 4]);
            put(kLowerHex[c & 0xF]);
        } else {
            put(c);
        }
    }
    while (out.size() % 4 != 0)
        out += '=';
    return deliver(out, output, capacity, false);
}

char* url_encode(const char* text, char* output, size_t capacity) {
    if (output && capacity == 0)
        return nullptr;
    if (!text)
        text = "";
    std::string out;
    out.reserve((std::strlen(text) + 1) * 3);
    auto escape = [&out](unsigned char b) {
        out += '%';
        out += kUpperHex[b >> 4];
        out += kUpperHex[b & 0xF];
    };
    for (const char* p = text; *p;) {
        const char* next = CharNextA(p);
        if (next - p == 2) {
            escape(static_cast<unsigned char>(p[0]));
            escape(static_cast<unsigned char>(p[1]));
        } else {
            unsigned char b = static_cast<unsigned char>(*p);
            if (b <= 0x20 || b >= 0x80 || std::strchr(";/?:@&=+,$#%<>\"", b))
                escape(b);
            else
                out += static_cast<char>(b);
        }
        p = next;
    }
    return deliver(out, output, capacity, true);
}

char* url_decode(const char* text, char* output, size_t capacity) {
    if (output && capacity == 0)
        return nullptr;
    if (!text)
        text = "";
    std::string out;
    for (const char* p = text; *p;) {
        if (*p != '%' || !p[1] || !p[2]) {
            out += *p++;
            continue;
        }
        // Both characters are read as far as they are hexadecimal digits; none gives 0, which ends the text.
        int value = 0;
        int high = hex_digit(p[1]);
        if (high >= 0) {
            value = high;
            int low = hex_digit(p[2]);
            if (low >= 0)
                value = value * 16 + low;
        }
        if (value == 0)
            break;
        out += static_cast<char>(value);
        p += 3;
    }
    if (output && out.size() > 1023)
        out.resize(1023);
    return deliver(out, output, capacity, true);
}

HRESULT bounded_sprintf(char* buffer, size_t size, const char* format, ...) {
    if (size == 0)
        return E_INVALIDARG;
    if (size > 0x7FFFFFFFu) {
        if (buffer)
            buffer[0] = 0;
        return E_INVALIDARG;
    }
    va_list args;
    va_start(args, format);
    int n = _vsnprintf(buffer, size, format, args);
    va_end(args);
    if (n < 0 || static_cast<size_t>(n) >= size) {
        buffer[size - 1] = 0;
        return STRSAFE_E_INSUFFICIENT_BUFFER;
    }
    return S_OK;
}
