#include "qlib/TextFile.h"

#include "platform/win32/codepage.h"
#include "qlib/HResult.h"
#include "qlib/log.h"

#include <climits>
#include <cstring>
#include <stdexcept>

namespace {

struct Failure {
    const char* message;
};

std::u16string text_file_convert(UINT code_page, const BYTE* data, size_t size) {
    if (size == 0)
        return {};
    if (size > (size_t)INT_MAX)
        throw Failure{"Could not load text file."};
    const int units = MultiByteToWideChar(code_page, 0, (const char*)data, (int)size, nullptr, 0);
    if (units <= 0)
        throw std::runtime_error(
            FormatA("Could not convert from code page %u (error %lu).", code_page, GetLastError()));
    std::u16string out((size_t)units, u'\0');
    MultiByteToWideChar(code_page, 0, (const char*)data, (int)size, out.data(), units);
    return out;
}

UINT code_page_from_first_line(const BYTE* data, size_t size, const CodePageExpression& expression) {
    if (!expression)
        throw Failure{"Could not get codepage from line."};
    size_t end = 0;
    while (end < size && data[end] != '\r' && data[end] != '\n')
        ++end;
    const std::string line((const char*)data, end);
    std::smatch match;
    if (!std::regex_search(line, match, *expression) || match.size() < 2)
        throw Failure{"Could not get codepage from line."};
    const std::string number = match[1].str();
    size_t used = 0;
    unsigned long long value = 0;
    try {
        value = std::stoull(number, &used, 10);
    } catch (const std::invalid_argument&) {
        throw Failure{"invalid stoul argument"};
    } catch (const std::out_of_range&) {
        throw Failure{"stoul argument out of range"};
    }
    if (used == 0)
        throw Failure{"invalid stoul argument"};
    // The code page is a 32-bit number, as the Windows runtime's stoul reads it.
    if (value > 0xFFFFFFFFull || number.find('-') != std::string::npos)
        throw Failure{"stoul argument out of range"};
    return (UINT)value;
}

std::u16string text_file_decode(const BYTE* d, size_t n, UINT default_code_page,
                                const CodePageExpression* expression) {
    if ((n >= 4 && d[0] == 0xFF && d[1] == 0xFE && d[2] == 0 && d[3] == 0) ||
        (n >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 0xFE && d[3] == 0xFF))
        throw Failure{"Unsupported UTF-XX."};
    if (n >= 4 && d[0] == 0x2B && d[1] == 0x2F && d[2] == 0x76 &&
        (d[3] == '8' || d[3] == '9' || d[3] == '+' || d[3] == '/')) {
        std::u16string text = text_file_convert(CP_UTF7, d, n);
        return text.empty() ? text : text.substr(1);
    }
    if (n >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF)
        return text_file_convert(CP_UTF8, d + 3, n - 3);
    if (n >= 2 && ((d[0] == 0xFF && d[1] == 0xFE) || (d[0] == 0xFE && d[1] == 0xFF))) {
        const bool little = d[0] == 0xFF;
        std::u16string text((n - 2) / 2, u'\0');
        for (size_t i = 0; i < text.size(); ++i) {
            const BYTE a = d[2 + 2 * i], b = d[3 + 2 * i];
            text[i] = little ? (char16_t)(a | (b << 8)) : (char16_t)((a << 8) | b);
        }
        return text;
    }
    if (!expression)
        return text_file_convert(default_code_page, d, n);
    return text_file_convert(code_page_from_first_line(d, n, *expression), d, n);
}

} // namespace

std::u16string LoadTextFile(const ResolvedFileName& name, UINT default_code_page,
                            const CodePageExpression* expression) {
    DWORD size = 0;
    BYTE* data = LoadResolvedFile(name, &size, 0);
    if (!data)
        return {};
    const WCHAR* path = name.path() ? name.path() : u"(NULL)";
    std::u16string text;
    try {
        text = text_file_decode(data, size, default_code_page, expression);
    } catch (const Failure& f) {
        quillon::log_print_w(u"%S \"%s\"", f.message, path);
    } catch (const std::exception& e) {
        quillon::log_print_w(u"%S \"%s\"", e.what(), path);
    } catch (...) {
        quillon::log_print_w(u"%S \"%s\"", "Could not load text file.", path);
    }
    LocalFree(data);
    return text;
}
