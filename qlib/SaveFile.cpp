#include "qlib/SaveFile.h"

#include "platform/win32/files.h"
#include "qlib/Zip.h"
#include "qlib/log.h"

#include <string>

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

// Makes the temporary file next to the target; creates a missing target folder once.
UINT make_temp(const std::u16string& folder, WCHAR* temp) {
    UINT n = GetTempFileNameW(folder.c_str(), u"ZQV", 0, temp);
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
    return GetTempFileNameW(folder.c_str(), u"ZQV", 0, temp);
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
