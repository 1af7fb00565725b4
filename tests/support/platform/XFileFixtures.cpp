#include "tests/support/platform/XFileFixtures.h"

#include "platform/win32/byteorder.h"

#include <zlib.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace xfiletest {

namespace {

void Word(std::string& out, unsigned v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}

void Dword(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

int Hex(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    return (std::tolower(static_cast<unsigned char>(c)) - 'a') + 10;
}

} // namespace

std::string TextToBinary(const std::string& text) {
    if (text.size() < 16 || text.compare(0, 4, "xof ") != 0)
        throw std::runtime_error("TextToBinary: not an X file");
    std::string out = text.substr(0, 8) + "bin " + text.substr(12, 4);
    bool doubles = text.compare(12, 4, "0064") == 0;
    struct Number {
        bool real;
        double value;
    };
    std::vector<Number> pending;
    auto flush = [&] {
        size_t i = 0;
        while (i < pending.size()) {
            size_t j = i;
            while (j < pending.size() && pending[j].real == pending[i].real)
                ++j;
            Word(out, pending[i].real ? 7 : 6);
            Dword(out, uint32_t(j - i));
            for (size_t k = i; k < j; ++k) {
                if (!pending[k].real) {
                    Dword(out, uint32_t(int64_t(pending[k].value)));
                } else if (doubles) {
                    uint8_t b[8];
                    put_le_f64(b, pending[k].value);
                    out.append(reinterpret_cast<char*>(b), 8);
                } else {
                    uint8_t b[4];
                    put_le_f32(b, float(pending[k].value));
                    out.append(reinterpret_cast<char*>(b), 4);
                }
            }
            i = j;
        }
        pending.clear();
    };
    size_t p = 16;
    int brackets = 0;
    auto punctuation = [&](unsigned token) {
        flush();
        Word(out, token);
    };
    while (p < text.size()) {
        char c = text[p];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++p;
        } else if (c == '#' || (c == '/' && p + 1 < text.size() && text[p + 1] == '/')) {
            while (p < text.size() && text[p] != '\n')
                ++p;
        } else if (c == '{' || c == '}' || c == '(' || c == ')' || c == '[' || c == ']' || c == '.') {
            static const char chars[] = "{}()[].";
            static const unsigned tokens[] = {10, 11, 12, 13, 14, 15, 18};
            if (c == '[')
                ++brackets;
            if (c == ']')
                --brackets;
            punctuation(tokens[std::strchr(chars, c) - chars]);
            ++p;
        } else if (c == ',' || c == ';') {
            // Number lists carry no separators; elsewhere they are tokens of their own.
            if (pending.empty())
                Word(out, c == ',' ? 19 : 20);
            ++p;
        } else if (c == '<') {
            flush();
            std::string hex;
            for (++p; p < text.size() && text[p] != '>'; ++p)
                if (text[p] != '-')
                    hex.push_back(text[p]);
            ++p;
            uint8_t g[16];
            for (int i = 0; i < 16; ++i)
                g[i] = uint8_t(Hex(hex[size_t(i) * 2]) * 16 + Hex(hex[size_t(i) * 2 + 1]));
            Word(out, 5);
            Dword(out, (uint32_t(g[0]) << 24) | (uint32_t(g[1]) << 16) | (uint32_t(g[2]) << 8) | g[3]);
            Word(out, (unsigned(g[4]) << 8) | g[5]);
            Word(out, (unsigned(g[6]) << 8) | g[7]);
            out.append(reinterpret_cast<char*>(g + 8), 8);
        } else if (c == '"') {
            flush();
            size_t end = text.find('"', p + 1);
            std::string value = text.substr(p + 1, end - p - 1);
            p = end + 1;
            while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p])))
                ++p;
            unsigned terminator = 20;
            if (p < text.size() && (text[p] == ',' || text[p] == ';'))
                terminator = text[p++] == ',' ? 19 : 20;
            Word(out, 2);
            Dword(out, uint32_t(value.size()));
            out += value;
            Dword(out, terminator);
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+') {
            size_t end = p + 1;
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                         text[end] == '.' || text[end] == '-' || text[end] == '+'))
                ++end;
            std::string number = text.substr(p, end - p);
            p = end;
            // Integer lists hold unsigned numbers: negative ones go into float lists.
            bool real = number.find_first_of(".eE-") != std::string::npos;
            if (brackets > 0) {
                Word(out, 3);
                Dword(out, uint32_t(std::strtoul(number.c_str(), nullptr, 10)));
            } else {
                pending.push_back({real, std::strtod(number.c_str(), nullptr)});
            }
        } else {
            flush();
            size_t end = p;
            while (end < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_' ||
                    text[end] == '-' || static_cast<unsigned char>(text[end]) >= 0x80))
                ++end;
            if (end == p)
                throw std::runtime_error(std::string("TextToBinary: unexpected ") + c);
            std::string word = text.substr(p, end - p);
            p = end;
            static const struct {
                const char* word;
                unsigned token;
            } keywords[] = {{"template", 31}, {"WORD", 40},  {"DWORD", 41},   {"FLOAT", 42},   {"DOUBLE", 43},
                            {"CHAR", 44},     {"UCHAR", 45}, {"SWORD", 46},   {"SDWORD", 47},  {"VOID", 48},
                            {"STRING", 49},   {"LPSTR", 49}, {"UNICODE", 50}, {"CSTRING", 51}, {"array", 52}};
            bool keyword = false;
            for (const auto& k : keywords) {
                if (word == k.word) {
                    Word(out, k.token);
                    keyword = true;
                    break;
                }
            }
            if (!keyword) {
                Word(out, 1);
                Dword(out, uint32_t(word.size()));
                out += word;
            }
        }
    }
    flush();
    return out;
}

std::string Compress(const std::string& file, size_t chunk) {
    if (file.size() < 16)
        throw std::runtime_error("Compress: not an X file");
    std::string format = file.compare(8, 4, "bin ") == 0 ? "bzip" : "tzip";
    std::string out = file.substr(0, 8) + format + file.substr(12, 4);
    Dword(out, uint32_t(file.size()));
    size_t previous = 16;
    for (size_t at = 16; at < file.size(); at += chunk) {
        size_t n = std::min(chunk, file.size() - at);
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        if (at > 16)
            deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(file.data() + previous),
                                 uInt(at - previous));
        std::vector<uint8_t> packed(deflateBound(&z, uLong(n)) + 16);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + at));
        z.avail_in = uInt(n);
        z.next_out = packed.data();
        z.avail_out = uInt(packed.size());
        deflate(&z, Z_FINISH);
        size_t size = packed.size() - z.avail_out;
        deflateEnd(&z);
        Word(out, unsigned(n));
        Word(out, unsigned(size + 2));
        out += "CK";
        out.append(reinterpret_cast<char*>(packed.data()), size);
        previous = at;
    }
    return out;
}

} // namespace xfiletest
