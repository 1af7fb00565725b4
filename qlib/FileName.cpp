#include "qlib/FileName.h"

#include "qlib/File.h"
#include "qlib/HResult.h"
#include "qlib/TextEncoding.h"
#include "qlib/log.h"

#include <cstring>
#include <map>
#include <mutex>
#include <optional>

namespace {

constexpr HRESULT kUnknownKind = (HRESULT)0x8007054F;

struct ReadRow {
    int kind;
    const WCHAR* localised_prefix; // nullptr: not localised
    const WCHAR* pattern;
    const WCHAR* extension;
    int next;
};

struct WriteRow {
    int kind;
    int root;
    const WCHAR* pattern;
    const WCHAR* extension;
    int next;
};

const ReadRow kReadTable[] = {
    {0, nullptr, u"%s", nullptr, -1},
    {1, nullptr, u"music\\bgm%02da", u".wav", -1},
    {2, nullptr, u"movie\\%s", u".avi", -1},
    {3, u"doc\\", u"%s", nullptr, -1},
    {4, u"", u"data\\%s", u".dat", -1},
    {5, u"", u"sprite\\%s", u".spr", -1},
    {6, u"", u"script\\%s", u".scb", -1},
    {7, u"", u"script\\%s", u".lua", -1},
    {8, nullptr, u"sound\\%s", u".ogg", 9},
    {9, nullptr, u"sound\\%s", u".wav", -1},
    {10, u"", u"voice\\%s", u".ogg", 11},
    {11, u"", u"voice\\%s", u".wav", -1},
    {12, nullptr, u"shader\\%s", u".fxo", 13},
    {13, nullptr, u"shader\\%s", u".fx", -1},
    {14, u"", u"articulated\\%s", u".sspj", 15},
    {15, u"", u"articulated\\%s", u".bpj", -1},
    {16, u"", u"model\\%s", u".model3.json", -1},
    {17, u"", u"bmp\\%s", u".png", 18},
    {18, u"", u"bmp\\%s", u".jpg", -1},
    {19, u"", u"bmp\\effect\\%s", u".png", -1},
    {20, u"", u"mesh\\%s", u".x", -1},
    {21, nullptr, u"mesh\\map\\%s", u".x", -1},
    {22, nullptr, u"mesh\\map\\%sway", u".x", -1},
    {23, nullptr, u"mesh\\map\\%splane", u".x", -1},
    {24, u"", u"mesh\\obj\\%s", u".x", -1},
    {25, u"", u"mesh\\enemy\\%s", u".x", -1},
    {26, nullptr, u"mesh\\effect\\%s", u".x", -1},
    {27, nullptr, u"mesh\\bmd\\%s", u".bmd", -1},
    {-1, nullptr, nullptr, nullptr, -1},
};

const WriteRow kWriteTable[] = {
    {0, 1, u"%s", nullptr, -1},
    {1, 1, u"save\\save%03d", u".dat", -1},
    {2, 3, u"save\\save%03d", u".dat", -1},
    {3, 2, u"%s\\%s", u".tmp", -1},
    {4, 1, u"edit\\%s", nullptr, -1},
    {-1, 0, nullptr, nullptr, -1},
};

struct Tables {
    std::recursive_mutex mutex;
    std::map<int, ReadRow> read;
    std::map<int, WriteRow> write;
    std::u16string user_suffix = u"\\";
    std::u16string documents_suffix = u"\\";
    std::u16string roots[4];
};

Tables& tables() {
    static Tables t;
    return t;
}

std::u16string make_suffix(LPCWSTR text) {
    if (!text || !*text)
        return u"\\";
    std::u16string s = text;
    if (s[0] != u'\\')
        s.insert(s.begin(), u'\\');
    if (s.back() != u'\\')
        s += u'\\';
    return s;
}

std::u16string documents_folder() {
    WCHAR buf[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, buf)))
        return {};
    return buf;
}

// A name from data may not be absolute and may not climb out of its folder.
bool escapes_folder(const WCHAR* text, size_t length) {
    if (length == 0)
        return false;
    if (text[0] == u'\\' || text[0] == u'/' || (length >= 2 && text[1] == u':'))
        return true;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i) {
        if (i == length || text[i] == u'\\' || text[i] == u'/') {
            if (i - start == 2 && text[start] == u'.' && text[start + 1] == u'.')
                return true;
            start = i + 1;
        }
    }
    return false;
}

bool has_extension(const WCHAR* path, size_t length) {
    for (size_t i = length; i > 0; --i) {
        const WCHAR c = path[i - 1];
        if (c == u'\\' || c == u'/')
            return false;
        if (c == u'.')
            return true;
    }
    return false;
}

HRESULT append(LPWSTR buffer, size_t capacity, size_t& length, const std::u16string& text) {
    if (length + text.size() + 1 > capacity)
        return STRSAFE_E_INSUFFICIENT_BUFFER;
    std::memcpy(buffer + length, text.data(), text.size() * sizeof(WCHAR));
    length += text.size();
    buffer[length] = 0;
    return S_OK;
}

HRESULT report(LPWSTR buffer, size_t capacity, HRESULT code) {
    if (buffer && capacity)
        buffer[0] = 0;
    quillon::log_print_w(u"error: CreateFileName: %08x %S", (unsigned)code, HResultName(code));
    return code;
}

struct Row {
    const WCHAR* pattern;
    const WCHAR* extension;
    int next;
};

// Builds one row's path into the buffer: root, optional localised prefix and marker, the formatted
// pattern, the default extension.
HRESULT file_name_build(LPWSTR buffer, size_t capacity, const std::u16string& root,
                        const WCHAR* localised_prefix, const Row& row, bool check_name, va_list args) {
    if (!buffer)
        return report(buffer, capacity, E_INVALIDARG);
    if (capacity == 0)
        return report(buffer, capacity, STRSAFE_E_INSUFFICIENT_BUFFER);
    buffer[0] = 0;
    size_t length = 0;
    HRESULT hr = append(buffer, capacity, length, root);
    if (SUCCEEDED(hr) && localised_prefix) {
        hr = append(buffer, capacity, length, localised_prefix);
        if (SUCCEEDED(hr))
            hr = append(buffer, capacity, length, kLocalizeMarker);
    }
    if (FAILED(hr))
        return report(buffer, capacity, hr);
    va_list copy;
    va_copy(copy, args);
    const int needed = _vscwprintf(row.pattern, copy);
    va_end(copy);
    if (needed < 0)
        return report(buffer, capacity, E_INVALIDARG);
    if (length + (size_t)needed + 1 > capacity)
        return report(buffer, capacity, STRSAFE_E_INSUFFICIENT_BUFFER);
    va_copy(copy, args);
    const int written = _vsnwprintf(buffer + length, capacity - length, row.pattern, copy);
    va_end(copy);
    if (written != needed)
        return report(buffer, capacity, E_INVALIDARG);
    if (check_name && escapes_folder(buffer + length, (size_t)written)) {
        quillon::log_print_w(u"error: CreateFileName: name leaves its folder \"%s\"", buffer + length);
        return report(buffer, capacity, E_INVALIDARG);
    }
    length += (size_t)written;
    if (row.extension && !has_extension(buffer, length)) {
        hr = append(buffer, capacity, length, row.extension);
        if (FAILED(hr))
            return report(buffer, capacity, hr);
    }
    return S_OK;
}

} // namespace

void SetupFileNameTables(LPCWSTR user_root_suffix) {
    Tables& t = tables();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    std::map<int, ReadRow> read;
    for (const ReadRow* r = kReadTable; r->kind >= 0; ++r)
        read[r->kind] = *r;
    t.read.swap(read);
    std::map<int, WriteRow> write;
    for (const WriteRow* r = kWriteTable; r->kind >= 0; ++r)
        write[r->kind] = *r;
    t.write.swap(write);
    t.user_suffix = make_suffix(user_root_suffix);
    t.roots[1].clear();
    t.documents_suffix = make_suffix(u"");
    t.roots[3].clear();
}

std::u16string GetUserRootFolder(int root_kind) {
    Tables& t = tables();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    if (root_kind < 0 || root_kind > 3)
        return {};
    std::u16string& cached = t.roots[root_kind];
    if (!cached.empty())
        return cached;
    std::u16string folder;
    switch (root_kind) {
    case 1:
        folder = documents_folder();
        if (!folder.empty())
            folder += t.user_suffix;
        break;
    case 2: {
        WCHAR buf[MAX_PATH] = {};
        const DWORD n = GetTempPathW(MAX_PATH, buf);
        if (n > 0 && n < MAX_PATH)
            folder = buf;
        break;
    }
    case 3:
        folder = documents_folder();
        if (!folder.empty())
            folder += t.documents_suffix;
        break;
    default:
        break;
    }
    // Joining a folder and a suffix may double the backslash.
    for (size_t at = folder.find(u"\\\\", 1); at != std::u16string::npos; at = folder.find(u"\\\\", at))
        folder.erase(at, 1);
    if (!folder.empty() && folder.back() != u'\\')
        folder += u'\\';
    cached = folder;
    return cached;
}

namespace {

HRESULT build_file_name(LPWSTR buffer, size_t capacity, const std::u16string& program, int kind,
                        va_list args) {
    Tables& t = tables();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    for (;;) {
        auto it = t.read.find(kind);
        if (it == t.read.end()) {
            if (buffer && capacity)
                buffer[0] = 0;
            return kUnknownKind;
        }
        const ReadRow& r = it->second;
        const HRESULT hr = file_name_build(buffer, capacity, program, r.localised_prefix,
                                           Row{r.pattern, r.extension, r.next}, true, args);
        if (FAILED(hr))
            return hr;
        if (r.next < 0 || FileExists(buffer))
            return S_OK;
        kind = r.next;
    }
}

} // namespace

HRESULT CreateFileNameV(LPWSTR buffer, size_t capacity, int kind, va_list args) {
    return build_file_name(buffer, capacity, FilesProgramFolder(), kind, args);
}

HRESULT CreateUserFileNameV(LPWSTR buffer, size_t capacity, int kind, va_list args) {
    Tables& t = tables();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    for (;;) {
        auto it = t.write.find(kind);
        if (it == t.write.end()) {
            if (buffer && capacity)
                buffer[0] = 0;
            return kUnknownKind;
        }
        const WriteRow& r = it->second;
        const HRESULT hr =
            file_name_build(buffer, capacity, GetUserRootFolder(r.root), nullptr,
                            Row{r.pattern, r.extension, r.next}, r.kind == 3 || r.kind == 4, args);
        if (FAILED(hr))
            return hr;
        if (r.next < 0 || FileExists(buffer))
            return S_OK;
        kind = r.next;
    }
}

HRESULT CreateFileName(LPWSTR buffer, size_t capacity, int kind, ...) {
    va_list ap;
    va_start(ap, kind);
    const HRESULT hr = CreateFileNameV(buffer, capacity, kind, ap);
    va_end(ap);
    return hr;
}

HRESULT CreateUserFileName(LPWSTR buffer, size_t capacity, int kind, ...) {
    va_list ap;
    va_start(ap, kind);
    const HRESULT hr = CreateUserFileNameV(buffer, capacity, kind, ap);
    va_end(ap);
    return hr;
}

LPCWSTR CreateFileName(int kind, ...) {
    const std::u16string program = FilesProgramFolder();
    const size_t capacity = Utf16Length(program.c_str()) + 260;
    WCHAR* buffer = TRANS_CODE::wchar_work_buffer(capacity).buffer;
    va_list ap;
    va_start(ap, kind);
    const HRESULT hr = build_file_name(buffer, capacity, program, kind, ap);
    va_end(ap);
    if (FAILED(hr))
        buffer[0] = 0;
    return buffer;
}

LPCWSTR CreateUserFileName(int kind, ...) {
    int root = -1;
    {
        Tables& t = tables();
        std::lock_guard<std::recursive_mutex> lock(t.mutex);
        auto it = t.write.find(kind);
        if (it != t.write.end())
            root = it->second.root;
    }
    const size_t capacity = GetUserRootFolder(root).size() + 260;
    WCHAR* buffer = TRANS_CODE::wchar_work_buffer(capacity).buffer;
    va_list ap;
    va_start(ap, kind);
    const HRESULT hr = CreateUserFileNameV(buffer, capacity, kind, ap);
    va_end(ap);
    if (FAILED(hr))
        buffer[0] = 0;
    return buffer;
}

std::u16string GetExecutablePath() {
    WCHAR buf[MAX_PATH * 4] = {};
    const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH * 4);
    return std::u16string(buf, n < MAX_PATH * 4 ? n : 0);
}

LPCWSTR quillon::tls_resource_path(int kind, LPCSTR name) {
    thread_local WCHAR wide[514];
    wide[0] = 0;
    if (name)
        TRANS_CODE::ansi_to_wide_path(name, wide);
    return CreateFileName(kind, wide);
}
