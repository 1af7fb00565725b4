#include "qlib/SaveFile.h"

#include "platform/win32/files.h"
#include "platform/win32/time.h"
#include "qlib/Zip.h"
#include "qlib/log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void continuation(LPCWSTR temp_path) {
    quillon::log_print_w(u" + \"%s\"", temp_path);
}

void dash_line(const char* text) {
    if (quillon::log_enabled.load())
        WriteLogLineMB(0 /* the thread ANSI code page */, text, true);
}

int call_writer(const FileWriter& writer, _CFile& file) {
    if (!writer)
        return 0;
    try {
        return writer(file);
    } catch (...) {
        return 0;
    }
}

const SaveTempFileOps* g_temp_ops = nullptr;

DWORD make_new_file(LPCWSTR path) {
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_ALREADY_EXISTS ? (DWORD)ERROR_FILE_EXISTS : error;
    }
    CloseHandle(h);
    return ERROR_SUCCESS;
}

const SaveTempFileOps& file_system_ops() {
    static const SaveTempFileOps ops{
        [](LPCWSTR folder, LPCWSTR prefix, LPWSTR out) { return GetTempFileNameW(folder, prefix, 0, out); },
        make_new_file};
    return ops;
}

// Makes the temporary file next to the target; creates a missing target folder once.
UINT make_temp(const std::u16string& folder, WCHAR* temp) {
    UINT n = MakeSaveTempFile(folder.c_str(), temp, g_temp_ops);
    if (n != 0)
        return n;
    const DWORD error = GetLastError();
    if (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) {
        SetLastError(error);
        return 0;
    }
    const int made = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS) {
        SetLastError((DWORD)made);
        return 0;
    }
    return MakeSaveTempFile(folder.c_str(), temp, g_temp_ops);
}

} // namespace

int StandardWriter::operator()(_CFile& file) const {
    if (!data)
        return 1;
    if (!file.write_exact(data, size)) {
        quillon::log_print("StandardWriter:_CFile::write: error. %lu", file.error);
        return 0;
    }
    return 1;
}

int SaveFile(LPCWSTR path, const FileWriter& writer, BYTE flush) {
    if (!path || !*path)
        return 0;
    if (!writer) {
        // Nothing to write: the target stays as it is.
        dash_line("SaveFile:writer: error. --");
        return 0;
    }
    std::u16string folder = path;
    const size_t cut = folder.find_last_of(u"\\/");
    folder = cut == std::u16string::npos ? u"." : folder.substr(0, cut == 0 ? 1 : cut);

    WCHAR temp[MAX_PATH] = {};
    if (make_temp(folder, temp) == 0) {
        quillon::log_print("SaveFile:GetTempFileName: error. %lu", GetLastError());
        quillon::log_print_w(u" + \"%s\"", path);
        return 0;
    }
    _CFile file;
    if (!file.open(temp, GENERIC_WRITE, 0, CREATE_ALWAYS,
                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN)) {
        quillon::log_print("SaveFile:_CFile::open: error. %lu", file.error);
        continuation(temp);
        DeleteFileW(temp);
        return 0;
    }
    int result = call_writer(writer, file);
    if (!file.close(flush != 0) && result) {
        quillon::log_print("SaveFile:_CFile::close: error. %lu", file.error);
        continuation(temp);
        DeleteFileW(temp);
        return 0;
    }
    if (!result) {
        dash_line("SaveFile:writer: error. --");
        continuation(temp);
        DeleteFileW(temp);
        return 0;
    }
    DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED;
    if (flush)
        flags |= MOVEFILE_WRITE_THROUGH;
    if (!MoveFileExW(temp, path, flags)) {
        quillon::log_print("SaveFile:MoveFileEx: error. %lu", GetLastError());
        continuation(temp);
        DeleteFileW(temp);
        return 0;
    }
    return 1;
}

int SaveFile(LPCWSTR path, const void* data, DWORD size, BYTE flush) {
    return SaveFile(path, FileWriter(StandardWriter{data, size}), flush);
}

int SaveFileNoTmp(LPCWSTR path, const FileWriter& writer, BYTE flush) {
    _CFile file;
    if (!file.open(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS,
                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN)) {
        quillon::log_print("SaveFileNoTmp:_CFile::open: error. %lu", file.error);
        return 0;
    }
    int result = call_writer(writer, file);
    if (!file.close(flush != 0))
        result = 0;
    if (!result) {
        dash_line("SaveFileNoTmp:writer: error. --");
        return 0;
    }
    return 1;
}

int SaveZippedFile(LPCWSTR path, const void* data, DWORD size, BYTE flush) {
    DWORD blob_size = 0;
    BYTE* blob = ByteToZip(-1, data, size, &blob_size);
    if (!blob) {
        dash_line("SaveZippedFile:ByteToZip: error. --");
        return 0;
    }
    const int result = SaveFile(path, blob, blob_size, flush);
    if (!result)
        dash_line("SaveZippedFile:SaveFile: error. --");
    LocalFree(blob);
    return result;
}

UINT MakeSaveTempFile(LPCWSTR folder, LPWSTR out, const SaveTempFileOps* ops) {
    const SaveTempFileOps& o = ops ? *ops : file_system_ops();
    if (!folder || !out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const UINT numbered = o.make_numbered(folder, u"ZQV", out);
    if (numbered != 0 || GetLastError() != ERROR_FILE_EXISTS)
        return numbered;
    // Every 16-bit name is taken: wider numbers, from a start of this call's own, until one is free.
    std::u16string base = folder;
    if (!base.empty() && base.back() != u'\\' && base.back() != u'/')
        base += u'\\';
    base += u"ZQV";
    static std::atomic<uint32_t> seed{(uint32_t)GetTickCount() * 2654435761u + 1};
    uint32_t x = seed.fetch_add(0x9E3779B9u) | 1;
    constexpr int kAttempts = 1 << 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        const UINT n = x | 0x10000u; // never a 16-bit name, never 0
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", n);
        std::u16string path = base;
        for (const char* p = hex; *p; ++p)
            path += (char16_t)*p;
        path += u".TMP";
        if (path.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        const DWORD made = o.make_new(path.c_str());
        if (made == ERROR_FILE_EXISTS)
            continue;
        if (made != ERROR_SUCCESS) {
            SetLastError(made);
            return 0;
        }
        std::copy(path.begin(), path.end(), out);
        out[path.size()] = 0;
        return n;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

void SetSaveTempFileOpsForTesting(const SaveTempFileOps* ops) {
    g_temp_ops = ops;
}

int RemoveLeftOverSaveFiles(LPCWSTR folder, int depth) {
    if (!folder || !*folder || depth < 0)
        return 0;
    std::u16string base = folder;
    if (base.back() != u'\\' && base.back() != u'/')
        base += u'\\';
    int removed = 0;
    std::vector<std::u16string> subfolders;
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW((base + u"*").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    do {
        const std::u16string name = d.cFileName;
        if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (name != u"." && name != u"..")
                subfolders.push_back(base + name);
        } else if (MatchFileWildcard(u"ZQV*.TMP", name) && DeleteFileW((base + name).c_str())) {
            ++removed;
        }
    } while (FindNextFileW(h, &d));
    FindClose(h);
    if (depth > 0)
        for (const std::u16string& sub : subfolders)
            removed += RemoveLeftOverSaveFiles(sub.c_str(), depth - 1);
    return removed;
}
