#include "qlib/File.h"

#include "platform/win32/files.h"
#include "qlib/PackArchive.h"
#include "qlib/SystemServices.h"
#include "qlib/log.h"

#include <cstring>
#include <mutex>

const WCHAR kLocalizeMarker[] = u"@LOCALIZAE_POINT@|\\";

std::u16string PathForMessages(LPCWSTR path, const WCHAR* fallback) {
    if (!path)
        return fallback ? fallback : u"";
    std::u16string text = path;
    const std::u16string marker = kLocalizeMarker;
    for (size_t at = text.find(marker); at != std::u16string::npos; at = text.find(marker, at))
        text.erase(at, marker.size());
    return text;
}

namespace {

constexpr size_t kMarkerLength = 19;
constexpr WCHAR kEnglishFolder[] = u"en-US";

std::mutex g_language_mutex;
std::u16string g_language_folder = kEnglishFolder;

bool is_unc(LPCWSTR p) {
    return p && p[0] == u'\\' && p[1] == u'\\';
}

// Relative paths are taken relative to the program folder.
std::u16string disk_path(LPCWSTR path) {
    if (!PathIsRelativeW(path) || is_unc(path))
        return path;
    WCHAR combined[MAX_PATH * 4];
    if (!PathCombineW(combined, FilesProgramFolder().c_str(), path))
        return path;
    return combined;
}

std::u16string file_canonical(LPCWSTR path) {
    if (!Utf16Find(path, u".\\"))
        return path;
    std::u16string out(33028, u'\0');
    if (!PathCanonicalizeW(out.data(), path))
        return path;
    out.resize(Utf16Length(out.c_str()));
    return out;
}

bool contains_ignore_case_at(const std::u16string& text, size_t at, const std::u16string& what) {
    return at + what.size() <= text.size() &&
           Utf16EqualsIgnoreCaseAscii(std::u16string_view(text).substr(at, what.size()), what);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// _CFile

BOOL _CFile::open(LPCWSTR path, DWORD access, DWORD share, DWORD disposition, DWORD flags_and_attributes) {
    if (is_open())
        close(true);
    handle = CreateFileW(path, access, share, nullptr, disposition, flags_and_attributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE && (access & GENERIC_WRITE) &&
        GetLastError() == ERROR_PATH_NOT_FOUND && path) {
        std::u16string folder = path;
        const size_t cut = folder.find_last_of(u"\\/");
        if (cut != std::u16string::npos && cut > 0) {
            folder.resize(cut);
            SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
            handle = CreateFileW(path, access, share, nullptr, disposition, flags_and_attributes, nullptr);
        }
    }
    if (handle == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return FALSE;
    }
    writable_ = (access & GENERIC_WRITE) != 0;
    error = 0;
    return TRUE;
}

BOOL _CFile::seek(ULONGLONG offset) {
    LARGE_INTEGER to;
    to.QuadPart = (LONGLONG)offset;
    if (offset > (ULONGLONG)INT64_MAX || !SetFilePointerEx(handle, to, nullptr, FILE_BEGIN)) {
        error = offset > (ULONGLONG)INT64_MAX ? ERROR_NEGATIVE_SEEK : GetLastError();
        return FALSE;
    }
    return TRUE;
}

BOOL _CFile::read_exact(void* buffer, DWORD size) {
    DWORD got = 0;
    if (!ReadFile(handle, buffer, size, &got, nullptr)) {
        error = GetLastError();
        return FALSE;
    }
    if (got != size) {
        error = ERROR_HANDLE_EOF;
        return FALSE;
    }
    return TRUE;
}

DWORD _CFile::read_exact_at(ULONGLONG offset, void* buffer, DWORD size) const {
    OVERLAPPED at{};
    at.Offset = (DWORD)offset;
    at.OffsetHigh = (DWORD)(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(handle, buffer, size, &got, &at))
        return GetLastError();
    return got == size ? 0 : (DWORD)ERROR_HANDLE_EOF;
}

BOOL _CFile::write_exact(const void* buffer, DWORD size) {
    DWORD put = 0;
    if (!WriteFile(handle, buffer, size, &put, nullptr)) {
        error = GetLastError();
        return FALSE;
    }
    if (put != size) {
        error = ERROR_WRITE_FAULT;
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}

BOOL _CFile::size(ULONGLONG* out) {
    LARGE_INTEGER s;
    if (!GetFileSizeEx(handle, &s)) {
        error = GetLastError();
        return FALSE;
    }
    *out = (ULONGLONG)s.QuadPart;
    return TRUE;
}

BOOL _CFile::close(bool flush) {
    if (!is_open())
        return FALSE;
    BOOL ok = TRUE;
    if (flush && writable_ && !FlushFileBuffers(handle)) {
        error = GetLastError();
        ok = FALSE;
    }
    if (!CloseHandle(handle)) {
        error = GetLastError();
        ok = FALSE;
    }
    handle = INVALID_HANDLE_VALUE;
    writable_ = false;
    return ok;
}

// ---------------------------------------------------------------------------------------------------------
// Folders

std::u16string FilesProgramFolder() {
    // Nothing kept here: tests move the program folder between cases, and GetModuleFileNameW keeps the
    // program's path until the folder moves.
    std::u16string path = GetModulePath();
    const size_t cut = path.find_last_of(u"\\/");
    path.resize(cut == std::u16string::npos ? 0 : cut);
    path += u'\\';
    return path;
}

void SetFileLanguageFolder(const std::u16string& tag) {
    std::lock_guard<std::mutex> lock(g_language_mutex);
    g_language_folder = tag;
}

std::u16string GetFileLanguageFolder() {
    std::lock_guard<std::mutex> lock(g_language_mutex);
    return g_language_folder;
}

// ---------------------------------------------------------------------------------------------------------
// Resolution and existence

static ResolvedFileName resolve(LPCWSTR path, std::u16string* owned, ResolveInfo* request) {
    auto same = [&]() { return owned ? ResolvedFileName(std::move(*owned)) : ResolvedFileName(path); };
    if (request) {
        request->had_marker = false;
        request->found_on_disk = false;
    }
    if (!path || !*path)
        return same();
    const WCHAR* marker = Utf16Find(path, kLocalizeMarker);
    if (!marker)
        return same();
    if (request)
        request->had_marker = true;
    const std::u16string prefix(path, marker);
    const std::u16string rest(marker + kMarkerLength);
    const std::u16string language = GetFileLanguageFolder();
    std::u16string candidates[3];
    int count = 0;
    if (!language.empty())
        candidates[count++] = prefix + language + u"\\" + rest;
    const int neutral = count;
    candidates[count++] = prefix + rest;
    if (!Utf16EqualsIgnoreCaseAscii(language, kEnglishFolder))
        candidates[count++] = prefix + kEnglishFolder + u"\\" + rest;
    for (int i = 0; i < count; ++i) {
        if (LocateFile(candidates[i].c_str(), request ? request->find : nullptr,
                       request ? request->where : nullptr, false)) {
            if (request)
                request->found_on_disk = true;
            return ResolvedFileName(std::move(candidates[i]));
        }
    }
    return ResolvedFileName(std::move(candidates[neutral]));
}

ResolvedFileName ResolveFileName(LPCWSTR path, ResolveInfo* request) {
    return resolve(path, nullptr, request);
}

ResolvedFileName ResolveFileName(std::u16string owned, ResolveInfo* request) {
    // The text moves into the result when it needs no change; keep a copy to search.
    const std::u16string text = owned;
    return resolve(text.c_str(), &owned, request);
}

bool LocateFile(LPCWSTR path, FileFindData* find, int* where, bool archives_allowed) {
    if (!path || !*path)
        return false;
    const std::u16string disk = disk_path(path);
    if (find) {
        WIN32_FIND_DATAW d;
        HANDLE h = FindFirstFileW(disk.c_str(), &d);
        if (h != INVALID_HANDLE_VALUE) {
            FindClose(h);
            if (where)
                *where = 0;
            find->name = disk;
            find->size = ((ULONGLONG)d.nFileSizeHigh << 32) | d.nFileSizeLow;
            find->write_time = d.ftLastWriteTime;
            return true;
        }
    } else {
        const DWORD attributes = GetFileAttributesW(disk.c_str());
        bool on_disk;
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            on_disk = (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        } else {
            const DWORD e = GetLastError();
            on_disk = false;
            if (e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND) {
                WIN32_FIND_DATAW d;
                HANDLE h = FindFirstFileW(disk.c_str(), &d);
                if (h != INVALID_HANDLE_VALUE) {
                    FindClose(h);
                    on_disk = true;
                }
            }
        }
        if (on_disk) {
            if (where)
                *where = 0;
            return true;
        }
    }
    if (!archives_allowed)
        return false;
    if (where)
        *where = 1;
    FileFindData local;
    return FindInPackArchives(find ? find : &local, file_canonical(path).c_str()) != FALSE;
}

bool FileExists(LPCWSTR path, FileFindData* find, int* where) {
    ResolveInfo info;
    info.find = find;
    info.where = where;
    const ResolvedFileName r = ResolveFileName(path, &info);
    if (info.found_on_disk)
        return true;
    return LocateFile(r.path(), find, where, true);
}

bool FileExistsA(LPCSTR path, FileFindData* find) {
    if (!path)
        return false;
    const std::u16string wide = ConvertAnsiToWide(path, std::strlen(path));
    return FileExists(wide.c_str(), find, nullptr);
}

FileFindDataA ToFileFindDataA(const FileFindData& wide) {
    FileFindDataA narrow;
    narrow.name = ConvertWideToAnsi(wide.name.data(), wide.name.size());
    narrow.size = wide.size;
    narrow.write_time = wide.write_time;
    return narrow;
}

// ---------------------------------------------------------------------------------------------------------
// Loading

BYTE* LoadResolvedFile(const ResolvedFileName& name, DWORD* size_out, DWORD size_limit) {
    if (size_out)
        *size_out = 0;
    FileFindData found;
    int where = 0;
    LPCWSTR path = name.path();
    if (!LocateFile(path, &found, &where, true)) {
        quillon::log_print_w(u"%s \"%s\"", u"File not found.", path ? path : u"(NULL)");
        return nullptr;
    }
    DWORD size = (DWORD)found.size;
    if (size_limit && size_limit < size)
        size = size_limit;
    // An archive member read whole is given room past its end, so its inflate runs the fast loop to its last
    // byte; a sound member still ends at its size.
    const bool room = where != 0 && size == found.size && size <= 0xFFFFFFFFu - PackMemberReader::kFastRoom;
    BYTE* block = (BYTE*)LocalAlloc(LMEM_FIXED, (SIZE_T)size + (room ? PackMemberReader::kFastRoom : 4));
    if (!block)
        return nullptr;
    std::memset(block + size, 0, 4);
    DWORD got = 0;
    bool ok;
    if (where == 0) {
        _CFile f;
        ok = f.open(found.name.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN) &&
             ReadFile(f.handle, block, size, &got, nullptr);
        if (ok && got < size)
            std::memset(block + got, 0, 4);
    } else {
        ok = ReadFromPackArchive(file_canonical(path).c_str(), block,
                                 room ? size + (DWORD)PackMemberReader::kFastRoom : size, &got) != FALSE;
    }
    if (size_out)
        *size_out = got;
    if (!ok) {
        LocalFree(block);
        return nullptr;
    }
    return block;
}

BYTE* LoadFile(LPCWSTR path, DWORD* size_out, DWORD size_limit) {
    return LoadResolvedFile(ResolveFileName(path), size_out, size_limit);
}

std::pair<BYTE*, DWORD> quillon::read_resource_file(LPCWSTR path) {
    DWORD size = 0;
    BYTE* block = LoadFile(path, &size, 0);
    return {block, block ? size : 0};
}

HRESULT LocalizePath(LPWSTR out, size_t capacity, LPCWSTR path) {
    if (!out || !path)
        return E_INVALIDARG;
    if (capacity == 0)
        return STRSAFE_E_INSUFFICIENT_BUFFER;
    out[0] = 0;
    auto put = [&](const std::u16string& s, HRESULT result) -> HRESULT {
        if (s.size() + 1 > capacity)
            return STRSAFE_E_INSUFFICIENT_BUFFER;
        std::memcpy(out, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
        return result;
    };
    const std::u16string given = path;
    const std::u16string program = FilesProgramFolder().c_str();
    std::u16string relative;
    if (PathIsRelativeW(path) && !is_unc(path))
        relative = given;
    else if (contains_ignore_case_at(given, 0, program))
        relative = given.substr(program.size());
    else
        return put(given, 1);
    if (Utf16Find(path, kLocalizeMarker))
        return put(given, 1);
    const std::u16string language = GetFileLanguageFolder();
    std::u16string folders[2];
    int nfolders = 0;
    if (!language.empty())
        folders[nfolders++] = language + u"\\";
    if (!Utf16EqualsIgnoreCaseAscii(language, kEnglishFolder))
        folders[nfolders++] = std::u16string(kEnglishFolder) + u"\\";
    // A path that already names a language folder (at its start or after a backslash) stays as it is.
    for (int i = 0; i < nfolders; ++i) {
        const std::u16string& f = folders[i];
        if (contains_ignore_case_at(relative, 0, f))
            return put(given, 1);
        for (size_t at = relative.find(u'\\'); at != std::u16string::npos; at = relative.find(u'\\', at + 1))
            if (contains_ignore_case_at(relative, at + 1, f))
                return put(given, 1);
    }
    auto try_language = [&](const std::u16string& folder) -> std::u16string {
        std::u16string a = program + folder + relative;
        if (FileExists(a.c_str()))
            return a;
        const size_t slash = relative.find(u'\\');
        if (slash != std::u16string::npos) {
            std::u16string b = program + relative.substr(0, slash + 1) + folder + relative.substr(slash + 1);
            if (FileExists(b.c_str()))
                return b;
        }
        return {};
    };
    if (!language.empty()) {
        std::u16string hit = try_language(language + u"\\");
        if (!hit.empty())
            return put(hit, 0);
    }
    if (FileExists(path))
        return put(given, 0);
    if (!Utf16EqualsIgnoreCaseAscii(language, kEnglishFolder)) {
        std::u16string hit = try_language(std::u16string(kEnglishFolder) + u"\\");
        if (!hit.empty())
            return put(hit, 0);
    }
    return put(given, 1);
}
