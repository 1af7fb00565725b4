// Version resources: the in-memory block format, the per-path registry and the lookups.
//
// Block layout (little-endian, 4-byte aligned): "VRS1", total size, fixed-part flag, the 52-byte fixed part,
// translation count and the translation DWORDs, string count and the strings (key = language << 16 | code
// page, name length and value length in units with terminators, then both texts, each padded to 4 bytes).
#include "platform/win32/version.h"

#include "platform/win32/byteorder.h"
#include "platform/win32/hex.h"
#include "platform/win32/lasterror.h"
#include "platform/win32/wstring.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {

constexpr DWORD kMagic = 0x31535256; // "VRS1"
constexpr size_t kFixedOffset = 12;
constexpr size_t kTranslationsOffset = kFixedOffset + sizeof(VS_FIXEDFILEINFO);

void put32(std::vector<BYTE>& out, DWORD v) {
    for (int i = 0; i < 4; ++i)
        out.push_back((BYTE)(v >> (8 * i)));
}

void put_text(std::vector<BYTE>& out, const std::u16string& text) {
    for (char16_t c : text) {
        out.push_back((BYTE)c);
        out.push_back((BYTE)(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    while (out.size() % 4)
        out.push_back(0);
}

size_t padded_units(DWORD units) {
    return ((size_t)units * 2 + 3) / 4 * 4;
}

std::u16string path_key(std::u16string path) {
    for (char16_t& c : path)
        c = c == u'/' ? u'\\' : Utf16ToLowerAscii(c);
    return path;
}

struct Resources {
    std::mutex mutex;
    std::map<std::u16string, std::vector<BYTE>> byPath;
};

Resources& resources() {
    static Resources* r = new Resources();
    return *r;
}

// Parses "llllcccc" (eight hex digits).
bool parse_lang_cp(std::u16string_view s, DWORD& key) {
    if (s.size() != 8)
        return false;
    key = 0;
    for (char16_t c : s) {
        const int d = hex_digit(c);
        if (d < 0)
            return false;
        key = key << 4 | (DWORD)d;
    }
    return true;
}

} // namespace

namespace platform {

std::vector<BYTE> BuildVersionResource(const VersionResourceDesc& desc) {
    std::vector<BYTE> out;
    put32(out, kMagic);
    put32(out, 0); // total size, filled below
    put32(out, desc.hasFixed ? 1 : 0);
    const DWORD* fixed = &desc.fixed.dwSignature;
    for (size_t i = 0; i < sizeof(VS_FIXEDFILEINFO) / 4; ++i)
        put32(out, fixed[i]);
    put32(out, (DWORD)desc.translations.size());
    for (DWORD t : desc.translations)
        put32(out, t);
    put32(out, (DWORD)desc.strings.size());
    for (const VersionString& s : desc.strings) {
        put32(out, (DWORD)s.language << 16 | s.codePage);
        put32(out, (DWORD)s.name.size() + 1);
        put32(out, (DWORD)s.value.size() + 1);
        put_text(out, s.name);
        put_text(out, s.value);
    }
    const DWORD size = (DWORD)out.size();
    for (int i = 0; i < 4; ++i)
        out[4 + i] = (BYTE)(size >> (8 * i));
    return out;
}

void SetFileVersionResource(const std::u16string& path, std::vector<BYTE> resource) {
    Resources& r = resources();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (resource.empty())
        r.byPath.erase(path_key(path));
    else
        r.byPath[path_key(path)] = std::move(resource);
}

} // namespace platform

DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
    if (lpdwHandle)
        *lpdwHandle = 0;
    Resources& r = resources();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = lptstrFilename ? r.byPath.find(path_key(lptstrFilename)) : r.byPath.end();
    if (it == r.byPath.end()) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    return (DWORD)it->second.size();
}

BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
    Resources& r = resources();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = lptstrFilename ? r.byPath.find(path_key(lptstrFilename)) : r.byPath.end();
    if (it == r.byPath.end()) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    if (!lpData || dwLen < it->second.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(lpData, it->second.data(), it->second.size());
    return TRUE;
}

BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen) {
    if (lplpBuffer)
        *lplpBuffer = nullptr;
    if (puLen)
        *puLen = 0;
    const BYTE* block = (const BYTE*)pBlock;
    if (!block || !lpSubBlock || !lplpBuffer || le_u32(block) != kMagic)
        return FALSE;
    const size_t size = le_u32(block + 4);
    const std::u16string_view sub(lpSubBlock);
    if (sub == u"\\" || sub.empty()) {
        if (!le_u32(block + 8))
            return FALSE;
        *lplpBuffer = (LPVOID)(block + kFixedOffset);
        if (puLen)
            *puLen = sizeof(VS_FIXEDFILEINFO);
        return TRUE;
    }
    const DWORD translations = le_u32(block + kTranslationsOffset);
    if (Utf16EqualsIgnoreCaseAscii(sub, u"\\VarFileInfo\\Translation")) {
        if (!translations)
            return FALSE;
        *lplpBuffer = (LPVOID)(block + kTranslationsOffset + 4);
        if (puLen)
            *puLen = translations * 4;
        return TRUE;
    }
    const std::u16string_view prefix = u"\\StringFileInfo\\";
    if (sub.size() < prefix.size() + 10 ||
        !Utf16EqualsIgnoreCaseAscii(sub.substr(0, prefix.size()), prefix) || sub[prefix.size() + 8] != u'\\')
        return FALSE;
    DWORD key;
    if (!parse_lang_cp(sub.substr(prefix.size(), 8), key))
        return FALSE;
    const std::u16string_view name = sub.substr(prefix.size() + 9);
    size_t pos = kTranslationsOffset + 4 + (size_t)translations * 4;
    const DWORD count = pos + 4 <= size ? le_u32(block + pos) : 0;
    pos += 4;
    for (DWORD i = 0; i < count && pos + 12 <= size; ++i) {
        const DWORD entryKey = le_u32(block + pos), nameUnits = le_u32(block + pos + 4),
                    valueUnits = le_u32(block + pos + 8);
        const size_t namePos = pos + 12, valuePos = namePos + padded_units(nameUnits);
        pos = valuePos + padded_units(valueUnits);
        if (pos > size || nameUnits == 0 || valueUnits == 0)
            return FALSE;
        const WCHAR* entryName = (const WCHAR*)(block + namePos);
        if (entryKey == key &&
            Utf16EqualsIgnoreCaseAscii(std::u16string_view(entryName, nameUnits - 1), name)) {
            *lplpBuffer = (LPVOID)(block + valuePos);
            if (puLen)
                *puLen = valueUnits;
            return TRUE;
        }
    }
    return FALSE;
}
