// The registry over settings files: parsing, the in-memory store and the safe rewrite of the file.
#include "platform/win32/registry.h"

#include "platform/win32/byteorder.h"
#include "platform/win32/debug.h"
#include "platform/win32/hex.h"
#include "platform/win32/paths.h"
#include "platform/win32/wstring.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// ---- text helpers
// -------------------------------------------------------------------------------------------

char16_t fold(char16_t c) {
    return c >= u'A' && c <= u'Z' ? (char16_t)(c + 32) : c;
}

bool equal_nocase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

std::u16string registry_lower(std::u16string s) {
    for (char16_t& c : s)
        c = fold(c);
    return s;
}

// UTF-16 -> UTF-8 that reads back unchanged; false when the text holds a lone surrogate.
bool to_utf8(const std::u16string& in, std::string& out) {
    out = Utf16ToUtf8(in);
    return Utf8ToUtf16(out) == in;
}

// Well-formed UTF-8 -> UTF-16; false for anything the decoder had to replace.
bool from_utf8(const std::string& in, std::u16string& out) {
    out = Utf8ToUtf16(in);
    return Utf16ToUtf8(out) == in;
}

// Backslash escapes for names and texts in the file: "\\", "\n", "\r", and any character of `special`.
std::string escape(const std::string& s, const char* special, bool escapeFirst) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (std::strchr(special, c) || (i == 0 && escapeFirst && std::strchr("[;#@", c))) {
            out += '\\';
            out += c;
        } else
            out += c;
    }
    return out;
}

bool unescape(const std::string& s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i >= s.size())
            return false;
        out += s[i] == 'n' ? '\n' : s[i] == 'r' ? '\r' : s[i];
    }
    return true;
}

// Position of the first unescaped `c`, or npos.
size_t find_unescaped(const std::string& s, char c) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\')
            ++i;
        else if (s[i] == c)
            return i;
    }
    return std::string::npos;
}

std::string to_hex(const std::vector<BYTE>& data) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (BYTE b : data) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

bool from_hex(const std::string& s, std::vector<BYTE>& out) {
    if (s.size() % 2)
        return false;
    out.clear();
    out.reserve(s.size() / 2);
    for (size_t i = 0; i < s.size(); i += 2) {
        const int hi = hex_digit(s[i]), lo = hex_digit(s[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back((BYTE)(hi * 16 + lo));
    }
    return true;
}

bool parse_decimal(const std::string& s, uint64_t max, uint64_t& out) {
    if (s.empty() || s.size() > 20)
        return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        const uint64_t digit = (uint64_t)(c - '0');
        if (out > (max - digit) / 10)
            return false;
        out = out * 10 + digit;
    }
    return true;
}

// ---- the store
// ----------------------------------------------------------------------------------------------

struct RegistryValue {
    std::u16string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct Key {
    std::u16string path; // below the product key, components joined by '\\'; empty for the product key
    std::vector<RegistryValue> values;
};

// One product's settings file.
struct Store {
    std::string file;
    bool exists = false; // the product key exists (the file was read or has been written)
    std::vector<Key> keys;

    Key* find(const std::u16string& path) {
        for (Key& k : keys)
            if (equal_nocase(k.path, path))
                return &k;
        return nullptr;
    }
};

struct KeyHandle {
    HKEY root;
    std::vector<std::u16string> components; // below the root
    REGSAM access;
};

std::atomic<platform::RegistryLogSink> g_registry_sink{nullptr};
std::atomic<bool> g_durable{true};
std::atomic<uint64_t> g_change_serial{1};

void note_change() {
    g_change_serial.fetch_add(1, std::memory_order_acq_rel);
}

void report(const std::string& line) {
    if (platform::RegistryLogSink sink = g_registry_sink.load(std::memory_order_acquire))
        sink(line.c_str());
    else
        OutputDebugStringW((Utf8ToUtf16(line) + u"\r\n").c_str());
}

// A company or product word may become a folder name: no separators, no "." or "..", nothing empty.
bool safe_folder_word(const std::u16string& w) {
    if (w.empty() || w == u"." || w == u"..")
        return false;
    for (char16_t c : w)
        if (c == u'/' || c == u'\\' || c == 0)
            return false;
    return true;
}

LSTATUS error_from_errno(int e) {
    switch (e) {
    case ENOSPC:
        return ERROR_DISK_FULL;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    default:
        return ERROR_WRITE_FAULT;
    }
}

// ---- the file format
// ----------------------------------------------------------------------------------------

std::string encode_value(const RegistryValue& v) {
    if (v.type == REG_DWORD && v.data.size() == 4) {
        return "dword:" + std::to_string(le_u32(v.data.data()));
    }
    if (v.type == REG_QWORD && v.data.size() == 8) {
        return "qword:" + std::to_string(le_u64(v.data.data()));
    }
    if (v.type == REG_BINARY)
        return "binary:" + to_hex(v.data);
    if (v.type == REG_SZ && v.data.size() >= 2 && v.data.size() % 2 == 0) {
        // Text form only for exactly one zero-terminated string, so that it reads back byte for byte.
        std::u16string text;
        for (size_t i = 0; i + 1 < v.data.size(); i += 2)
            text += (char16_t)le_u16(v.data.data() + i);
        std::string utf8;
        if (text.back() == 0 && text.find(u'\0') == text.size() - 1 &&
            to_utf8(text.substr(0, text.size() - 1), utf8))
            return "sz:" + escape(utf8, "", false);
    }
    return "hex(" + std::to_string(v.type) + "):" + to_hex(v.data);
}

bool decode_value(const std::string& s, RegistryValue& v) {
    const size_t colon = s.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string kind = s.substr(0, colon), payload = s.substr(colon + 1);
    uint64_t n;
    if (kind == "dword") {
        if (!parse_decimal(payload, 0xFFFFFFFFu, n))
            return false;
        v.type = REG_DWORD;
        v.data.clear();
        append_le_u32(v.data, (uint32_t)n);
        return true;
    }
    if (kind == "qword") {
        if (!parse_decimal(payload, UINT64_MAX, n))
            return false;
        v.type = REG_QWORD;
        v.data.clear();
        append_le_u64(v.data, n);
        return true;
    }
    if (kind == "binary") {
        v.type = REG_BINARY;
        return from_hex(payload, v.data);
    }
    if (kind == "sz") {
        std::string utf8;
        std::u16string text;
        if (!unescape(payload, utf8) || !from_utf8(utf8, text))
            return false;
        v.type = REG_SZ;
        v.data.clear();
        for (char16_t c : text)
            append_le_u16(v.data, c);
        append_le_u16(v.data, 0);
        return true;
    }
    if (kind.size() > 5 && kind.compare(0, 4, "hex(") == 0 && kind.back() == ')') {
        if (!parse_decimal(kind.substr(4, kind.size() - 5), 0xFFFFFFFFu, n))
            return false;
        v.type = (DWORD)n;
        return from_hex(payload, v.data);
    }
    return false;
}

std::string encode_name(const std::u16string& name, const char* special) {
    std::string utf8;
    if (!to_utf8(name, utf8))
        return {};
    return escape(utf8, special, true);
}

std::string serialise(const Store& store) {
    std::string out =
        "; Settings of the program. Written by the program; edit only while it is not running.\n";
    auto write_values = [&out](const Key& key) {
        for (const RegistryValue& v : key.values)
            out +=
                (v.name.empty() ? std::string("@") : encode_name(v.name, "=")) + "=" + encode_value(v) + "\n";
    };
    if (const Key* root = const_cast<Store&>(store).find(u""))
        write_values(*root);
    for (const Key& key : store.keys) {
        if (key.path.empty())
            continue;
        out += "\n[" + encode_name(key.path, "]") + "]\n";
        write_values(key);
    }
    return out;
}

// Parses the file text into keys; on failure `error` says where.
bool parse(const std::string& text, std::vector<Key>& keys, std::string& error) {
    keys.clear();
    keys.push_back(Key{});
    Key* current = &keys.back();
    size_t pos = 0;
    int lineNumber = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (lineNumber == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            const size_t close = find_unescaped(line, ']');
            std::string utf8;
            std::u16string path;
            if (close != line.size() - 1 || !unescape(line.substr(1, close - 1), utf8) ||
                !from_utf8(utf8, path) || path.empty()) {
                error = "line " + std::to_string(lineNumber) + ": bad section header";
                return false;
            }
            current = nullptr;
            for (Key& k : keys)
                if (equal_nocase(k.path, path))
                    current = &k;
            if (!current) {
                keys.push_back(Key{path, {}});
                current = &keys.back();
            }
            continue;
        }
        const size_t eq = find_unescaped(line, '=');
        RegistryValue v;
        std::string utf8;
        if (eq == std::string::npos || !decode_value(line.substr(eq + 1), v)) {
            error = "line " + std::to_string(lineNumber) + ": bad value";
            return false;
        }
        const std::string rawName = line.substr(0, eq);
        if (rawName != "@" && (!unescape(rawName, utf8) || !from_utf8(utf8, v.name) || v.name.empty())) {
            error = "line " + std::to_string(lineNumber) + ": bad value name";
            return false;
        }
        auto same = std::find_if(current->values.begin(), current->values.end(),
                                 [&v](const RegistryValue& o) { return equal_nocase(o.name, v.name); });
        if (same != current->values.end())
            *same = std::move(v);
        else
            current->values.push_back(std::move(v));
    }
    return true;
}

bool make_folders(const std::string& folder) {
    std::string path;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = folder.find('/', pos + 1);
        path = folder.substr(0, pos);
        if (path.empty())
            continue;
        if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool write_all(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

// Writes the whole file through a temporary file in the same folder, synced before and after the rename. The
// temporary name is one the program removes at start-up when a write was interrupted ("ZQV*.TMP").
LSTATUS persist_once(const Store& store, int* error) {
    auto failed = [&](int e) {
        *error = e;
        return error_from_errno(e);
    };
    const std::string folder = store.file.substr(0, store.file.rfind('/'));
    if (!make_folders(folder))
        return failed(errno);
    std::string temp = folder + "/ZQVXXXXXX.TMP";
    const int fd = mkstemps(temp.data(), 4);
    if (fd < 0)
        return failed(errno);
    const std::string text = serialise(store);
    const bool durable = g_durable.load(std::memory_order_relaxed);
    bool ok = write_all(fd, text) && (!durable || fsync(fd) == 0);
    int err = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && rename(temp.c_str(), store.file.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        return failed(err);
    }
    const int dir = durable ? open(folder.c_str(), O_RDONLY | O_DIRECTORY) : -1;
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return ERROR_SUCCESS;
}

// persist_once, with a report when writing starts to fail (one line until a write succeeds again, so a
// read-only folder does not fill the log). Called under the registry's lock.
LSTATUS persist(const Store& store) {
    static std::set<std::string> failing;
    int error = 0;
    const LSTATUS status = persist_once(store, &error);
    if (status == ERROR_SUCCESS) {
        failing.erase(store.file);
    } else if (failing.insert(store.file).second) {
        report("Settings file " + store.file + " cannot be written (" + std::strerror(error) +
               "); changed settings are not kept.");
    }
    return status;
}

bool read_file(const std::string& path, std::string& text, bool& exists) {
    exists = false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return errno == ENOENT || errno == ENOTDIR; // no file there (ENOTDIR: a file stands in for a folder)
    exists = true;
    char buffer[65536];
    size_t n;
    // Settings are small; anything near this size is not a settings file.
    constexpr size_t kLimit = 16u << 20;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        text.append(buffer, n);
        if (text.size() > kLimit)
            break;
    }
    const bool ok = !std::ferror(f) && text.size() <= kLimit;
    std::fclose(f);
    return ok;
}

class RegistryRegistry {
  public:
    std::mutex mutex;
    std::set<KeyHandle*> handles;
    std::map<std::u16string, std::unique_ptr<Store>> stores; // by lower-cased "company\product"

    // The store of a key path below HKEY_CURRENT_USER ("Software", company, product, sections...), or null
    // when the path lies outside every product key.
    Store* store_for(HKEY root, const std::vector<std::u16string>& c) {
        if (root != HKEY_CURRENT_USER || c.size() < 3 || !equal_nocase(c[0], u"Software") ||
            !safe_folder_word(c[1]) || !safe_folder_word(c[2]))
            return nullptr;
        const std::u16string id = registry_lower(c[1] + u"\\" + c[2]);
        auto it = stores.find(id);
        if (it != stores.end())
            return it->second.get();
        auto store = std::make_unique<Store>();
        std::string company, product;
        to_utf8(c[1], company);
        to_utf8(c[2], product);
        store->file = SettingsFolder() + "/" + company + "/" + product + "/settings.ini";
        load(*store);
        return stores.emplace(id, std::move(store)).first->second.get();
    }

    static void load(Store& store) {
        std::string text, error;
        bool exists;
        if (!read_file(store.file, text, exists))
            error = "cannot be read";
        else if (exists && !parse(text, store.keys, error))
            ;
        else {
            store.exists = exists;
            if (!exists)
                store.keys.clear();
            return;
        }
        // An earlier damaged file stays: the new one takes the first free of .bad, .bad.2, .bad.3, ...
        std::string bad = store.file + ".bad";
        for (int n = 2; n <= 1000 && access(bad.c_str(), F_OK) == 0; ++n)
            bad = store.file + ".bad." + std::to_string(n);
        const bool kept = rename(store.file.c_str(), bad.c_str()) == 0;
        report("Settings file " + store.file + " is damaged (" + error + "); " +
               (kept ? "kept as " + bad : std::string("could not be moved aside")) + ", defaults are used.");
        store.keys.clear();
        store.exists = false;
    }
};

RegistryRegistry& registry() {
    // Never destroyed: destructors of static objects write settings at exit.
    static RegistryRegistry* r = new RegistryRegistry();
    return *r;
}

bool is_predefined(HKEY k) {
    return k == HKEY_CLASSES_ROOT || k == HKEY_CURRENT_USER || k == HKEY_LOCAL_MACHINE || k == HKEY_USERS;
}

// Splits a sub-key path on backslashes; empty components (doubled or trailing separators) are dropped.
void append_path(std::vector<std::u16string>& out, LPCWSTR sub) {
    if (!sub)
        return;
    std::u16string part;
    for (const char16_t* p = sub;; ++p) {
        if (*p == u'\\' || *p == 0) {
            if (!part.empty())
                out.push_back(part);
            part.clear();
            if (*p == 0)
                break;
        } else {
            part += *p;
        }
    }
}

std::u16string section_of(const std::vector<std::u16string>& c) {
    std::u16string path;
    for (size_t i = 3; i < c.size(); ++i)
        path += (i > 3 ? u"\\" : u"") + c[i];
    return path;
}

std::u16string value_name(LPCWSTR name) {
    return name ? std::u16string(name) : std::u16string();
}

// Resolves hKey + lpSubKey; false for an unknown handle.
bool registry_resolve(RegistryRegistry& r, HKEY hKey, LPCWSTR sub, HKEY& root,
                      std::vector<std::u16string>& c) {
    if (is_predefined(hKey)) {
        root = hKey;
        c.clear();
    } else {
        KeyHandle* h = (KeyHandle*)hKey;
        if (!r.handles.count(h))
            return false;
        root = h->root;
        c = h->components;
    }
    append_path(c, sub);
    return true;
}

// Whether the key exists. Keys above a product key always exist, as they do on every system.
bool key_exists(RegistryRegistry& r, HKEY root, const std::vector<std::u16string>& c) {
    if (root == HKEY_CURRENT_USER && c.size() < 3)
        return c.empty() || equal_nocase(c[0], u"Software");
    Store* store = r.store_for(root, c);
    if (!store || !store->exists)
        return false;
    const std::u16string section = section_of(c);
    if (section.empty())
        return true;
    // A key exists when it or a key below it is stored.
    for (const Key& k : store->keys)
        if (equal_nocase(k.path, section) ||
            (k.path.size() > section.size() && k.path[section.size()] == u'\\' &&
             equal_nocase(k.path.substr(0, section.size()), section)))
            return true;
    return false;
}

HKEY new_handle(RegistryRegistry& r, HKEY root, std::vector<std::u16string> c, REGSAM access) {
    KeyHandle* h = new KeyHandle{root, std::move(c), access};
    r.handles.insert(h);
    return (HKEY)h;
}

// The value list of an open handle's key, for reading or writing.
LSTATUS open_values(RegistryRegistry& r, HKEY hKey, REGSAM needed, Store*& store, std::u16string& section) {
    if (is_predefined(hKey))
        return ERROR_FILE_NOT_FOUND;
    KeyHandle* h = (KeyHandle*)hKey;
    if (!r.handles.count(h))
        return ERROR_INVALID_HANDLE;
    if ((h->access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    store = r.store_for(h->root, h->components);
    if (!store)
        return needed == KEY_SET_VALUE ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    section = section_of(h->components);
    return ERROR_SUCCESS;
}

} // namespace

namespace platform {

void SetRegistryLogSink(RegistryLogSink sink) {
    g_registry_sink.store(sink, std::memory_order_release);
}

uint64_t RegistryChangeSerial() {
    return g_change_serial.load(std::memory_order_acquire);
}

void SetRegistryDurableWritesForTesting(bool durable) {
    g_durable.store(durable, std::memory_order_relaxed);
}

void ResetRegistryForTesting() {
    RegistryRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.stores.clear();
    note_change();
}

} // namespace platform

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    RegistryRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    HKEY root;
    std::vector<std::u16string> c;
    if (!registry_resolve(r, hKey, lpSubKey, root, c))
        return ERROR_INVALID_HANDLE;
    if (!key_exists(r, root, c))
        return ERROR_FILE_NOT_FOUND;
    *phkResult = new_handle(r, root, std::move(c), samDesired);
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired, const void*,
                        PHKEY phkResult, LPDWORD lpdwDisposition) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    RegistryRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    HKEY root;
    std::vector<std::u16string> c;
    if (!registry_resolve(r, hKey, lpSubKey, root, c))
        return ERROR_INVALID_HANDLE;
    const bool existed = key_exists(r, root, c);
    if (!existed) {
        Store* store = r.store_for(root, c);
        if (!store)
            return ERROR_ACCESS_DENIED;
        const Store before = *store;
        store->exists = true;
        if (!store->find(u""))
            store->keys.insert(store->keys.begin(), Key{});
        std::u16string path;
        for (size_t i = 3; i < c.size(); ++i) {
            path += (i > 3 ? u"\\" : u"") + c[i];
            if (!store->find(path))
                store->keys.push_back(Key{path, {}});
        }
        if (LSTATUS status = persist(*store); status != ERROR_SUCCESS) {
            *store = before;
            return status;
        }
        note_change();
    }
    if (lpdwDisposition)
        *lpdwDisposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *phkResult = new_handle(r, root, std::move(c), samDesired);
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData) {
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    RegistryRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    Store* store;
    std::u16string section;
    if (LSTATUS status = open_values(r, hKey, KEY_QUERY_VALUE, store, section); status != ERROR_SUCCESS)
        return status;
    const Key* key = store->exists ? store->find(section) : nullptr;
    if (!key)
        return ERROR_FILE_NOT_FOUND;
    const std::u16string name = value_name(lpValueName);
    for (const RegistryValue& v : key->values) {
        if (!equal_nocase(v.name, name))
            continue;
        if (lpType)
            *lpType = v.type;
        if (!lpcbData)
            return ERROR_SUCCESS;
        const DWORD size = (DWORD)v.data.size();
        if (lpData && *lpcbData < size) {
            *lpcbData = size;
            return ERROR_MORE_DATA;
        }
        if (lpData && size)
            std::memcpy(lpData, v.data.data(), size);
        *lpcbData = size;
        return ERROR_SUCCESS;
    }
    return ERROR_FILE_NOT_FOUND;
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                       DWORD cbData) {
    if (!lpData && cbData)
        return ERROR_INVALID_PARAMETER;
    RegistryRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    Store* store;
    std::u16string section;
    if (LSTATUS status = open_values(r, hKey, KEY_SET_VALUE, store, section); status != ERROR_SUCCESS)
        return status;
    RegistryValue v{value_name(lpValueName), dwType, std::vector<BYTE>(lpData, lpData + cbData)};
    const Store before = *store;
    store->exists = true;
    if (!store->find(u""))
        store->keys.insert(store->keys.begin(), Key{});
    Key* key = store->find(section);
    if (!key) {
        store->keys.push_back(Key{section, {}});
        key = &store->keys.back();
    }
    auto it = std::find_if(key->values.begin(), key->values.end(),
                           [&v](const RegistryValue& o) { return equal_nocase(o.name, v.name); });
    if (it != key->values.end()) {
        if (it->type == v.type && it->data == v.data && before.exists)
            return ERROR_SUCCESS; // nothing changes: no rewrite
        it->type = v.type;
        it->data = std::move(v.data);
    } else {
        key->values.push_back(std::move(v));
    }
    if (LSTATUS status = persist(*store); status != ERROR_SUCCESS) {
        *store = before;
        return status;
    }
    note_change();
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    RegistryRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    Store* store;
    std::u16string section;
    if (LSTATUS status = open_values(r, hKey, KEY_SET_VALUE, store, section); status != ERROR_SUCCESS)
        return status;
    Key* key = store->exists ? store->find(section) : nullptr;
    if (!key)
        return ERROR_FILE_NOT_FOUND;
    const std::u16string name = value_name(lpValueName);
    auto it = std::find_if(key->values.begin(), key->values.end(),
                           [&name](const RegistryValue& o) { return equal_nocase(o.name, name); });
    if (it == key->values.end())
        return ERROR_FILE_NOT_FOUND;
    const Store before = *store;
    key->values.erase(it);
    if (LSTATUS status = persist(*store); status != ERROR_SUCCESS) {
        *store = before;
        return status;
    }
    note_change();
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY hKey) {
    if (is_predefined(hKey))
        return ERROR_SUCCESS;
    RegistryRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    KeyHandle* h = (KeyHandle*)hKey;
    if (!r.handles.erase(h))
        return ERROR_INVALID_HANDLE;
    delete h;
    return ERROR_SUCCESS;
}
