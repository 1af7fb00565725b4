// The file object (_CFile), name resolution with the localisation marker, existence tests and whole-file
// loading from disk or from the pack archives.
#pragma once

#include "platform/windows.h"

#include <string>
#include <utility>

// A system file handle and the error of its last failed operation. Destroying it closes it.
class _CFile {
  public:
    _CFile() = default;
    ~_CFile() { close(false); }
    _CFile(const _CFile&) = delete;
    _CFile& operator=(const _CFile&) = delete;

    // CreateFileW with the arguments given. When writing fails because a folder on the way is missing, the
    // folder chain is created and the open tried once more. 1 on success; 0 with the error kept.
    BOOL open(LPCWSTR path, DWORD access, DWORD share, DWORD disposition, DWORD flags_and_attributes);
    BOOL seek(ULONGLONG offset);
    // Reads exactly size bytes; a short read is a failure (error ERROR_HANDLE_EOF).
    BOOL read_exact(void* buffer, DWORD size);
    // Reads exactly size bytes at offset without moving the file position, so threads may share the file.
    // Returns 0, or the failure's code (ERROR_HANDLE_EOF for a short read); error is left alone.
    DWORD read_exact_at(ULONGLONG offset, void* buffer, DWORD size) const;
    // Writes exactly size bytes; a short write is a failure (error ERROR_WRITE_FAULT).
    BOOL write_exact(const void* buffer, DWORD size);
    BOOL size(ULONGLONG* out);
    // Closes an open handle, flushing it first when asked (only handles opened for writing are flushed).
    // Returns the close result, 0 when nothing was open.
    BOOL close(bool flush = true);

    bool is_open() const { return handle != INVALID_HANDLE_VALUE; }

    HANDLE handle = INVALID_HANDLE_VALUE;
    DWORD error = 0;

  private:
    bool writable_ = false;
};

// What an existence test found: for a disk file its full disk path, for an archive member its upper-cased
// last path component; the size and the last-write time.
struct FileFindData {
    std::u16string name;
    ULONGLONG size = 0;
    FILETIME write_time{};
};

// A find record with the name in the thread's ANSI code page (for the HTTP client).
struct FileFindDataA {
    std::string name;
    ULONGLONG size = 0;
    FILETIME write_time{};
};
FileFindDataA ToFileFindDataA(const FileFindData& wide);

// The path to use after resolution: the caller's own text, or a path resolution built.
class ResolvedFileName {
  public:
    ResolvedFileName() = default;
    explicit ResolvedFileName(LPCWSTR borrowed) : borrowed_(borrowed) {}
    explicit ResolvedFileName(std::u16string owned) : owned_(std::move(owned)), has_owned_(true) {}

    LPCWSTR path() const { return has_owned_ ? owned_.c_str() : borrowed_; }
    // The path as a standard wide string; empty when it holds none.
    std::u16string str() const { return path() ? std::u16string(path()) : std::u16string(); }

  private:
    LPCWSTR borrowed_ = nullptr;
    std::u16string owned_;
    bool has_owned_ = false;
};

struct ResolveInfo {
    FileFindData* find = nullptr; // filled when a marker candidate was found on disk
    int* where = nullptr;         // 0 disk, 1 archive
    bool had_marker = false;
    bool found_on_disk = false;
};

// The marker a localisable path carries where the language folder goes.
extern const WCHAR kLocalizeMarker[]; // u"@LOCALIZAE_POINT@|\\"
// A path as log lines show it: without the marker (null gives the fallback).
std::u16string PathForMessages(LPCWSTR path, const WCHAR* fallback = u"(NILL)");

// Replaces the marker by the first of the current language's folder, no folder and "en-US" under which the
// file exists on disk, else by no folder.
ResolvedFileName ResolveFileName(LPCWSTR path, ResolveInfo* request = nullptr);
ResolvedFileName ResolveFileName(std::u16string owned, ResolveInfo* request = nullptr);

bool LocateFile(LPCWSTR path, FileFindData* find, int* where, bool archives_allowed);
bool FileExists(LPCWSTR path, FileFindData* find = nullptr, int* where = nullptr);
bool FileExistsA(LPCSTR path, FileFindData* find = nullptr);

// The whole file in a LocalAlloc block with four zero bytes behind the data; nullptr when it cannot be
// found or read. size_limit 0 means no limit.
BYTE* LoadResolvedFile(const ResolvedFileName& name, DWORD* size_out, DWORD size_limit = 0);
BYTE* LoadFile(LPCWSTR path, DWORD* size_out, DWORD size_limit = 0);

// 0 when a localised variant of the path exists (written to out), 1 when the path is written back
// unchanged, else an error code.
HRESULT LocalizePath(LPWSTR out, size_t capacity, LPCWSTR path);

// The program folder with a trailing backslash: relative names and the archives are found there.
std::u16string FilesProgramFolder();

// The language folder that resolution tries first (the current language's tag, "en-US" until set).
void SetFileLanguageFolder(const std::u16string& tag);
std::u16string GetFileLanguageFolder();

namespace quillon {
// LoadFile without a limit: (block, size); block nullptr on failure.
std::pair<BYTE*, DWORD> read_resource_file(LPCWSTR path);
} // namespace quillon
